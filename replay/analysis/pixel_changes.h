// The pixels each draw of a frame changed, one bit a pixel, so that the
// draws behind a set of pixels (those that differ from a reference, or one
// pixel's history) can be named once the frame has ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "files/rgba_image.h"
#include "replay/analysis/draw_steps.h"

struct PixelChanges {
  RgbaImage previous;  // the picture after the last draw
  struct DrawChange {
    Draw draw;
    std::vector<uint64_t> changed;
  };
  std::vector<DrawChange> draws;

  // A new frame: the first draw's picture is what it starts from.
  void Clear();
  void Add(const Draw& draw, const RgbaImage& picture);
  // The draws that last changed the pixels marked, each with how many of
  // them it wrote last, most first.
  std::vector<std::pair<Draw, size_t>> Writers(const std::vector<bool>& pixels) const;
};
