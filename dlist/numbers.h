// The scale constants, by their bits, and the exact conversions built on them.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

inline constexpr float ColorChannelScale = std::bit_cast<float>(uint32_t{0x3B808083});
inline constexpr float FillChannelScale = std::bit_cast<float>(uint32_t{0x3D042112});
inline constexpr float MatrixFractionScale = std::bit_cast<float>(uint32_t{0x37800006});
inline constexpr float NormalScale = 1.0f / 128.0f;

// An integer times a scale: formed in double precision, rounded once.
constexpr float Scaled(int value, float scale) {
  return static_cast<float>(static_cast<double>(value) * static_cast<double>(scale));
}

// The largest magnitude handed to GL as a position or a size. GL adds a
// position and a size to find a box's far edge, so each stays within half
// the range of a GL integer and their sum cannot overflow inside the driver.
// Products of a finite screen scale stay far below it.
inline constexpr int32_t GLintLimit = (1 << 30) - 1;

// A GL integer argument from an exactly formed product: truncated toward
// zero. A product that is not a number becomes 0; one beyond the limit,
// infinities included, becomes the limit of its sign.
inline int32_t TruncateToGLint(double product) {
  if (std::isnan(product)) return 0;
  if (product >= GLintLimit) return GLintLimit;
  if (product <= -GLintLimit) return -GLintLimit;
  return static_cast<int32_t>(product);
}
