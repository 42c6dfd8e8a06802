/*
 * Copies the back buffer of the current GL context into a picture and turns it over, since GL
 * hands out the bottom row first. The row buffer is shared by all calls, so two threads must not
 * read at once.
 */
#include "replay/playback/picture_readback.h"

#include <GL/gl.h>

#include <cstring>
#include <vector>

#include "host/bundled_host.h"

void ReadPicture(RgbaImage* picture) {
  static std::vector<uint8_t> rows;  // bottom row first, as GL gives them
  const size_t row = size_t{FrameWidth} * 4;
  rows.resize(row * FrameHeightPixels);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, FrameWidth, FrameHeightPixels, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  picture->width = FrameWidth;
  picture->height = FrameHeightPixels;
  picture->pixels.resize(rows.size());
  for (uint32_t y = 0; y < FrameHeightPixels; ++y) {
    // Row 0 of the picture comes from GL row 479, and row 479 from GL row 0.
    std::memcpy(picture->pixels.data() + y * row, rows.data() + (FrameHeightPixels - 1 - y) * row, row);
  }
}
