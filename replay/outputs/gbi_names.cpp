/*
 * Holds fixed tables that pair names with numbers, and two searches over them. The accessors hand
 * out spans over the tables, which last as long as the program, so nothing is copied and the names
 * found stay valid. ValueOfName goes from text to number and NameOfValue back; both walk the table
 * in order and return the first match.
 */
#include "replay/outputs/gbi_names.h"

#include "dlist/gbi.h"

namespace {
constexpr GbiName Opcodes[] = {
    {"G_MTX", G_MTX},
    {"G_MOVEMEM", G_MOVEMEM},
    {"G_VTX", G_VTX},
    {"G_DL", G_DL},
    {"G_CLEARGEOMETRYMODE", G_CLEARGEOMETRYMODE},
    {"G_SETGEOMETRYMODE", G_SETGEOMETRYMODE},
    {"G_ENDDL", G_ENDDL},
    {"G_SETOTHERMODE_L", G_SETOTHERMODE_L},
    {"G_SETOTHERMODE_H", G_SETOTHERMODE_H},
    {"G_TEXTURE", G_TEXTURE},
    {"G_MOVEWORD", G_MOVEWORD},
    {"G_POPMTX", G_POPMTX},
    {"G_TRI1", G_TRI1},
    {"G_RDPPIPESYNC", G_RDPPIPESYNC},
    {"G_RDPFULLSYNC", G_RDPFULLSYNC},
    {"G_SETSCISSOR", G_SETSCISSOR},
    {"G_FILLRECT", G_FILLRECT},
    {"G_SETFILLCOLOR", G_SETFILLCOLOR},
    {"G_SETCOMBINE", G_SETCOMBINE},
    {"G_SETZIMG", G_SETZIMG},
    {"G_SETCIMG", G_SETCIMG},
};

// Each entry is a single bit, so a mask can be taken apart entry by entry.
constexpr GbiName GeometryModeBits[] = {
    {"G_ZBUFFER", G_ZBUFFER},
    {"G_SHADE", 0x00000004},
    {"G_SHADING_SMOOTH", 0x00000200},
    {"G_CULL_FRONT", 0x00001000},
    {"G_CULL_BACK", 0x00002000},
    {"G_FOG", 0x00010000},
    {"G_LIGHTING", G_LIGHTING},
    {"G_TEXTURE_GEN", 0x00040000},
    {"G_TEXTURE_GEN_LINEAR", 0x00080000},
    {"G_LOD", 0x00100000},
};

// Three of the names share the value 0, so this table suits ValueOfName; NameOfValue could not
// tell them apart.
constexpr GbiName MatrixParameters[] = {
    {"G_MTX_MODELVIEW", G_MTX_MODELVIEW}, {"G_MTX_PROJECTION", G_MTX_PROJECTION},
    {"G_MTX_MUL", G_MTX_MUL},             {"G_MTX_LOAD", G_MTX_LOAD},
    {"G_MTX_NOPUSH", G_MTX_NOPUSH},       {"G_MTX_PUSH", G_MTX_PUSH},
};

constexpr GbiName MoveWordIndexes[] = {
    {"G_MW_MATRIX", 0x00}, {"G_MW_NUMLIGHT", G_MW_NUMLIGHT}, {"G_MW_CLIP", 0x04},     {"G_MW_SEGMENT", G_MW_SEGMENT},
    {"G_MW_FOG", 0x08},    {"G_MW_LIGHTCOL", 0x0A},          {"G_MW_POINTS", 0x0C},   {"G_MW_PERSPNORM", 0x0E},
};

// Light indexes go up in twos: G_MV_L3 is G_MV_L0 + 6.
constexpr GbiName MoveMemIndexes[] = {
    {"G_MV_VIEWPORT", G_MV_VIEWPORT}, {"G_MV_L0", G_MV_L0},     {"G_MV_L1", G_MV_L0 + 2},
    {"G_MV_L2", G_MV_L0 + 4},         {"G_MV_L3", G_MV_L0 + 6}, {"G_MV_L4", G_MV_L0 + 8},
    {"G_MV_L5", G_MV_L0 + 10},        {"G_MV_L6", G_MV_L0 + 12}, {"G_MV_L7", G_MV_L7},
};
}  // namespace

std::span<const GbiName> OpcodeNames() { return Opcodes; }
std::span<const GbiName> GeometryModeNames() { return GeometryModeBits; }
std::span<const GbiName> MatrixParameterNames() { return MatrixParameters; }
std::span<const GbiName> MoveWordIndexNames() { return MoveWordIndexes; }
std::span<const GbiName> MoveMemIndexNames() { return MoveMemIndexes; }

// The match is exact, case included. A missing name gives nullopt because 0 is a real value, as
// for G_MTX_MUL.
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
