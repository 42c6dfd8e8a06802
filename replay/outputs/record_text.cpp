/*
 * Decodes the RDRAM record that a command's second word points at, without running the command.
 * RecordLines takes the record's kind and length from the first word, resolves the address and
 * checks the whole record against the size of RDRAM. The branches after that check read fields
 * through Byte and Half, which do no range check of their own.
 */
#include "replay/outputs/record_text.h"

#include <cstdio>

#include "dlist/gbi.h"
#include "host/swapped_memory.h"

namespace {
// RDRAM is held word-swapped: a record's byte i is its word's byte i % 4.
uint8_t Byte(const std::vector<uint8_t>& rdram, uint32_t address) {
  // Address 0x1001 loads the word at 0x1000 and shifts it by 24 - 8 = 16, which gives the second
  // byte from the top.
  return static_cast<uint8_t>(LoadEmulatedWord(rdram.data(), address & ~3u) >> (24 - 8 * (address & 3)));
}
uint16_t Half(const std::vector<uint8_t>& rdram, uint32_t address) {
  return static_cast<uint16_t>(Byte(rdram, address) << 8 | Byte(rdram, address + 1));
}

// Text past 159 characters is cut. The values reach snprintf as they are passed, so their types
// must match the format.
std::string Line(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}
}  // namespace

std::vector<std::string> RecordLines(uint32_t w0, uint32_t w1, const uint32_t segments[GBI_SEGMENTS],
                                     const std::vector<uint8_t>& rdram, bool lit) {
  const int record = gbi_record_of(gbi_opcode(w0));
  const uint32_t length = gbi_record_bytes(w0);
  if (!length) return {};
  const uint32_t address = gbi_resolve_segmented(segments, w1);
  // Added in 64 bits, so an address near 0xFFFFFFFF cannot wrap round and pass the test. A record
  // that ends exactly where RDRAM ends is still read.
  if (uint64_t{address} + length > rdram.size()) return {Line("record at 0x%08X, outside RDRAM: skipped", address)};

  std::vector<std::string> lines;
  if (record == GBI_VTX_RECORD) {
    // Vertices are numbered by the slot they load into: a command that starts at slot 4 lists
    // vertex 4 first.
    const uint32_t first = gbi_vtx_first(w0);
    for (uint32_t i = 0; i < length / GBI_VTX_BYTES; ++i) {
      const uint32_t at = address + GBI_VTX_BYTES * i;
      const uint32_t channels = at + GBI_VTX_COLOR_OR_NORMAL;
      const std::string last =
          lit ? Line("normal %d %d %d, alpha %u", static_cast<int8_t>(Byte(rdram, channels)),
                     static_cast<int8_t>(Byte(rdram, channels + 1)), static_cast<int8_t>(Byte(rdram, channels + 2)),
                     Byte(rdram, at + GBI_VTX_ALPHA))
              : Line("colour %u %u %u %u", Byte(rdram, channels), Byte(rdram, channels + 1), Byte(rdram, channels + 2),
                     Byte(rdram, at + GBI_VTX_ALPHA));
      lines.push_back(Line("vertex %2u: x %d y %d z %d, s %d t %d, flag 0x%04X, ", first + i,
                           static_cast<int16_t>(Half(rdram, at + GBI_VTX_X)), static_cast<int16_t>(Half(rdram, at + GBI_VTX_Y)),
                           static_cast<int16_t>(Half(rdram, at + GBI_VTX_Z)), Half(rdram, at + GBI_VTX_FLAG),
                           static_cast<int16_t>(Half(rdram, at + GBI_VTX_S)), static_cast<int16_t>(Half(rdram, at + GBI_VTX_T))) +
                      last);
    }
  } else if (record == GBI_MTX_RECORD) {
    // 16.16 fixed point: the integer halves, then the fractions; row i holds
    // elements 4i to 4i + 3.
    for (uint32_t row = 0; row < 4; ++row) {
      double values[4];
      for (uint32_t column = 0; column < 4; ++column) {
        const uint32_t k = 4 * row + column;
        // A signed integer half plus an unsigned fraction: 0xFFFF and 0x8000 give -1 + 0.5 = -0.5.
        values[column] = static_cast<int16_t>(Half(rdram, address + GBI_MTX_WHOLE + 2 * k)) +
                         Half(rdram, address + GBI_MTX_FRACTIONS + 2 * k) / 65536.0;
      }
      lines.push_back(Line("%12.5f %12.5f %12.5f %12.5f", values[0], values[1], values[2], values[3]));
    }
  } else if (length == GBI_VP_BYTES) {
    // The fields are signed; a scale of 640 prints as 160 through quarter.
    auto value = [&](uint32_t offset) { return static_cast<int16_t>(Half(rdram, address + offset)); };
    auto quarter = [&](uint32_t offset) { return value(offset) / 4.0; };
    // z is no quarter-pixel value, and the plugin never reads it.
    lines.push_back(Line("viewport: scale %g %g, translation %g %g, z %d and %d as the record holds them (not read)",
                         quarter(GBI_VP_SCALE), quarter(GBI_VP_SCALE + 2), quarter(GBI_VP_TRANSLATE),
                         quarter(GBI_VP_TRANSLATE + 2), value(GBI_VP_SCALE + 4), value(GBI_VP_TRANSLATE + 4)));
  } else {
    // What is no vertex, matrix or viewport record is shown as a light. Colour bytes are unsigned,
    // direction bytes signed: 0x81 prints as 129 in a colour and as -127 in a direction.
    const uint32_t colour = address + GBI_LIGHT_COLOR, direction = address + GBI_LIGHT_DIRECTION;
    lines.push_back(Line("light: colour %u %u %u, direction %d %d %d", Byte(rdram, colour), Byte(rdram, colour + 1),
                         Byte(rdram, colour + 2), static_cast<int8_t>(Byte(rdram, direction)),
                         static_cast<int8_t>(Byte(rdram, direction + 1)), static_cast<int8_t>(Byte(rdram, direction + 2))));
  }
  return lines;
}
