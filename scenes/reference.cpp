/*
 * Computes in plain arithmetic which colour a window pixel should have after a sequence of fills
 * and triangles. Helpers turn packed colours, matrices, viewports and scissors into window-space
 * values, and vertices go through Transform and then ToWindow before they reach a Canvas.
 * Primitives are kept in the order added, and Evaluate replays them for one pixel, so that order
 * decides what ends on top. Boxes count y from the bottom, while window points, spans and Evaluate
 * count it from the top. Pixels too close to an edge or a depth tie give no expectation.
 */
#include "scenes/reference.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace reference {

// The bit patterns fix these floats exactly, with no decimal literal to be rounded.
float ColorChannelScale() { return std::bit_cast<float>(uint32_t{0x3B808083}); }
float FillChannelScale() { return std::bit_cast<float>(uint32_t{0x3D042112}); }
float MatrixFractionScale() { return std::bit_cast<float>(uint32_t{0x37800006}); }

// The product is formed in double and rounded to float just once.
float ColorChannel(uint8_t c) { return static_cast<float>(static_cast<double>(c) * ColorChannelScale()); }

// The mask lets callers pass a shifted word with higher fields still in it.
float FillChannel(uint32_t fiveBits) {
  return static_cast<float>(static_cast<double>(fiveBits & 0x1F) * FillChannelScale());
}

// Rounds to nearest after clamping, so 0.5 gives 127.5 and then 128. Without the clamp, values
// outside 0 to 1 could wrap in the cast.
uint8_t FramebufferByte(double value) {
  const double clamped = std::clamp(value, 0.0, 1.0);
  return static_cast<uint8_t>(std::lround(clamped * 255.0));
}

// Red, green and blue sit at bits 11, 6 and 1; bit 0 is ignored and alpha is always 255. For
// 0xF801 the shifts and mask leave 31, 0 and 0, which is full red.
Rgba FillColorPixel(uint16_t fillColor) {
  return Rgba{FramebufferByte(FillChannel(fillColor >> 11)), FramebufferByte(FillChannel(fillColor >> 6)),
              FramebufferByte(FillChannel(fillColor >> 1)), 255};
}

float ScreenScale(uint32_t viWidth) { return static_cast<float>(640.0 / static_cast<double>(viWidth)); }

// Integer division drops any remainder and the result is kept to 16 bits; 320 gives 240.
uint32_t FrameHeight(uint32_t viWidth) { return static_cast<uint16_t>(viWidth * 3 / 4); }

WindowBox FullWindow() { return WindowBox{0, 0, static_cast<int32_t>(WindowWidth), static_cast<int32_t>(WindowHeight)}; }

static int32_t Truncated(double product) { return static_cast<int32_t>(std::trunc(product)); }

// The y origin is the lower edge, flipped to count from the bottom. With viWidth 320, corners (10,
// 20) and (110, 120) give x 20, y 2 * (240 - 120) = 240, and a size of 200 by 200. Each product is
// truncated towards zero by itself, so the size isn't the difference of two truncated corners.
WindowBox ScissorBox(uint32_t viWidth, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
  const double s = ScreenScale(viWidth);
  const double frameHeight = FrameHeight(viWidth);
  return WindowBox{Truncated(s * ulx), Truncated(s * (frameHeight - lry)),
                   Truncated(s * (static_cast<double>(lrx) - ulx)), Truncated(s * (static_cast<double>(lry) - uly))};
}

// Scale is half the size and trans the centre, both in quarter units. With viWidth 320, a scaleX
// and transX of 640 become 160 each, giving x 0 and width 2 * (2 * 160) = 640.
WindowBox ViewportBox(uint32_t viWidth, int16_t scaleX, int16_t scaleY, int16_t transX, int16_t transY) {
  const double s = ScreenScale(viWidth);
  const double frameHeight = FrameHeight(viWidth);
  const double sx = scaleX / 4.0, sy = scaleY / 4.0, tx = transX / 4.0, ty = transY / 4.0;
  return WindowBox{Truncated(s * (tx - sx)), Truncated(s * (frameHeight - (ty + sy))), Truncated(2.0 * (s * sx)),
                   Truncated(2.0 * (s * sy))};
}

Matrix Identity() {
  Matrix identity;
  // Index i * 5 walks the diagonal 0, 5, 10, 15; the other elements keep the values Matrix starts
  // with.
  for (int i = 0; i < 4; ++i) identity.m[i * 5] = 1.0;
  return identity;
}

// With the row vectors Transform uses, a is applied first and b second, so swapping the arguments
// changes the result.
Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix product;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a.m[row * 4 + k] * b.m[k * 4 + column];
      product.m[row * 4 + column] = sum;
    }
  }
  return product;
}

// The first eight words hold the integer halves and the last eight the fractions, two elements a
// word with the even one in the high half. Only the integer half is signed and the fraction always
// adds upwards, so -0.5 is stored as integer -1 with a fraction of one half.
Matrix DecodeMtx(const uint32_t words[16]) {
  Matrix matrix;
  for (int k = 0; k < 16; ++k) {
    const uint32_t integerWord = words[k / 2], fractionWord = words[8 + k / 2];
    const int shift = (k % 2) ? 0 : 16;
    const auto integer = static_cast<int16_t>(integerWord >> shift & 0xFFFF);
    const auto fraction = static_cast<uint16_t>(fractionWord >> shift & 0xFFFF);
    matrix.m[k] = static_cast<float>(fraction * static_cast<double>(MatrixFractionScale()) + integer);
  }
  return matrix;
}

Vec4 Transform(const Vec4& v, const Matrix& m) {
  const double in[4] = {v.x, v.y, v.z, v.w};
  double out[4];
  for (int column = 0; column < 4; ++column) {
    out[column] = 0;
    for (int row = 0; row < 4; ++row) out[column] += in[row] * m.m[row * 4 + column];
  }
  return Vec4{out[0], out[1], out[2], out[3]};
}

WindowPoint ToWindow(const Vec4& clip, const WindowBox& viewport) {
  // Written as a negated test so that a NaN w throws too. There is no near-plane clipping here, so
  // callers must keep each vertex in front of the eye.
  if (!(clip.w > 0)) throw std::logic_error("reference: a vertex at or behind the eye");
  const double x = clip.x / clip.w, y = clip.y / clip.w, z = clip.z / clip.w;
  const double windowX = viewport.x + (x + 1.0) * viewport.width / 2.0;
  const double windowY = viewport.y + (y + 1.0) * viewport.height / 2.0;
  // Flips y to count from the top and maps depth from -1..1 to 0..1. The clip w is kept because
  // Evaluate needs it for perspective-correct colours.
  return WindowPoint{windowX, WindowHeight - windowY, (z + 1.0) / 2.0, clip.w};
}

std::array<double, 3> LitColor(const int8_t normal[3], const Matrix& modelview, const uint8_t ambient[3],
                               const std::vector<Light>& lights) {
  // The upper 3 x 3 of the model-view, its inverse, and the normal through
  // the inverse transpose: n' = n (M^-1)^T in the row-vector form.
  double a[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a[r][c] = modelview.m[r * 4 + c];
  const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                     a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                     a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  double inverse[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      // Taking the row and column indices cyclically builds the cofactor signs in, so no separate
      // sign table is needed. Swapping r and c here gives the transposed cofactors, and the matrix
      // must have a non-zero determinant.
      const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
      inverse[r][c] = (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) / det;
    }
  }
  const double n[3] = {normal[0] / 128.0, normal[1] / 128.0, normal[2] / 128.0};
  double eye[3];
  for (int j = 0; j < 3; ++j) eye[j] = n[0] * inverse[j][0] + n[1] * inverse[j][1] + n[2] * inverse[j][2];
  const double length = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
  // A zero normal stays zero instead of dividing by zero, which leaves just the ambient colour.
  // Normalising also cancels the 128 divisor above.
  for (double& component : eye) component = length > 0 ? component / length : 0;

  std::array<double, 3> color = {ColorChannel(ambient[0]), ColorChannel(ambient[1]), ColorChannel(ambient[2])};
  for (const Light& light : lights) {
    const double d[3] = {static_cast<double>(light.dx), static_cast<double>(light.dy), static_cast<double>(light.dz)};
    const double dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (dl == 0) continue;
    // A light behind the surface adds nothing rather than darkening it. Light directions are used
    // as given, without the model-view.
    const double dot = std::max(0.0, (eye[0] * d[0] + eye[1] * d[1] + eye[2] * d[2]) / dl);
    color[0] += ColorChannel(light.r) * dot;
    color[1] += ColorChannel(light.g) * dot;
    color[2] += ColorChannel(light.b) * dot;
  }
  // Clamped once after all lights are summed, so the order of the lights doesn't decide where the
  // colour saturates.
  for (double& channel : color) channel = std::clamp(channel, 0.0, 1.0);
  return color;
}

// Pixel i is covered when lo <= i + 0.5 < hi, and last is inclusive. Edges 2.5 and 5.5 give pixels
// 2 to 4, so two quads sharing an edge never both claim a centre. Equal edges give last = first -
// 1, an empty span.
Span CoveredCentres(double lo, double hi) {
  return Span{static_cast<int32_t>(std::ceil(lo - 0.5)), static_cast<int32_t>(std::ceil(hi - 0.5)) - 1};
}

// Distance to the nearest pixel centre, at most 0.5: edge 3.4 gives 2.9, which is 0.1 from 3.
static double CentreDistance(double edge) {
  const double offset = edge - 0.5;
  return std::fabs(offset - std::round(offset));
}

// One axis of a fill rectangle: the quad's edges in window pixels, clipped to
// [clipLo, clipHi) (integers, so they decide exactly); the margin counts only
// edges that lie inside the clip range.
static Span Clipped(Span span, int32_t clipLo, int32_t clipHi) {
  span.first = std::max(span.first, clipLo);
  span.last = std::min(span.last, clipHi - 1);
  return span;
}

// Inner holds pixels covered even if both edges move inwards by EdgeMargin, outer those covered if
// both move outwards. Evaluate treats the pixels between the two as undecided.
static void ClippedSpans(double edgeA, double edgeB, int32_t clipLo, int32_t clipHi, double* margin, Span* nominal,
                         Span* inner, Span* outer) {
  const double lo = std::min(edgeA, edgeB), hi = std::max(edgeA, edgeB);
  for (double edge : {lo, hi}) {
    if (edge > clipLo && edge < clipHi) *margin = std::min(*margin, CentreDistance(edge));
  }
  *nominal = Clipped(CoveredCentres(lo, hi), clipLo, clipHi);
  *inner = Clipped(CoveredCentres(lo + EdgeMargin, hi - EdgeMargin), clipLo, clipHi);
  *outer = Clipped(CoveredCentres(lo - EdgeMargin, hi + EdgeMargin), clipLo, clipHi);
}

// Coordinates are in quarter units and the lower-right one is inclusive, hence the added 1. With
// viWidth 320, x from 40 to 76 gives left 20 and right 2 * (19 + 1) = 40; a 640-wide viewport at 0
// stretches these to about 20.03 and 40.06, so columns 20 to 39 are covered.
FillCoverage FillRectCoverage(uint32_t viWidth, uint32_t ulxQuarters, uint32_t ulyQuarters, uint32_t lrxQuarters,
                              uint32_t lryQuarters, const WindowBox& viewport, const WindowBox& scissor) {
  const float s = ScreenScale(viWidth);
  // The quad's corners in the 0-639 by 0-479 ortho range: 32-bit products.
  const float left = s * (ulxQuarters / 4.0f), right = s * (lrxQuarters / 4.0f + 1.0f);
  const float top = s * (ulyQuarters / 4.0f), bottom = s * (lryQuarters / 4.0f + 1.0f);
  // glOrtho(0, 639, 479, 0) through the viewport; rows counted from the top.
  const double viewportTop = static_cast<double>(WindowHeight) - viewport.y - viewport.height;
  const double x0 = viewport.x + left * viewport.width / 639.0, x1 = viewport.x + right * viewport.width / 639.0;
  const double y0 = viewportTop + top * viewport.height / 479.0, y1 = viewportTop + bottom * viewport.height / 479.0;

  const int32_t columnLo = std::max(viewport.x, scissor.x);
  const int32_t columnHi = std::min(viewport.x + viewport.width, scissor.x + scissor.width);
  // The boxes count y from the bottom, so a box's top row is WindowHeight - y - height.
  const int32_t rowLo = std::max(static_cast<int32_t>(viewportTop),
                                 static_cast<int32_t>(WindowHeight) - scissor.y - scissor.height);
  const int32_t rowHi = std::min(static_cast<int32_t>(WindowHeight) - viewport.y,
                                 static_cast<int32_t>(WindowHeight) - scissor.y);
  FillCoverage coverage;
  // Larger than any distance CentreDistance returns, so 1.0 means no edge fell inside the clip
  // range. Both calls below lower the same value, which ends as the minimum over both axes.
  coverage.margin = 1.0;
  ClippedSpans(x0, x1, std::max(columnLo, 0), std::min<int32_t>(columnHi, WindowWidth), &coverage.margin,
               &coverage.columns, &coverage.innerColumns, &coverage.outerColumns);
  ClippedSpans(y0, y1, std::max(rowLo, 0), std::min<int32_t>(rowHi, WindowHeight), &coverage.margin, &coverage.rows,
               &coverage.innerRows, &coverage.outerRows);
  return coverage;
}

void Canvas::AddFill(const FillCoverage& coverage, Rgba color, uint8_t tolerance) {
  Primitive primitive;
  primitive.fill = true;
  primitive.coverage = coverage;
  primitive.color = color;
  primitive.tolerance = tolerance;
  primitives_.push_back(primitive);
}

void Canvas::AddTriangle(const std::array<WindowPoint, 3>& vertices, const std::array<std::array<double, 3>, 3>& colors,
                         const WindowBox& viewport, const WindowBox& scissor, bool depthTest, uint8_t tolerance) {
  Primitive primitive;
  primitive.fill = false;
  primitive.vertices = vertices;
  primitive.colors = colors;
  primitive.viewport = viewport;
  primitive.scissor = scissor;
  primitive.depthTest = depthTest;
  primitive.tolerance = tolerance;
  primitives_.push_back(primitive);
}

static bool InBox(const WindowBox& box, uint32_t x, uint32_t yFromTop) {
  // Row 0 from the top is WindowHeight - 1 from the bottom, the direction in which boxes count.
  const int32_t y = static_cast<int32_t>(WindowHeight) - 1 - static_cast<int32_t>(yFromTop);
  const int32_t px = static_cast<int32_t>(x);
  return px >= box.x && px < box.x + box.width && y >= box.y && y < box.y + box.height;
}

// An empty result means either that nothing was drawn here or that some primitive was too close to
// call; callers can't tell which. An undecided primitive ends the replay at once, even if a later
// one would cover the pixel.
std::optional<ExpectedPixel> Canvas::Evaluate(uint32_t x, uint32_t y) const {
  constexpr double DepthTie = 2.0 / 65535.0;  // a 16-bit depth buffer
  std::optional<ExpectedPixel> result;
  double depth = 1.0;
  const double px = x + 0.5, py = y + 0.5;
  for (const Primitive& p : primitives_) {
    if (p.fill) {
      auto in = [&](const Span& columns, const Span& rows) {
        return static_cast<int32_t>(x) >= columns.first && static_cast<int32_t>(x) <= columns.last &&
               static_cast<int32_t>(y) >= rows.first && static_cast<int32_t>(y) <= rows.last;
      };
      if (in(p.coverage.innerColumns, p.coverage.innerRows)) {
        result = ExpectedPixel{p.color, p.tolerance};
      } else if (in(p.coverage.outerColumns, p.coverage.outerRows)) {
        return std::nullopt;
      }
      // Fills neither test nor update depth, so a later triangle is still compared with the
      // earlier triangles' depth.
      continue;
    }
    if (!InBox(p.viewport, x, y) || !InBox(p.scissor, x, y)) continue;
    const WindowPoint* v = p.vertices.data();
    const double area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y);
    // Skips degenerate triangles before the divisions by area and edge length.
    if (std::fabs(area) < 1e-9) continue;
    // Signed distances of the centre from each edge, positive inside.
    double lambda[3];
    bool inside = true, outside = false;
    for (int i = 0; i < 3; ++i) {
      const WindowPoint& a = v[(i + 1) % 3];
      const WindowPoint& b = v[(i + 2) % 3];
      const double edge = ((b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y)) / area;  // barycentric of vertex i
      lambda[i] = edge;
      const double length = std::hypot(b.x - a.x, b.y - a.y);
      // The weight times the area is twice the sub-triangle's area, and dividing by the edge
      // length gives its height in pixels. Dividing by the signed area earlier makes this work for
      // either winding.
      const double distance = edge * std::fabs(area) / length;
      if (distance <= -EdgeMargin) outside = true;
      if (distance < EdgeMargin) inside = false;
    }
    // Being clearly outside one edge settles the pixel, even when another edge is too close to
    // call, so this test must come first.
    if (outside) continue;
    if (!inside) return std::nullopt;
    // Depth is already divided by w and so is linear across the window; the plain weights are
    // right here, unlike for colour.
    const double z = lambda[0] * v[0].depth + lambda[1] * v[1].depth + lambda[2] * v[2].depth;
    if (z < -DepthTie || z > 1.0 + DepthTie) continue;  // clipped by the near or far plane
    if (z < DepthTie || z > 1.0 - DepthTie) return std::nullopt;
    // Without the depth test the triangle overwrites the colour and leaves the stored depth alone.
    if (p.depthTest) {
      if (std::fabs(z - depth) < DepthTie) return std::nullopt;
      if (!(z < depth)) continue;
      depth = z;
    }
    // Perspective-correct weights.
    double weights[3], sum = 0;
    // Stores each weight and adds it to the sum. Halfway between vertices with w 1 and 3, the
    // weights 0.5 and 0.167 become shares of 0.75 and 0.25, favouring the nearer vertex.
    for (int i = 0; i < 3; ++i) sum += weights[i] = lambda[i] / v[i].w;
    Rgba color;
    uint8_t* channels[3] = {&color.r, &color.g, &color.b};
    for (int c = 0; c < 3; ++c) {
      double value = 0;
      for (int i = 0; i < 3; ++i) value += weights[i] / sum * p.colors[i][c];
      *channels[c] = FramebufferByte(value);
    }
    // Replaces the earlier colour and tolerance outright; nothing is blended.
    result = ExpectedPixel{color, p.tolerance};
  }
  return result;
}

}  // namespace reference
