#include "replay/inputs/gbi_names.h"

#include "dlist/gbi.h"

namespace {
#define NAMED_COMMAND(name, byte, handled, record) {#name, name},
#define NAMED_VALUE(name, value) {#name, name},
constexpr GbiName Opcodes[] = {GBI_COMMANDS(NAMED_COMMAND)};
constexpr GbiName GeometryModeBits[] = {GBI_GEOMETRY_MODE_BITS(NAMED_VALUE)};
constexpr GbiName MatrixParameters[] = {GBI_MTX_PARAMETERS(NAMED_VALUE)};
constexpr GbiName MoveWordIndexes[] = {GBI_MOVEWORD_INDEXES(NAMED_VALUE)};
constexpr GbiName MoveMemIndexes[] = {GBI_MOVEMEM_INDEXES(NAMED_VALUE)};
#undef NAMED_COMMAND
#undef NAMED_VALUE
}  // namespace

std::span<const GbiName> OpcodeNames() { return Opcodes; }
std::span<const GbiName> GeometryModeNames() { return GeometryModeBits; }
std::span<const GbiName> MatrixParameterNames() { return MatrixParameters; }
std::span<const GbiName> MoveWordIndexNames() { return MoveWordIndexes; }
std::span<const GbiName> MoveMemIndexNames() { return MoveMemIndexes; }

std::optional<uint32_t> ValueOfName(std::span<const GbiName> names, std::string_view name) {
  for (const GbiName& entry : names) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

std::string_view NameOfValue(std::span<const GbiName> names, uint32_t value) {
  for (const GbiName& entry : names) {
    if (entry.value == value) return entry.name;
  }
  return {};
}
