#include "replay/playback/picture_readback.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "host/bundled_host.h"

namespace {
uint32_t width = FrameWidth, height = FrameHeightPixels;
}  // namespace

void SetPictureSize(uint32_t newWidth, uint32_t newHeight) {
  width = newWidth;
  height = newHeight;
}

uint32_t PictureWidth() { return width; }
uint32_t PictureHeight() { return height; }

void ReadPicture(RgbaImage* picture) {
  static std::vector<uint8_t> rows;  // bottom row first, as GL gives them
  const size_t row = size_t{width} * 4;
  rows.resize(row * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
               rows.data());
  picture->width = width;
  picture->height = height;
  picture->pixels.resize(rows.size());
  for (uint32_t y = 0; y < height; ++y) {
    std::memcpy(picture->pixels.data() + y * row, rows.data() + (height - 1 - y) * row, row);
  }
}
