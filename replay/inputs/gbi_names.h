// The command set's own names for command bytes and operand values, as the
// replay tool reads them in scenes and prints them in listings. The values the
// plugin acts on come from dlist/gbi.h; the others are the standard Fast3D
// values of names a display list may carry.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

struct GbiName {
  std::string_view name;
  uint32_t value;
};

// Command bytes: the ones with a handler and the named no-ops.
std::span<const GbiName> OpcodeNames();
// Bits of the geometry-mode word.
std::span<const GbiName> GeometryModeNames();
// G_MTX parameter bits; the clear-bit names (G_MTX_MODELVIEW, ...) are 0.
std::span<const GbiName> MatrixParameterNames();
// G_MOVEWORD and G_MOVEMEM indexes.
std::span<const GbiName> MoveWordIndexNames();
std::span<const GbiName> MoveMemIndexNames();

std::optional<uint32_t> ValueOfName(std::span<const GbiName> names, std::string_view name);
// The first name with that value, empty when there is none.
std::string_view NameOfValue(std::span<const GbiName> names, uint32_t value);
