// Pixel tests: the built plugin on real Mesa (llvmpipe, headless) through the
// bundled host, checked against what each frame must show.
//
// The plugin's state is static, so one process loads it once: the host is
// shared by every test of the binary, and each test starts a game of its own
// (InitiateGFX, RomOpen: a new GL context with GL's initial state). What the
// plugin keeps across games (geometry mode, lights, segments, vertices, fill
// colour, screen mapping) every scene sets before it relies on it; ctest runs
// each test in a process of its own besides.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/bundled_host.h"
#include "files/png_image.h"
#include "scenes/reference.h"
#include "scenes/scene.h"
#include "scenes/scene_writer.h"

class PixelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  static BundledHost& Host();
  // Every frame of the scene, in order.
  std::vector<RgbaImage> Run(const Scene& scene);
};

// The frame against the probes; on failure the message lists the failing
// probes and the paths of the pictures written (failure_pictures.h).
::testing::AssertionResult MatchesProbes(const std::string& label, const RgbaImage& frame,
                                         const std::vector<PixelProbe>& probes);
// A probe at every pixel the model decides: the whole expected picture.
std::vector<PixelProbe> ProbesEverywhere(const reference::Canvas& canvas);

// A scene of one frame with its model: the prologue over background, then
// what draw writes into the main list, which draw ends (G_ENDDL, or a
// branch to a list that ends the task).
struct ModelledFrame {
  Scene scene;
  reference::Canvas canvas;
};
ModelledFrame OneFrame(uint32_t viWidth, uint16_t background,
                       const std::function<void(FrameWriter&, ListWriter&)>& draw);

// One opaque pixel of a colour, with the tolerance a probe allows.
PixelProbe ProbeAt(uint32_t x, uint32_t y, reference::Rgba color, uint8_t tolerance);
