// One picture of many frames: each at half size, in rows of up to four. The
// sheet is laid out for a known count of frames and each frame is drawn into
// it as it comes, so no frame is kept whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/png_image.h"

struct ContactSheet {
  size_t count = 0;   // the frames it is laid out for
  size_t placed = 0;  // the frames drawn into it so far
  RgbaImage picture;  // empty until the first frame, which gives the tile size
};

// A sheet has at most 2^27 pixels (512 MiB, and 384 MiB more for the RGB
// copy its PNG is encoded from), whatever the frames and their window.
inline constexpr uint64_t LargestContactSheetPixels = uint64_t{1} << 27;

ContactSheet StartContactSheet(size_t count);
// Draws the next frame into its tile; frames past the count are left out.
// False, with error set, when the first frame would lay out a sheet larger
// than the largest.
bool AddToContactSheet(ContactSheet* sheet, const RgbaImage& frame, std::string* error);
RgbaImage ComposeContactSheet(const std::vector<RgbaImage>& frames);
