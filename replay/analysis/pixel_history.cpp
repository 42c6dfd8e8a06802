/*
 * Interpolates depth inside convex window polygons and uses it to pick which of several triangles
 * covering a point best matches a given depth.
 */
#include "replay/analysis/pixel_history.h"

#include <cmath>

std::optional<float> DepthAt(const WindowCorners& polygon, float x, float y) {
  // The polygon is convex: a fan of triangles from its first corner.
  for (size_t i = 1; i + 1 < polygon.size(); ++i) {
    const auto &a = polygon[0], &b = polygon[i], &c = polygon[i + 1];
    const double area = (double{b[0]} - a[0]) * (double{c[1]} - a[1]) - (double{c[0]} - a[0]) * (double{b[1]} - a[1]);
    // A sliver with no area covers nothing and would divide by zero below.
    if (area == 0) continue;
    // wb and wc are the weights of b and c. Dividing by the signed area makes either winding work.
    // For a (0,0), b (4,0), c (0,4) and the point (1,2), area is 16, wb 0.25 and wc 0.5.
    const double wb = ((double{x} - a[0]) * (double{c[1]} - a[1]) - (double{c[0]} - a[0]) * (double{y} - a[1])) / area;
    const double wc = ((double{b[0]} - a[0]) * (double{y} - a[1]) - (double{x} - a[0]) * (double{b[1]} - a[1])) / area;
    if (wb < 0 || wc < 0 || wb + wc > 1) continue;
    return static_cast<float>(a[2] + wb * (b[2] - a[2]) + wc * (c[2] - a[2]));
  }
  return std::nullopt;
}

std::optional<float> DepthAt(const std::vector<WindowCorners>& parts, float x, float y) {
  for (const WindowCorners& part : parts) {
    if (const std::optional<float> depth = DepthAt(part, x, y)) return depth;
  }
  return std::nullopt;
}

std::optional<size_t> TriangleAt(const std::vector<BatchTriangle>& triangles, float x, float y,
                                 std::optional<float> depthThere) {
  std::optional<size_t> found;
  double nearest = INFINITY;
  for (size_t i = 0; i < triangles.size(); ++i) {
    const std::optional<float> depth = DepthAt(triangles[i].window, x, y);
    if (!depth) continue;
    const double distance = depthThere ? std::fabs(double{*depth} - *depthThere) : 0;
    // On a tie the later triangle wins; without depthThere every distance is 0, so the last one
    // covering the point is returned.
    if (distance <= nearest) {
      nearest = distance;
      found = i;
    }
  }
  return found;
}
