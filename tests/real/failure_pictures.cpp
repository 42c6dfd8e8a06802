/*
 * Turns a failed probe comparison into three PNG files and returns text naming them. The folder is
 * built from the running test's name and the caller's label, both put through the same character
 * filter. The expected and difference pictures take the frame's size, and their marks go through
 * one setter that ignores positions outside it.
 */
#include "tests/real/failure_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "test_support/pixels.h"

namespace {

// Coordinates are signed so that a ring around a probe at x = 1 can pass -2 and be dropped instead
// of wrapping to a large number.
void SetPixel(RgbaImage& image, int64_t x, int64_t y, const uint8_t rgba[4]) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  std::copy(rgba, rgba + 4, image.pixels.begin() + (y * image.width + x) * 4);
}

std::string Sanitised(std::string name) {
  for (char& c : name) {
    // The cast is needed because isalnum is undefined for negative char values. The slashes in a
    // parameterised test's name become underscores, which keeps the name to one folder level.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') c = '_';
  }
  return name;
}

}  // namespace

std::filesystem::path FailurePicturesFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string testName = test ? std::string(test->test_suite_name()) + "." + test->name() : "no_test";
  return std::filesystem::absolute("pixel_failures") / Sanitised(testName);
}

std::string WriteFailurePictures(const std::string& label, const RgbaImage& actual,
                                 const std::vector<PixelProbe>& probes, const std::vector<ProbeFailure>& failures) {
  const std::filesystem::path folder = FailurePicturesFolder() / Sanitised(label);
  std::filesystem::create_directories(folder);

  RgbaImage expected{actual.width, actual.height, std::vector<uint8_t>(actual.pixels.size(), 0)};
  RgbaImage difference = actual;
  for (size_t i = 0; i < difference.pixels.size(); i += 4) {
    // Colour is cut to a quarter, 200 to 50, so the marks stand out; alpha is then made opaque.
    for (int c = 0; c < 3; ++c) difference.pixels[i + c] /= 4;
    difference.pixels[i + 3] = 255;
  }
  for (const PixelProbe& probe : probes) {
    // SetPixel would ignore such a probe, but the frame is also read at this position below.
    if (probe.x >= actual.width || probe.y >= actual.height) continue;
    SetPixel(expected, probe.x, probe.y, probe.rgba);
    const std::vector<uint8_t> got = PicturePixel(actual, probe.x, probe.y);
    uint8_t shown[4] = {0, 0, 0, 255};
    // A difference of 3 shows as 24. One of 40 would be 320, which the cast would wrap to 64
    // without the cap at 255.
    for (int c = 0; c < 3; ++c) shown[c] = static_cast<uint8_t>(std::min(255, 8 * std::abs(got[c] - probe.rgba[c])));
    SetPixel(difference, probe.x, probe.y, shown);
  }
  const uint8_t red[4] = {255, 0, 0, 255};
  for (const ProbeFailure& failure : failures) {
    const int64_t x = failure.probe.x, y = failure.probe.y;
    // Draws the four sides of a 7 x 7 square centred on the failed pixel.
    for (int64_t d = -3; d <= 3; ++d) {
      SetPixel(difference, x + d, y - 3, red);
      SetPixel(difference, x + d, y + 3, red);
      SetPixel(difference, x - 3, y + d, red);
      SetPixel(difference, x + 3, y + d, red);
    }
  }
  for (const ProbeFailure& failure : failures) SetPixel(difference, failure.probe.x, failure.probe.y, red);

  std::string paths;
  for (const auto& [name, image] : {std::pair<const char*, const RgbaImage*>{"actual.png", &actual},
                                    {"expected.png", &expected},
                                    {"difference.png", &difference}}) {
    const std::string path = (folder / name).string();
    std::string error;
    // A picture that cannot be written puts its error in the returned text, and the others are
    // still tried.
    paths += WritePng(path, *image, &error) ? path + "\n" : "could not write " + path + ": " + error + "\n";
  }
  return paths;
}
