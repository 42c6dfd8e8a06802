#include <gtest/gtest.h>

#include "replay/outputs/contact_sheet.h"

namespace {
RgbaImage Plain(uint8_t red) {
  RgbaImage image{640, 480, std::vector<uint8_t>(640 * 480 * 4)};
  for (size_t i = 0; i < image.pixels.size(); i += 4) {
    image.pixels[i] = red;
    image.pixels[i + 3] = 255;
  }
  return image;
}

const uint8_t* At(const RgbaImage& image, uint32_t x, uint32_t y) { return &image.pixels[(y * image.width + x) * 4]; }

// Five frames: four in the first row, one in the second, each at half size
// with an 8-pixel gap around it.
TEST(ContactSheet, LaysTheFramesOutInRowsOfFour) {
  std::vector<RgbaImage> frames;
  for (uint8_t n = 0; n < 5; ++n) frames.push_back(Plain(static_cast<uint8_t>(50 * n + 10)));
  frames[0].pixels[0] = 255;  // one bright pixel of four averages into the first tile's corner
  const RgbaImage sheet = ComposeContactSheet(frames);
  EXPECT_EQ(sheet.width, 8u + 4 * (320 + 8));
  EXPECT_EQ(sheet.height, 8u + 2 * (240 + 8));
  for (uint32_t n = 0; n < 5; ++n) {
    const uint32_t left = 8 + (n % 4) * 328, top = 8 + (n / 4) * 248;
    EXPECT_EQ(At(sheet, left + 160, top + 120)[0], 50 * n + 10) << n;
    EXPECT_EQ(At(sheet, left + 319, top + 239)[0], 50 * n + 10) << n;
    EXPECT_EQ(At(sheet, left - 1, top)[0], 40) << n;
  }
  EXPECT_EQ(At(sheet, 8, 8)[0], (255 + 3 * 10 + 2) / 4);
  EXPECT_EQ(At(sheet, 8 + 328 + 160, 8 + 248 + 120)[0], 40);  // no sixth frame
}
}  // namespace
