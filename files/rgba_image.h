// A frame in memory, top row first.
#pragma once

#include <cstdint>
#include <vector>

struct RgbaImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // top row first, 4 bytes a pixel
};

// A frame as GL reads it (bottom row first) turned top row first.
RgbaImage ImageFromGLFrame(const std::vector<uint8_t>& frame, uint32_t width, uint32_t height);
