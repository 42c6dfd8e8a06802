// Checks a frame against a scene frame's probes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenes/scene.h"

struct ProbeFailure {
  PixelProbe probe;
  uint8_t actual[4];  // what the frame holds there; all 0 when the probe lies outside it
};

// pixels: width x height, 4 bytes a pixel (RGBA), top row first. Returns the
// probes that fail, in the order given: a channel that differs by more than
// the probe's tolerance, or a probe outside the frame.
std::vector<ProbeFailure> CheckProbes(const uint8_t* pixels, uint32_t width, uint32_t height,
                                      const std::vector<PixelProbe>& probes);
// One line: "(x, y): expected r g b a +-t, got r g b a".
std::string DescribeProbeFailure(const ProbeFailure& failure);
// The first few failures, one a line, and how many there are in all.
std::string DescribeProbeFailures(const std::vector<ProbeFailure>& failures, size_t shown = 10);
