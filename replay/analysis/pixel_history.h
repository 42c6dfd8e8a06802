// One pixel's history through a frame: which triangle of a batch drew it,
// from the window polygons GL's feedback mode gives for the batch's
// triangles.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

using WindowCorners = std::vector<std::array<float, 3>>;  // x, y up from the bottom, depth

struct BatchTriangle {
  uint32_t command;  // the G_TRI1 that sent it, numbered in the frame
  uint32_t vertices[3];
  std::array<std::array<float, 3>, 3> positions;  // the vertices' x, y, z as sent
  std::vector<WindowCorners> window;  // what clipping leaves of it, in convex parts
};

// The depth of the polygon at the point, when it covers it.
std::optional<float> DepthAt(const WindowCorners& polygon, float x, float y);
// The same for the first of the parts that covers it.
std::optional<float> DepthAt(const std::vector<WindowCorners>& parts, float x, float y);

// The triangle that drew the pixel at window point (x, y): among those that
// cover it, the one whose depth there is nearest the depth buffer's, or the
// last when there is no depth to go by.
std::optional<size_t> TriangleAt(const std::vector<BatchTriangle>& triangles, float x, float y,
                                 std::optional<float> depthThere);
