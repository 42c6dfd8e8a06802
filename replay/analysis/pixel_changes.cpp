/*
 * Compares each draw's picture with the one before it and keeps the differences as bitmaps, which
 * Writers later searches from the newest draw back. Clear must come between frames, or the first
 * draw would be compared with the old frame's picture.
 */
#include "replay/analysis/pixel_changes.h"

#include <algorithm>
#include <bit>
#include <cstring>

void PixelChanges::Clear() {
  previous = RgbaImage{};
  draws.clear();
}

void PixelChanges::Add(const Draw& draw, const RgbaImage& picture) {
  const size_t pixels = picture.pixels.size() / 4;
  // Rounded up to whole words: 65 pixels take two.
  DrawChange change{draw, std::vector<uint64_t>((pixels + 63) / 64)};
  // After Clear the sizes differ, so the first draw is recorded with no changed pixels.
  if (previous.pixels.size() == picture.pixels.size()) {
    const uint8_t* before = previous.pixels.data();
    const uint8_t* after = picture.pixels.data();
    for (size_t pixel = 0; pixel < pixels; ++pixel) {
      // Pixel 70 is bit 6 of word 1.
      if (std::memcmp(before + 4 * pixel, after + 4 * pixel, 4)) change.changed[pixel / 64] |= uint64_t{1} << pixel % 64;
    }
  }
  draws.push_back(std::move(change));
  previous = picture;
}

std::vector<std::pair<Draw, size_t>> PixelChanges::Writers(const std::vector<bool>& pixels) const {
  std::vector<uint64_t> unclaimed((pixels.size() + 63) / 64);
  for (size_t pixel = 0; pixel < pixels.size(); ++pixel) {
    if (pixels[pixel]) unclaimed[pixel / 64] |= uint64_t{1} << pixel % 64;
  }
  // Each pixel goes to the last draw that changed it.
  std::vector<std::pair<Draw, size_t>> writers;
  for (auto change = draws.rbegin(); change != draws.rend(); ++change) {
    size_t count = 0;
    for (size_t word = 0; word < std::min(unclaimed.size(), change->changed.size()); ++word) {
      count += static_cast<size_t>(std::popcount(unclaimed[word] & change->changed[word]));
      // A claimed pixel is removed, so earlier draws can't count it again. Pixels that no draw
      // changed are counted nowhere.
      unclaimed[word] &= ~change->changed[word];
    }
    if (count) writers.emplace_back(change->draw, count);
  }
  // Draws with equal counts stay in order from latest to earliest.
  std::stable_sort(writers.begin(), writers.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return writers;
}
