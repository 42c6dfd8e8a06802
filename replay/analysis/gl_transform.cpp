#include "replay/analysis/gl_transform.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr int64_t SubpixelSteps = 256;
// llvmpipe's: a window-system framebuffer's rows run bottom up.
constexpr bool BottomLeftRule = true;
std::array<double, 4> ClipOf(const GLTransform& t, const std::array<float, 3>& v) {
  double eye[4], clip[4];
  for (int row = 0; row < 4; ++row) {
    eye[row] = double{t.modelView[row]} * v[0] + double{t.modelView[4 + row]} * v[1] +
               double{t.modelView[8 + row]} * v[2] + t.modelView[12 + row];
  }
  for (int row = 0; row < 4; ++row) {
    clip[row] = t.projection[row] * eye[0] + t.projection[4 + row] * eye[1] + t.projection[8 + row] * eye[2] +
                t.projection[12 + row] * eye[3];
  }
  return {clip[0], clip[1], clip[2], clip[3]};
}

double WindowDepth(const GLTransform& t, double ndc) {
  return (t.depthRange[1] - t.depthRange[0]) / 2 * ndc + (t.depthRange[1] + t.depthRange[0]) / 2;
}
}  // namespace

GLTransform ReadGLTransform() {
  GLTransform transform{};
  glGetFloatv(GL_MODELVIEW_MATRIX, transform.modelView);
  glGetFloatv(GL_PROJECTION_MATRIX, transform.projection);
  glGetIntegerv(GL_VIEWPORT, transform.viewport);
  glGetDoublev(GL_DEPTH_RANGE, transform.depthRange);
  return transform;
}

std::optional<WindowPoint> WindowOf(const GLTransform& t, const std::array<float, 3>& vertex) {
  const std::array<double, 4> c = ClipOf(t, vertex);
  if (c[3] <= 0) return std::nullopt;
  const double nx = c[0] / c[3], ny = c[1] / c[3], nz = c[2] / c[3];
  const bool inside = std::fabs(nx) <= 1 && std::fabs(ny) <= 1 && std::fabs(nz) <= 1;
  return WindowPoint{{t.viewport[0] + (nx + 1) * t.viewport[2] / 2, t.viewport[1] + (ny + 1) * t.viewport[3] / 2,
                      WindowDepth(t, nz)},
                     inside};
}

namespace {
// Whether a triangle whose corners all lie in front of the eye covers the
// pixel centre (x, y) as the rasteriser decides: its corners snapped to
// 1/256 of a pixel, and a centre on an edge given to the triangle whose
// edge is a left or a bottom one, so that of two triangles sharing the edge
// exactly one covers it.
bool RasterCovers(const GLTransform& t, const std::array<double, 4> c[3], double x, double y) {
  int64_t corner[3][2];
  for (int i = 0; i < 3; ++i) {
    const double wx = t.viewport[0] + (c[i][0] / c[i][3] + 1) * t.viewport[2] / 2;
    const double wy = t.viewport[1] + (c[i][1] / c[i][3] + 1) * t.viewport[3] / 2;
    if (!(std::fabs(wx) < 1e9 && std::fabs(wy) < 1e9)) return false;
    corner[i][0] = std::llround(wx * SubpixelSteps);
    corner[i][1] = std::llround(wy * SubpixelSteps);
  }
  const int64_t px = std::llround(x * SubpixelSteps), py = std::llround(y * SubpixelSteps);
  const int64_t area = (corner[1][0] - corner[0][0]) * (corner[2][1] - corner[0][1]) -
                       (corner[1][1] - corner[0][1]) * (corner[2][0] - corner[0][0]);
  if (area == 0) return false;
  for (int i = 0; i < 3; ++i) {
    // Each edge taken counter-clockwise, the inside on its left.
    const int64_t* a = corner[area > 0 ? i : (3 - i) % 3];
    const int64_t* b = corner[area > 0 ? (i + 1) % 3 : (2 - i + 3) % 3];
    const int64_t dx = b[0] - a[0], dy = b[1] - a[1];
    const int64_t edge = dx * (py - a[1]) - dy * (px - a[0]);
    if (edge < 0) return false;
    if (edge == 0 && !(BottomLeftRule ? (dy < 0 || (dy == 0 && dx > 0)) : (dy < 0 || (dy == 0 && dx < 0)))) return false;
  }
  return true;
}
}  // namespace

std::optional<PixelHit> HitAt(const GLTransform& t, const std::array<std::array<float, 3>, 3>& positions, double x,
                              double y) {
  // The point a c0 + b c1 + g c2 (a + b + g = 1) whose x / w and y / w are
  // the pixel's: two equations linear in a, b, g, and their sum.
  const double nx = 2 * (x - t.viewport[0]) / t.viewport[2] - 1, ny = 2 * (y - t.viewport[1]) / t.viewport[3] - 1;
  std::array<double, 4> c[3];
  for (int i = 0; i < 3; ++i) c[i] = ClipOf(t, positions[i]);
  double m[3][3];
  for (int i = 0; i < 3; ++i) {
    m[0][i] = c[i][0] - nx * c[i][3];
    m[1][i] = c[i][1] - ny * c[i][3];
    m[2][i] = 1;
  }
  auto det = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const bool inFront = c[0][3] > 0 && c[1][3] > 0 && c[2][3] > 0;
  if (inFront && !RasterCovers(t, c, x, y)) return std::nullopt;
  const double whole = det(m);
  if (whole == 0) return std::nullopt;
  double weights[3];
  for (int k = 0; k < 3; ++k) {
    double replaced[3][3];
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column) replaced[row][column] = column == k ? (row == 2 ? 1 : 0) : m[row][column];
    }
    weights[k] = det(replaced) / whole;
    if (weights[k] < 0 && !inFront) return std::nullopt;
  }
  double point[4] = {};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) point[j] += weights[i] * c[i][j];
  }
  if (point[3] <= 0) return std::nullopt;  // behind the eye
  const double ndc = point[2] / point[3];
  return PixelHit{ndc, WindowDepth(t, ndc)};
}

bool QuadCovers(const SentQuad& quad, double x, double y) {
  if (quad.count != 4) return false;
  GLTransform t{};
  std::copy(quad.modelView, quad.modelView + 16, t.modelView);
  std::copy(quad.projection, quad.projection + 16, t.projection);
  std::copy(quad.viewport, quad.viewport + 4, t.viewport);
  std::copy(quad.depthRange, quad.depthRange + 2, t.depthRange);
  double low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
  for (const auto& [vx, vy] : quad.vertices) {
    const std::optional<WindowPoint> point = WindowOf(t, {vx, vy, 0});
    if (!point) return false;
    for (int i = 0; i < 2; ++i) {
      low[i] = std::min(low[i], point->window[i]);
      high[i] = std::max(high[i], point->window[i]);
    }
  }
  auto inBox = [&](const int32_t box[4]) {
    return x >= box[0] && x < box[0] + box[2] && y >= box[1] && y < box[1] + box[3];
  };
  return x >= low[0] && x < high[0] && y >= low[1] && y < high[1] && inBox(quad.viewport) &&
         (!quad.scissorTest || inBox(quad.scissor));
}
