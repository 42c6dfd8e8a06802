/*
 * Compares two pictures pixel by pixel on red, green and blue, leaving alpha out. Both public
 * functions index the reference by the frame's size, so the caller must have checked that the
 * sizes agree.
 */
#include "replay/report/heat_map.h"

#include <algorithm>
#include <cstdlib>

namespace {
// The largest of the three differences, not their sum: (10, 20, 30) against (12, 20, 25) gives 5.
int PixelDifference(const uint8_t* a, const uint8_t* b) {
  int worst = 0;
  for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int{a[c]} - int{b[c]}));
  return worst;
}
}  // namespace

int WorstChannelDifference(const RgbaImage& frame, const RgbaImage& reference) {
  int worst = 0;
  for (size_t i = 0; i < frame.pixels.size(); i += 4) {
    worst = std::max(worst, PixelDifference(&frame.pixels[i], &reference.pixels[i]));
  }
  return worst;
}

RgbaImage DifferenceHeatMap(const RgbaImage& frame, const RgbaImage& reference, int tolerance,
                            std::vector<bool>* differing) {
  RgbaImage map = frame;
  differing->assign(frame.pixels.size() / 4, false);
  for (size_t i = 0; i < frame.pixels.size(); i += 4) {
    const uint8_t* pixel = &frame.pixels[i];
    const int difference = PixelDifference(pixel, &reference.pixels[i]);
    uint8_t* shown = &map.pixels[i];
    if (difference <= tolerance) {
      // The weights add up to 10, so dividing by 40 leaves a quarter of the brightness: white
      // becomes 63.
      const int grey = (pixel[0] * 3 + pixel[1] * 6 + pixel[2]) / 40;
      shown[0] = shown[1] = shown[2] = static_cast<uint8_t>(grey);
    } else {
      (*differing)[i / 4] = true;
      // Three ramps of 85 steps: red rises, then green, then blue.
      const int heat = 3 * difference;
      // A difference of 10 gives (126, 0, 0), one of 100 gives (255, 45, 0), and 255 gives white.
      shown[0] = static_cast<uint8_t>(std::min(255, 96 + heat));
      shown[1] = static_cast<uint8_t>(std::clamp(heat - 255, 0, 255));
      shown[2] = static_cast<uint8_t>(std::clamp(heat - 510, 0, 255));
    }
    shown[3] = 255;
  }
  return map;
}
