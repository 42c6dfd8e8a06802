// Each command's text form in scenes and listings, one row per command: its
// operands in order, the kind of each (how it is written and read) and how
// their values make the command's words and come back out of them. The
// scene parser reads a line through the row (scene_text.cpp) and the
// listing writes one (replay/outputs/command_text.cpp). A command without a
// row is written and read by its words: NAME LOW24 W1.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "dlist/gbi.h"

enum class OperandKind {
  MatrixParameters,  // G_MTX_PROJECTION|G_MTX_LOAD|G_MTX_PUSH: each of the three pairs named
  MatrixStack,       // G_MTX_PROJECTION or G_MTX_MODELVIEW
  MoveMemIndex,      // a name of GBI_MOVEMEM_INDEXES, or a number
  MoveWordIndex,     // a name of GBI_MOVEWORD_INDEXES, or a number
  GeometryMode,      // geometry-mode bits by name and a number, joined with '|'
  ListKind,          // G_DL_PUSH (a call) or G_DL_NOPUSH (a branch)
  Number,            // from low to high; written in decimal, or in hexadecimal of hexDigits
  OptionalNumber,    // the same, last on the line and left out when 0
  Pixels,            // a 10.2 screen coordinate, in pixels
  RecordAddress,     // w1, a number or a label: the record the command reads
  ListAddress,       // w1: the display list that G_DL runs
  Word,              // w1: any 32-bit value, a number or a label
};

struct Operand {
  OperandKind kind;
  std::string_view what;  // as the parser's messages name it
  int64_t low = 0, high = 0;  // the values it takes (of a list kind: G_DL_PUSH and G_DL_NOPUSH)
  int hexDigits = 0;
};

inline constexpr size_t MaxOperands = 4;

struct CommandForm {
  uint32_t opcode;
  // A row that the first operand's value selects among the rows of its
  // command (G_MOVEWORD's index); -1 for the row of every other value.
  int64_t selector;
  std::span<const Operand> operands;
  GbiCommand (*encode)(const int64_t* values);
  void (*decode)(uint32_t w0, uint32_t w1, int64_t* values);
};

std::span<const CommandForm> CommandForms();

// The row of the command whose first operand has this value; null for a
// command without a row.
const CommandForm* FormOf(uint32_t opcode, uint32_t first);
