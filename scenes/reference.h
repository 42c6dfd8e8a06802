// What a frame must show, computed from first principles: from the values a
// scene encodes, the plugin's rules (scale constants, screen mapping,
// fill-rectangle quad, fixed-point matrices, light records) and OpenGL 1.1's
// fixed-function pipeline (transform, viewport, lighting sum, clamping,
// pixel-centre coverage, depth test). Never from the plugin's output.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace reference {

inline constexpr uint32_t WindowWidth = 640;
inline constexpr uint32_t WindowHeight = 480;

// The scale constants of the Overview, by their bits.
float ColorChannelScale();   // 0x3B808083
float FillChannelScale();    // 0x3D042112
float MatrixFractionScale(); // 0x37800006

// An 8-bit channel as the plugin sends it to GL: c x 0x3B808083, rounded once.
float ColorChannel(uint8_t c);
// A 5-bit fill-colour channel: c x 0x3D042112, rounded once.
float FillChannel(uint32_t fiveBits);
// A colour component in an 8-bit colour buffer: GL clamps it to [0, 1], the
// buffer holds round(255 x value).
uint8_t FramebufferByte(double value);

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};
Rgba FillColorPixel(uint16_t fillColor);

// The screen mapping of a reported VI width: ScreenScale is the
// float nearest 640 / width, FrameHeight is width x 3 / 4.
float ScreenScale(uint32_t viWidth);
uint32_t FrameHeight(uint32_t viWidth);

// A box in GL's window convention: x from the left, y of the bottom edge
// counted from the bottom of the window.
struct WindowBox {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
WindowBox FullWindow();
// G_SETSCISSOR's box, corners in whole emulated pixels.
WindowBox ScissorBox(uint32_t viWidth, uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry);
// The viewport case of G_MOVEMEM, values of the Vp record in quarter pixels.
WindowBox ViewportBox(uint32_t viWidth, int16_t scaleX, int16_t scaleY, int16_t transX, int16_t transY);

// A 4 x 4 matrix in the display list's form: element k is row k / 4, column
// k % 4, row vectors multiplied from the left (v' = v M).
struct Matrix {
  std::array<double, 16> m{};
};
Matrix Identity();
// a then b: v (a b).
Matrix Multiply(const Matrix& a, const Matrix& b);
// The values an Mtx record of these 16 console words gives, converted as
// the plugin does: integer part + fraction x 0x37800006, rounded once to float.
Matrix DecodeMtx(const uint32_t words[16]);

struct Vec4 {
  double x = 0, y = 0, z = 0, w = 1;
};
Vec4 Transform(const Vec4& v, const Matrix& m);

// A point in window coordinates as the probes count them: x from the left
// edge, y from the top edge, in pixels; depth in [0, 1] (GL's default depth
// range); w the clip w, for perspective-correct interpolation.
struct WindowPoint {
  double x = 0, y = 0, depth = 0, w = 1;
};
// The clip-space point through the perspective division and the viewport.
WindowPoint ToWindow(const Vec4& clip, const WindowBox& viewport);

// A directional light as the light record holds it.
struct Light {
  uint8_t r = 0, g = 0, b = 0;
  int8_t dx = 0, dy = 0, dz = 0;
};
// GL's lighting sum with the plugin's white material and no specular term:
// ambient + sum of diffuse x max(0, N.L), per channel clamped to [0, 1]. N is
// the vertex normal (signed bytes / 128) through the inverse transpose of the
// model-view matrix, normalised (GL_NORMALIZE); L is the light's direction
// normalised, in eye space (the plugin sends it under an identity model-view).
std::array<double, 3> LitColor(const int8_t normal[3], const Matrix& modelview, const uint8_t ambient[3],
                               const std::vector<Light>& lights);

// Distance, in window pixels, within which an edge makes a pixel undecided:
// llvmpipe snaps vertices to 1/256 pixel, and single-precision transforms
// move them by far less than 1/32.
inline constexpr double EdgeMargin = 1.0 / 32.0;

// Pixels whose centres lie in [lo, hi): first and last index; empty when last
// < first.
struct Span {
  int32_t first = 0, last = -1;
};
Span CoveredCentres(double lo, double hi);

// The window pixels a fill rectangle covers (columns left to right, rows top
// to bottom), corners in quarter pixels as the command holds them: the quad
// of G_FILLRECT (ScreenScale x corner, the lower-right corner inclusive) in the
// 0-639 by 0-479 ortho range, through the viewport, clipped to it and to the
// scissor box. margin: the smallest distance of an edge that decides the
// coverage from a pixel centre, in window pixels. Where an edge lies within
// EdgeMargin of a pixel centre, that column or row is not decided: it is in
// the outer spans and not in the inner ones.
struct FillCoverage {
  Span columns, rows;             // as the edges lie
  Span innerColumns, innerRows;   // surely covered
  Span outerColumns, outerRows;   // perhaps covered
  double margin = 0;
};
FillCoverage FillRectCoverage(uint32_t viWidth, uint32_t ulxQuarters, uint32_t ulyQuarters, uint32_t lrxQuarters,
                              uint32_t lryQuarters, const WindowBox& viewport, const WindowBox& scissor);

// An expected pixel: the colour and how far each channel may differ.
struct ExpectedPixel {
  Rgba rgba;
  uint8_t tolerance = 0;
};

// A software model of one frame's colour and depth buffers at single points:
// the primitives in drawing order, then the colour of any pixel centre, or
// nothing where the result is not decided (a centre within a small margin of
// an edge, a depth tie, a pixel nothing covered since the frame began).
class Canvas {
 public:
  // Never tested or written in depth.
  void AddFill(const FillCoverage& coverage, Rgba color, uint8_t tolerance);
  // Window-space vertices with their final (clamped) colours; clipped to the
  // viewport and the scissor box and, with depthTest, tested GL_LESS against
  // and written to a 16-bit depth buffer cleared to 1.0 when the frame began.
  void AddTriangle(const std::array<WindowPoint, 3>& vertices, const std::array<std::array<double, 3>, 3>& colors,
                   const WindowBox& viewport, const WindowBox& scissor, bool depthTest, uint8_t tolerance);
  std::optional<ExpectedPixel> Evaluate(uint32_t x, uint32_t y) const;

 private:
  struct Primitive {
    bool fill = true;
    FillCoverage coverage;
    std::array<WindowPoint, 3> vertices{};
    std::array<std::array<double, 3>, 3> colors{};
    WindowBox viewport, scissor;
    bool depthTest = false;
    Rgba color;
    uint8_t tolerance = 0;
  };
  std::vector<Primitive> primitives_;
};

}  // namespace reference
