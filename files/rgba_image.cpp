/*
 * Turns a bottom-up GL frame top-down by copying row height - 1 - y to row y; frame must hold
 * height rows of width * 4 bytes.
 */
#include "files/rgba_image.h"

#include <cstring>

RgbaImage ImageFromGLFrame(const std::vector<uint8_t>& frame, uint32_t width, uint32_t height) {
  RgbaImage image{width, height, std::vector<uint8_t>(frame.size())};
  const size_t row = size_t{width} * 4;
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(image.pixels.data() + y * row, frame.data() + (height - 1 - y) * row, row);
  }
  return image;
}
