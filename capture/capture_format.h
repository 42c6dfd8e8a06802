// The capture file: what a live run asked of the plugin, and every byte of
// emulated memory it read, so that the run can be replayed elsewhere.
// replay/CAPTURE_FORMAT.md describes the layout; the writer (capture/) and the
// reader (replay/) share these constants.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dlist/gbi.h"

inline constexpr char CaptureMagic[8] = {'V', 'X', 'C', 'A', 'P', '\r', '\n', '\x1A'};
inline constexpr uint32_t CaptureVersion = 2;
// Version 1 has no game records; it still reads.
inline constexpr uint32_t FirstCaptureVersion = 1;
inline constexpr size_t CaptureHeaderSize = sizeof CaptureMagic + 4;
// Every record: its type and the length of its payload, both 32-bit
// little-endian, then the payload.
inline constexpr size_t RecordHeaderSize = 8;

enum CaptureRecord : uint32_t {
  CarriedStateRecord = 1,  // the plugin's state from before the capture
  RomOpenRecord = 2,
  ViWidthRecord = 3,       // the width read from the VI width register
  MemoryRecord = 4,        // RDRAM bytes: offset, then whole words
  ProcessDListRecord = 5,  // the task's data_ptr; the memory it read precedes it
  UpdateScreenRecord = 6,  // ends a frame
  RomClosedRecord = 7,
  GameRecord = 8,  // where the game ran and who wrote the file; before each RomOpen
};
inline constexpr uint32_t LastCaptureRecord = GameRecord;
inline constexpr uint32_t LastRecordOfVersion1 = RomClosedRecord;

// The carried state: integers little-endian, then the light and vertex
// records as the words of emulated memory they were copied from.
struct CarriedStateLayout {
  static constexpr size_t SegmentWords = GBI_SEGMENTS;
  static constexpr size_t LightWords = GBI_LIGHTS * GBI_LIGHT_BYTES / 4;       // 3 a light
  static constexpr size_t VertexWords = GBI_VERTEX_SLOTS * GBI_VTX_BYTES / 4;  // 4 a vertex
  static constexpr size_t Flags = 0;  // bit 0: a VI width had been reported
  static constexpr size_t ViWidth = 4;
  static constexpr size_t Segments = 8;
  static constexpr size_t GeometryMode = Segments + 4 * SegmentWords;
  static constexpr size_t LightCount = GeometryMode + 4;
  static constexpr size_t FillColor = LightCount + 4;
  static constexpr size_t Lights = FillColor + 4;
  static constexpr size_t Vertices = Lights + 4 * LightWords;
  static constexpr size_t Size = Vertices + 4 * VertexWords;
};
static_assert(CarriedStateLayout::Size == 692, "the carried state's layout is the capture format's");
inline constexpr uint32_t CarriedViWidthReported = 1;

// The game record: integers little-endian, texts as bytes padded with NULs,
// the ROM header's fields as the console holds them.
struct GameRecordLayout {
  static constexpr size_t RdramSize = 0;     // bytes of RDRAM the plugin read inside
  static constexpr size_t WindowWidth = 4;   // the window, in pixels
  static constexpr size_t WindowHeight = 8;
  static constexpr size_t PictureX = 12;     // the picture in it, y from the bottom
  static constexpr size_t PictureY = 16;
  static constexpr size_t PictureWidth = 20;
  static constexpr size_t PictureHeight = 24;
  static constexpr size_t Crc1 = 28;         // ROM header bytes 0x10-0x17, big-endian
  static constexpr size_t Crc2 = 32;
  static constexpr size_t GameName = 36;     // ROM header bytes 0x20-0x33
  static constexpr size_t Writer = 56;       // the plugin and its version
  static constexpr size_t Host = 88;         // the program that ran the plugin
  static constexpr size_t Size = 120;
};
inline constexpr size_t GameNameLength = 20;
inline constexpr size_t GameTextLength = 32;  // writer and host

// The largest window a replay draws a game record's picture in: no side
// over 8,192 pixels and no more pixels than 3840 x 2160, so that a frame
// stays within 32 MiB whatever a record asks for.
inline constexpr uint32_t LargestWindowSide = 8192;
inline constexpr uint32_t LargestWindowWidth = 3840, LargestWindowHeight = 2160;  // as many pixels as these
inline constexpr uint64_t LargestWindowPixels = uint64_t{LargestWindowWidth} * LargestWindowHeight;
inline constexpr bool FitsAReplayWindow(uint32_t width, uint32_t height) {
  return width >= 1 && height >= 1 && width <= LargestWindowSide && height <= LargestWindowSide &&
         uint64_t{width} * height <= LargestWindowPixels;
}

inline void PutLittle32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}
inline uint32_t GetLittle32(const uint8_t* in) {
  return uint32_t{in[0]} | uint32_t{in[1]} << 8 | uint32_t{in[2]} << 16 | uint32_t{in[3]} << 24;
}
// A word of emulated memory, in the console's byte order.
inline void PutBig32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}
inline uint32_t GetBig32(const uint8_t* in) {
  return uint32_t{in[0]} << 24 | uint32_t{in[1]} << 16 | uint32_t{in[2]} << 8 | uint32_t{in[3]};
}
