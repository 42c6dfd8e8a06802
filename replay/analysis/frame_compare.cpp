/*
 * Counts the pixels in which a frame departs from its reference, paints them into a difference
 * picture, and names the file for it.
 */
#include "replay/analysis/frame_compare.h"

#include <cstdlib>
#include <filesystem>

FrameComparison CompareFrames(const RgbaImage& frame, const RgbaImage& reference, int tolerance) {
  FrameComparison result;
  if (frame.width != reference.width || frame.height != reference.height) {
    result.sizesDiffer = true;
    // Without matching sizes no pixels can be paired, so there is no picture either.
    result.differing = static_cast<size_t>(frame.width) * frame.height;
    return result;
  }
  RgbaImage difference = frame;
  for (size_t i = 0; i < frame.pixels.size(); i += 4) {
    bool differs = false;
    // Alpha is left out. With a tolerance of 2, 10 against 12 passes and 10 against 13 differs.
    for (size_t c = 0; c < 3; ++c)
      differs |= std::abs(int{frame.pixels[i + c]} - int{reference.pixels[i + c]}) > tolerance;
    uint8_t* shown = &difference.pixels[i];
    if (differs) {
      ++result.differing;
      shown[0] = 255, shown[1] = 0, shown[2] = 0;
    } else {
      // Dimmed to a quarter, 200 becomes 50, so the red stands out.
      for (size_t c = 0; c < 3; ++c) shown[c] = static_cast<uint8_t>(shown[c] / 4);
    }
    shown[3] = 255;
  }
  if (result.differing) result.difference = std::move(difference);
  return result;
}

std::string DifferencePath(const std::string& framePath) {
  const std::filesystem::path path(framePath);
  return (path.parent_path() / (path.stem().string() + "-diff" + path.extension().string())).string();
}
