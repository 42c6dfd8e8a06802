// One pixel of what a test reads back, r, g, b, a: of a frame as GL reads it
// (bottom row first) and of a picture (top row first), y counted from the
// top in both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "files/rgba_image.h"

inline std::vector<uint8_t> FramePixel(const std::vector<uint8_t>& frame, uint32_t width, uint32_t height, uint32_t x,
                                       uint32_t y) {
  const uint8_t* pixel = &frame[(size_t{height - 1 - y} * width + x) * 4];
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

inline std::vector<uint8_t> PicturePixel(const RgbaImage& image, uint32_t x, uint32_t y) {
  const uint8_t* pixel = &image.pixels[(size_t{y} * image.width + x) * 4];
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}
