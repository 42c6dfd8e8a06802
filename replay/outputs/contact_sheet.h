// One picture of many frames: each at half size, in rows of up to four. The
// sheet is laid out for a known count of frames and each frame is drawn into
// it as it comes, so no frame is kept whole.
#pragma once

#include <cstddef>
#include <vector>

#include "host/png_image.h"

struct ContactSheet {
  size_t count = 0;   // the frames it is laid out for
  size_t placed = 0;  // the frames drawn into it so far
  RgbaImage picture;  // empty until the first frame, which gives the tile size
};

ContactSheet StartContactSheet(size_t count);
// Draws the next frame into its tile; frames past the count are left out.
void AddToContactSheet(ContactSheet* sheet, const RgbaImage& frame);
RgbaImage ComposeContactSheet(const std::vector<RgbaImage>& frames);
