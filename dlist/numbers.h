// The scale constants, by their bits, and the exact conversions built on them.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

inline constexpr float ColorChannelScale = std::bit_cast<float>(uint32_t{0x3B808083});
inline constexpr float FillChannelScale = std::bit_cast<float>(uint32_t{0x3D042112});
inline constexpr float MatrixFractionScale = std::bit_cast<float>(uint32_t{0x37800006});
inline constexpr float NormalScale = 1.0f / 128.0f;

// An integer times a scale: formed in double precision, rounded once.
constexpr float Scaled(int value, float scale) {
  return static_cast<float>(static_cast<double>(value) * static_cast<double>(scale));
}

// A GL integer argument from an exactly formed product: truncated toward
// zero. A product that is not a number, or lies beyond the range of a GL
// integer, becomes 0 or the nearest end of that range, never undefined.
inline int32_t TruncateToGLint(double product) {
  if (std::isnan(product)) return 0;
  if (product >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (product <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(product);
}
