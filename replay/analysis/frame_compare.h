// Frames against reference pictures: how many pixels differ by more than a
// tolerance in a colour channel, and a picture that shows where.
#pragma once

#include <cstddef>
#include <string>

#include "files/rgba_image.h"

struct FrameComparison {
  size_t differing = 0;  // pixels; every pixel when the sizes differ
  bool sizesDiffer = false;
  RgbaImage difference;  // differing pixels red over the frame dimmed; empty when none differ
};

FrameComparison CompareFrames(const RgbaImage& frame, const RgbaImage& reference, int tolerance);
// "out/f-003.png" becomes "out/f-003-diff.png".
std::string DifferencePath(const std::string& framePath);
