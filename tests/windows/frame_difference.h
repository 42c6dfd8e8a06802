// How a frame drawn by the DLL under Wine may differ from the Linux plugin's
// drawing of the same GL calls: Mesa's C code on i386 is built for x87, whose
// extended precision moves clipped vertices and interpolated colours by the
// last bits. So a pixel may differ by 1 in a channel (a colour rounded the
// other way) or take the colour of one of its neighbours (an edge moved
// across its centre), and no more than one pixel in a thousand may differ at
// all. Both frames are RGBA, width x height, in the same row order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

struct FrameDifference {
  size_t pixels = 0;       // pixels that differ at all
  size_t unexplained = 0;  // differing neither by 1 nor as a neighbour does
  std::string first;       // where the first unexplained one lies
};

inline bool NearPixel(const uint8_t* a, const uint8_t* b) {
  for (int c = 0; c < 4; ++c) {
    if (std::abs(int{a[c]} - int{b[c]}) > 1) return false;
  }
  return true;
}

inline FrameDifference CompareAcrossPlatforms(const std::vector<uint8_t>& windows, const std::vector<uint8_t>& linux,
                                              int width, int height) {
  FrameDifference difference;
  auto at = [&](const std::vector<uint8_t>& pixels, int x, int y) { return &pixels[(size_t(y) * width + x) * 4]; };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* drawn = at(windows, x, y);
      if (std::equal(drawn, drawn + 4, at(linux, x, y))) continue;
      ++difference.pixels;
      bool explained = false;
      for (int dy = -1; dy <= 1 && !explained; ++dy) {
        for (int dx = -1; dx <= 1 && !explained; ++dx) {
          const int nx = x + dx, ny = y + dy;
          explained = nx >= 0 && ny >= 0 && nx < width && ny < height && NearPixel(drawn, at(linux, nx, ny));
        }
      }
      if (!explained && !difference.unexplained++) {
        difference.first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return difference;
}
