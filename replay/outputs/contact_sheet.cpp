/*
 * Shrinks frames into the cells of a grid. The first AddToContactSheet call sizes and paints the
 * whole sheet from that frame and the count given to StartContactSheet, then draws its tile; later
 * calls up to the count draw one tile each. The field placed tells both whether the layout is done
 * and which cell comes next, so frames must be added in the order they are to appear.
 */
#include "replay/outputs/contact_sheet.h"

#include <algorithm>

#include "replay/inputs/printable_text.h"

namespace {
constexpr uint32_t Columns = 4;
constexpr uint32_t Gap = 8;
constexpr uint8_t Backdrop[4] = {40, 40, 40, 255};

uint32_t ColumnsFor(size_t count) { return std::min<uint32_t>(Columns, static_cast<uint32_t>(count)); }
}  // namespace

ContactSheet StartContactSheet(size_t count) { return {count, 0, {}}; }

bool AddToContactSheet(ContactSheet* sheet, const RgbaImage& frame, std::string* error) {
  if (sheet->placed >= sheet->count) return true;
  const uint32_t tileWidth = frame.width / 2, tileHeight = frame.height / 2;
  const uint32_t columns = ColumnsFor(sheet->count);
  // Rounded up: 5 frames in 4 columns take (5 + 3) / 4 = 2 rows. A count of 0 has already returned
  // above, so columns is not 0 here.
  const uint64_t rows = (sheet->count + columns - 1) / columns;
  RgbaImage& picture = sheet->picture;
  if (sheet->placed == 0) {
    const uint64_t width = Gap + columns * (tileWidth + Gap), height = Gap + rows * (tileHeight + Gap);
    // Five 640 x 480 frames need 8 + 4 * 328 = 1320 by 8 + 2 * 248 = 504 pixels. A refusal leaves
    // placed at 0 and the picture empty.
    if (width * height > LargestContactSheetPixels) {
      *error = "a contact sheet of " + Grouped(sheet->count) + " frames of " + std::to_string(frame.width) + " x " +
               std::to_string(frame.height) + " would be " + Grouped(width) + " x " + Grouped(height) +
               " pixels, more than the " + Grouped(LargestContactSheetPixels) +
               " a sheet takes: choose fewer frames with --frames";
      return false;
    }
    picture = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), {}};
    picture.pixels.resize(size_t{picture.width} * picture.height * 4);
    for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = Backdrop[i % 4];
  }
  const size_t n = sheet->placed++;
  const uint32_t left = Gap + static_cast<uint32_t>(n % columns) * (tileWidth + Gap);
  const uint32_t top = Gap + static_cast<uint32_t>(n / columns) * (tileHeight + Gap);
  // Each tile pixel is the mean of a 2 x 2 square of the frame; a frame of
  // another size than the first is cut to the first one's tile.
  const uint32_t fitWidth = std::min(tileWidth, (picture.width - Gap) / columns - Gap);
  const uint32_t fitHeight = std::min(tileHeight, (picture.height - Gap) / static_cast<uint32_t>(rows) - Gap);
  // An odd last row or column of the frame fills no 2 x 2 square and is dropped.
  for (uint32_t y = 0; y < fitHeight && 2 * y + 1 < frame.height; ++y) {
    for (uint32_t x = 0; x < fitWidth && 2 * x + 1 < frame.width; ++x) {
      uint8_t* out = &picture.pixels[(size_t{top + y} * picture.width + left + x) * 4];
      for (int c = 0; c < 4; ++c) {
        unsigned sum = 0;
        for (uint32_t dy = 0; dy < 2; ++dy) {
          for (uint32_t dx = 0; dx < 2; ++dx) sum += frame.pixels[(size_t{2 * y + dy} * frame.width + 2 * x + dx) * 4 + c];
        }
        // Adding 2 rounds to the nearest: a sum of 42 gives 11, and the largest, 4 * 255 = 1020,
        // still gives 255.
        out[c] = static_cast<uint8_t>((sum + 2) / 4);
      }
    }
  }
  return true;
}

RgbaImage ComposeContactSheet(const std::vector<RgbaImage>& frames) {
  ContactSheet sheet = StartContactSheet(frames.size());
  std::string error;
  for (const RgbaImage& frame : frames) AddToContactSheet(&sheet, frame, &error);
  return sheet.picture;
}
