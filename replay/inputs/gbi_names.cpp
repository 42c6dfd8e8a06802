/*
 * Translates between names and numbers with five constant tables, each handed out as a span.
 * ValueOfName and NameOfValue are the two directions of the same linear search; both take the
 * first match, so where names share a value the table's order decides which one is shown. Neither
 * knows which table it was given: the caller picks the one that fits the operand.
 */
#include "replay/inputs/gbi_names.h"

#include "dlist/gbi.h"

namespace {
// The scene parser looks a command's name up here before it asks for the command's row, so a
// command needs an entry to be written by name. One without a row, such as G_TEXTURE, is then read
// as plain words.
constexpr GbiName Opcodes[] = {
    {"G_SPNOOP", G_SPNOOP},
    {"G_MTX", G_MTX},
    {"G_MOVEMEM", G_MOVEMEM},
    {"G_VTX", G_VTX},
    {"G_DL", G_DL},
    {"G_RDPHALF_CONT", G_RDPHALF_CONT},
    {"G_RDPHALF_2", G_RDPHALF_2},
    {"G_RDPHALF_1", G_RDPHALF_1},
    {"G_LINE3D", G_LINE3D},
    {"G_CLEARGEOMETRYMODE", G_CLEARGEOMETRYMODE},
    {"G_SETGEOMETRYMODE", G_SETGEOMETRYMODE},
    {"G_ENDDL", G_ENDDL},
    {"G_SETOTHERMODE_L", G_SETOTHERMODE_L},
    {"G_SETOTHERMODE_H", G_SETOTHERMODE_H},
    {"G_TEXTURE", G_TEXTURE},
    {"G_MOVEWORD", G_MOVEWORD},
    {"G_POPMTX", G_POPMTX},
    {"G_CULLDL", G_CULLDL},
    {"G_TRI1", G_TRI1},
    {"G_NOOP", G_NOOP},
    {"G_TRI_FILL", G_TRI_FILL},
    {"G_TRI_FILL_ZBUFF", G_TRI_FILL_ZBUFF},
    {"G_TRI_TXTR", G_TRI_TXTR},
    {"G_TRI_TXTR_ZBUFF", G_TRI_TXTR_ZBUFF},
    {"G_TRI_SHADE", G_TRI_SHADE},
    {"G_TRI_SHADE_ZBUFF", G_TRI_SHADE_ZBUFF},
    {"G_TRI_SHADE_TXTR", G_TRI_SHADE_TXTR},
    {"G_TRI_SHADE_TXTR_ZBUFF", G_TRI_SHADE_TXTR_ZBUFF},
    {"G_TEXRECT", G_TEXRECT},
    {"G_TEXRECTFLIP", G_TEXRECTFLIP},
    {"G_RDPLOADSYNC", G_RDPLOADSYNC},
    {"G_RDPPIPESYNC", G_RDPPIPESYNC},
    {"G_RDPTILESYNC", G_RDPTILESYNC},
    {"G_RDPFULLSYNC", G_RDPFULLSYNC},
    {"G_SETKEYGB", G_SETKEYGB},
    {"G_SETKEYR", G_SETKEYR},
    {"G_SETCONVERT", G_SETCONVERT},
    {"G_SETSCISSOR", G_SETSCISSOR},
    {"G_SETPRIMDEPTH", G_SETPRIMDEPTH},
    {"G_RDPSETOTHERMODE", G_RDPSETOTHERMODE},
    {"G_LOADTLUT", G_LOADTLUT},
    {"G_SETTILESIZE", G_SETTILESIZE},
    {"G_LOADBLOCK", G_LOADBLOCK},
    {"G_LOADTILE", G_LOADTILE},
    {"G_SETTILE", G_SETTILE},
    {"G_FILLRECT", G_FILLRECT},
    {"G_SETFILLCOLOR", G_SETFILLCOLOR},
    {"G_SETFOGCOLOR", G_SETFOGCOLOR},
    {"G_SETBLENDCOLOR", G_SETBLENDCOLOR},
    {"G_SETPRIMCOLOR", G_SETPRIMCOLOR},
    {"G_SETENVCOLOR", G_SETENVCOLOR},
    {"G_SETCOMBINE", G_SETCOMBINE},
    {"G_SETTIMG", G_SETTIMG},
    {"G_SETZIMG", G_SETZIMG},
    {"G_SETCIMG", G_SETCIMG},
};

constexpr GbiName GeometryModeBits[] = {
    {"G_ZBUFFER", G_ZBUFFER},
    {"G_SHADE", G_SHADE},
    {"G_SHADING_SMOOTH", G_SHADING_SMOOTH},
    {"G_CULL_FRONT", G_CULL_FRONT},
    {"G_CULL_BACK", G_CULL_BACK},
    {"G_FOG", G_FOG},
    {"G_LIGHTING", G_LIGHTING},
    {"G_TEXTURE_GEN", G_TEXTURE_GEN},
    {"G_TEXTURE_GEN_LINEAR", G_TEXTURE_GEN_LINEAR},
    {"G_LOD", G_LOD},
};

// Three pairs, one to a line, with the clear-bit name first. Those names add nothing when the
// parser joins values, so G_MTX_PROJECTION|G_MTX_LOAD|G_MTX_NOPUSH gives just the first two bits.
// A search for 0 finds G_MTX_MODELVIEW whichever pair was meant.
constexpr GbiName MatrixParameters[] = {
    {"G_MTX_MODELVIEW", G_MTX_MODELVIEW}, {"G_MTX_PROJECTION", G_MTX_PROJECTION},
    {"G_MTX_MUL", G_MTX_MUL},             {"G_MTX_LOAD", G_MTX_LOAD},
    {"G_MTX_NOPUSH", G_MTX_NOPUSH},       {"G_MTX_PUSH", G_MTX_PUSH},
};

constexpr GbiName MoveWordIndexes[] = {
    {"G_MW_MATRIX", 0x00}, {"G_MW_NUMLIGHT", G_MW_NUMLIGHT}, {"G_MW_CLIP", 0x04},     {"G_MW_SEGMENT", G_MW_SEGMENT},
    {"G_MW_FOG", 0x08},    {"G_MW_LIGHTCOL", 0x0A},          {"G_MW_POINTS", 0x0C},   {"G_MW_PERSPNORM", 0x0E},
};

// The lights follow one another in steps of 2 from G_MV_L0, so G_MV_L3 is G_MV_L0 + 6.
constexpr GbiName MoveMemIndexes[] = {
    {"G_MV_VIEWPORT", G_MV_VIEWPORT}, {"G_MV_L0", G_MV_L0},     {"G_MV_L1", G_MV_L0 + 2},
    {"G_MV_L2", G_MV_L0 + 4},         {"G_MV_L3", G_MV_L0 + 6}, {"G_MV_L4", G_MV_L0 + 8},
    {"G_MV_L5", G_MV_L0 + 10},        {"G_MV_L6", G_MV_L0 + 12}, {"G_MV_L7", G_MV_L7},
};
}  // namespace

// The arrays have static storage, so a caller may keep the span.
std::span<const GbiName> OpcodeNames() { return Opcodes; }
std::span<const GbiName> GeometryModeNames() { return GeometryModeBits; }
std::span<const GbiName> MatrixParameterNames() { return MatrixParameters; }
std::span<const GbiName> MoveWordIndexNames() { return MoveWordIndexes; }
std::span<const GbiName> MoveMemIndexNames() { return MoveMemIndexes; }

// Compares the whole name, case included. A missing name gives nullopt and not 0, because 0 is the
// value of real names such as G_MTX_MODELVIEW.
std::optional<uint32_t> ValueOfName(std::span<const GbiName> names, std::string_view name) {
  for (const GbiName& entry : names) {
    if (entry.name == name) return entry.value;
  }
  return std::nullopt;
}

// The view shares the entry's characters, which in the tables above are string literals, so it
// stays valid after the call.
std::string_view NameOfValue(std::span<const GbiName> names, uint32_t value) {
  for (const GbiName& entry : names) {
    if (entry.value == value) return entry.name;
  }
  return {};
}
