/*
 * Prints a command's two words as scene text. DescribeCommand picks a case by the top byte of w0,
 * and the case unpacks its bit fields through the helpers; commands without a case are printed as
 * a name or number with their raw words. ListingLine puts the position and raw words in front of
 * the same text.
 */
#include "replay/outputs/command_text.h"

#include <cstdio>
#include <string_view>

#include "dlist/gbi.h"
#include "replay/outputs/gbi_names.h"

namespace {
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

std::string Address(uint32_t value) { return Hex(value, 8); }

std::string Name(std::span<const GbiName> names, uint32_t value, int digits) {
  std::string_view name = NameOfValue(names, value);
  return name.empty() ? Hex(value, digits) : std::string(name);
}

// Screen coordinates in 10.2 fixed point, as pixels.
std::string Pixels(uint32_t fixed) {
  char text[16];
  std::snprintf(text, sizeof text, "%g", fixed / 4.0);
  return text;
}

// Each word packs x in bits 12 to 23 and y in bits 0 to 11: 0x5003C0 gives 0x500 / 4 = 320 and
// 0x3C0 / 4 = 240.
std::string Corners(uint32_t first, uint32_t second) {
  return Pixels(first >> 12 & 0xFFF) + " " + Pixels(first & 0xFFF) + " " + Pixels(second >> 12 & 0xFFF) + " " +
         Pixels(second & 0xFFF);
}

// Named bits are struck from mask as they are printed, so what is left has no name and goes last
// as hex; an empty mask still prints 0x00000000.
std::string GeometryMode(uint32_t mask) {
  std::string text;
  for (const GbiName& bit : GeometryModeNames()) {
    if (!(mask & bit.value)) continue;
    text += (text.empty() ? "" : "|") + std::string(bit.name);
    mask &= ~bit.value;
  }
  if (mask || text.empty()) text += (text.empty() ? "" : "|") + Hex(mask, 8);
  return text;
}

// The clear state of a bit has a name but the value 0, which a search by bit can't find, so both
// states are spelled out here.
std::string MatrixParameters(uint32_t parameters) {
  std::string text = parameters & G_MTX_PROJECTION ? "G_MTX_PROJECTION" : "G_MTX_MODELVIEW";
  text += parameters & G_MTX_LOAD ? "|G_MTX_LOAD" : "|G_MTX_MUL";
  text += parameters & G_MTX_PUSH ? "|G_MTX_PUSH" : "|G_MTX_NOPUSH";
  if (parameters & ~7u) text += "|" + Hex(parameters & ~7u, 2);
  return text;
}

std::string MoveWord(uint32_t w0, uint32_t w1) {
  const uint32_t index = w0 & 0xFF;
  std::string text = "G_MOVEWORD " + Name(MoveWordIndexNames(), index, 2);
  // The count comes from bits 5 to 9, less one: 0x80000040 gives 2 - 1 = 1. The cast to int lets a
  // field of 0 print as -1.
  if (index == G_MW_NUMLIGHT) return text + " " + std::to_string(static_cast<int>(w1 >> 5 & 0x1F) - 1);
  // The segment number is the offset field divided by 4: offset 0x18 is segment 6.
  if (index == G_MW_SEGMENT) return text + " " + std::to_string(w0 >> 10 & 0xF) + " " + Hex(w1 & 0x00FFFFFF, 6);
  return text + " " + Hex(w0 >> 8 & 0xFFFF, 4) + " " + Hex(w1, 8);
}
}  // namespace

std::string DescribeCommand(uint32_t w0, uint32_t w1) {
  const uint32_t opcode = w0 >> 24;
  switch (opcode) {
    case G_MTX:
      return "G_MTX " + MatrixParameters(w0 >> 16 & 0xFF) + " " + Address(w1);
    case G_POPMTX:
      return std::string("G_POPMTX ") + (w1 & 1 ? "G_MTX_PROJECTION" : "G_MTX_MODELVIEW");
    case G_MOVEMEM:
      return "G_MOVEMEM " + Name(MoveMemIndexNames(), w0 >> 16 & 0xFF, 2) + " " + Address(w1);
    case G_VTX:
      return "G_VTX " + std::to_string(w0 >> 16 & 0xF) + " " + std::to_string((w0 >> 20 & 0xF) + 1) + " " +
             Address(w1);
    case G_DL:
      return std::string("G_DL ") + (w0 >> 16 & 0xFF ? "G_DL_NOPUSH " : "G_DL_PUSH ") + Address(w1);
    case G_ENDDL:
      return "G_ENDDL";
    case G_SETGEOMETRYMODE:
      return "G_SETGEOMETRYMODE " + GeometryMode(w1);
    case G_CLEARGEOMETRYMODE:
      return "G_CLEARGEOMETRYMODE " + GeometryMode(w1);
    case G_MOVEWORD:
      return MoveWord(w0, w1);
    // Vertex slots are stored times ten: a byte of 0x14 is slot 2. The top byte is added when it
    // is not 0.
    case G_TRI1: {
      std::string text = "G_TRI1 " + std::to_string((w1 >> 16 & 0xFF) / 10) + " " +
                         std::to_string((w1 >> 8 & 0xFF) / 10) + " " + std::to_string((w1 & 0xFF) / 10);
      return w1 >> 24 ? text + " " + std::to_string(w1 >> 24) : text;
    }
    case G_SETSCISSOR:
      return "G_SETSCISSOR " + Corners(w0, w1);
    // The upper left corner lies in w1, so the words are swapped to print it first.
    case G_FILLRECT:
      return "G_FILLRECT " + Corners(w1, w0);
    case G_SETFILLCOLOR:
      return "G_SETFILLCOLOR " + std::to_string(w1 >> 11 & 0x1F) + " " + std::to_string(w1 >> 6 & 0x1F) + " " +
             std::to_string(w1 >> 1 & 0x1F) + " " + std::to_string(w1 & 1);
    default:
      break;
  }
  const std::string_view name = NameOfValue(OpcodeNames(), opcode);
  const std::string operands = " " + Hex(w0 & 0x00FFFFFF, 6) + " " + Hex(w1, 8);
  if (name.empty()) return Hex(opcode, 2) + operands;
  return std::string(name) + ((w0 & 0x00FFFFFF) || w1 ? operands : "");
}

std::string ListingLine(uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1) {
  char prefix[64];
  // The empty string padded to twice the depth makes the indent.
  std::snprintf(prefix, sizeof prefix, "%u 0x%08X %08X %08X  %*s", depth, address, w0, w1, static_cast<int>(2 * depth), "");
  return prefix + DescribeCommand(w0, w1);
}
