// Matrices for scenes, in the display list's row-vector form (element k is
// row k / 4, column k % 4; v' = v M), as FrameWriter::PlaceMatrix takes them.
#pragma once

#include <array>
#include <cmath>

namespace transforms {

using Values = std::array<double, 16>;

inline constexpr double Pi = 3.14159265358979323846;

// a, then b.
inline Values Then(const Values& a, const Values& b) {
  Values product{};
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column)
      for (int k = 0; k < 4; ++k) product[row * 4 + column] += a[row * 4 + k] * b[k * 4 + column];
  return product;
}

inline Values Translate(double x, double y, double z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

inline Values Scale(double x, double y, double z) { return {x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}; }

inline Values RotateX(double degrees) {
  const double c = std::cos(degrees * Pi / 180), s = std::sin(degrees * Pi / 180);
  return {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
}

inline Values RotateY(double degrees) {
  const double c = std::cos(degrees * Pi / 180), s = std::sin(degrees * Pi / 180);
  return {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
}

inline Values RotateZ(double degrees) {
  const double c = std::cos(degrees * Pi / 180), s = std::sin(degrees * Pi / 180);
  return {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Vertex coordinates as window pixels: x to the right, y down from the top,
// z toward the viewer, -1024 to 1024.
inline Values PixelOrtho() { return {1 / 320.0, 0, 0, 0, 0, -1 / 240.0, 0, 0, 0, 0, -1 / 1024.0, 0, -1, 1, 0, 1}; }

// A perspective projection as gluPerspective makes it.
inline Values Perspective(double fovYDegrees, double aspect, double nearPlane, double farPlane) {
  const double f = 1.0 / std::tan(fovYDegrees * Pi / 360);
  return {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (farPlane + nearPlane) / (nearPlane - farPlane), -1,
          0, 0, 2 * farPlane * nearPlane / (nearPlane - farPlane), 0};
}

}  // namespace transforms
