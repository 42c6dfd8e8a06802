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

// Read into the picture itself and turned over in place, so that a frame
// costs no second copy of itself.
void ReadPicture(RgbaImage* picture) {
  static std::vector<uint8_t> swap;  // one row
  const size_t row = size_t{width} * 4;
  swap.resize(row);
  picture->width = width;
  picture->height = height;
  picture->pixels.resize(row * height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, GL_UNSIGNED_BYTE,
               picture->pixels.data());
  for (uint32_t top = 0; top < height / 2; ++top) {
    uint8_t* upper = picture->pixels.data() + top * row;
    uint8_t* lower = picture->pixels.data() + (height - 1 - top) * row;
    std::memcpy(swap.data(), upper, row);
    std::memcpy(upper, lower, row);
    std::memcpy(lower, swap.data(), row);
  }
}
