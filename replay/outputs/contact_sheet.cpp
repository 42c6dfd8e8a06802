#include "replay/outputs/contact_sheet.h"

#include <algorithm>

namespace {
constexpr uint32_t Columns = 4;
constexpr uint32_t Gap = 8;
constexpr uint8_t Backdrop[4] = {40, 40, 40, 255};
}  // namespace

RgbaImage ComposeContactSheet(const std::vector<RgbaImage>& frames) {
  if (frames.empty()) return {};
  const uint32_t tileWidth = frames[0].width / 2, tileHeight = frames[0].height / 2;
  const uint32_t columns = std::min<uint32_t>(Columns, static_cast<uint32_t>(frames.size()));
  const uint32_t rows = static_cast<uint32_t>((frames.size() + columns - 1) / columns);
  RgbaImage sheet{Gap + columns * (tileWidth + Gap), Gap + rows * (tileHeight + Gap), {}};
  sheet.pixels.resize(size_t{sheet.width} * sheet.height * 4);
  for (size_t i = 0; i < sheet.pixels.size(); ++i) sheet.pixels[i] = Backdrop[i % 4];
  for (size_t n = 0; n < frames.size(); ++n) {
    const RgbaImage& frame = frames[n];
    const uint32_t left = Gap + static_cast<uint32_t>(n % columns) * (tileWidth + Gap);
    const uint32_t top = Gap + static_cast<uint32_t>(n / columns) * (tileHeight + Gap);
    // Each tile pixel is the mean of a 2 x 2 square of the frame.
    for (uint32_t y = 0; y < tileHeight && 2 * y + 1 < frame.height; ++y) {
      for (uint32_t x = 0; x < tileWidth && 2 * x + 1 < frame.width; ++x) {
        uint8_t* out = &sheet.pixels[(size_t{top + y} * sheet.width + left + x) * 4];
        for (int c = 0; c < 4; ++c) {
          unsigned sum = 0;
          for (uint32_t dy = 0; dy < 2; ++dy) {
            for (uint32_t dx = 0; dx < 2; ++dx) sum += frame.pixels[(size_t{2 * y + dy} * frame.width + 2 * x + dx) * 4 + c];
          }
          out[c] = static_cast<uint8_t>((sum + 2) / 4);
        }
      }
    }
  }
  return sheet;
}
