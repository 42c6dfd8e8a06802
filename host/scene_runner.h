// Runs scenes (scenes/scene.h) on a bundled host, frame by frame, as an
// emulator would: the frame's blocks into RDRAM, the VI width reported when
// it changes, the task, the frame read back, UpdateScreen.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/bundled_host.h"
#include "files/rgba_image.h"
#include "scenes/probe_check.h"
#include "scenes/scene.h"

class SceneRunner {
 public:
  // The host must have started a game (BundledHost::StartGame).
  explicit SceneRunner(BundledHost& host) : host_(host) {}

  // Runs one frame and returns what it drew, top row first, 640 x 480.
  RgbaImage Run(const SceneFrame& frame);
  // The same without reading the frame back (for benchmarks).
  void RunWithoutReadBack(const SceneFrame& frame);
  // The frame's blocks, its VI width and its task, neither read back nor
  // presented: for a host that reads the frame its own way.
  void RunTask(const SceneFrame& frame);

 private:
  BundledHost& host_;
  std::optional<uint32_t> reportedWidth_;  // none reported by this runner yet
};

// Every frame of the scene, in order, on a new runner.
std::vector<RgbaImage> RunScene(BundledHost& host, const Scene& scene);

std::vector<ProbeFailure> CheckProbes(const RgbaImage& frame, const std::vector<PixelProbe>& probes);
