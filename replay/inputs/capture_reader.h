// Reading capture files (CAPTURE_FORMAT.md): every record is checked before
// it is used; a damaged file keeps the whole frames before the damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/capture_format.h"

struct CaptureEvent {
  CaptureRecord type;
  uint32_t value;   // ViWidthChanged: the width; ProcessDList: data_ptr; memory: the RDRAM offset
  size_t data;      // memory: where its words start in the file
  uint32_t length;  // memory: bytes
};

// The state the plugin carried into the capture's first RomOpen.
struct CarriedState {
  bool widthReported;
  uint32_t viWidth;
  uint32_t segments[16];
  uint32_t geometryMode;
  uint32_t lightCount;
  uint32_t fillColor;
  uint32_t lights[24];     // words of emulated memory, 3 a light
  uint32_t vertices[128];  // 4 a vertex
  bool operator==(const CarriedState&) const = default;
};

struct Capture {
  std::string name;  // the file name without its extension
  std::vector<uint8_t> bytes;
  CarriedState carried{};
  // Up to the end of the file, or up to the last whole frame before damage.
  std::vector<CaptureEvent> events;
  size_t frames = 0;   // UpdateScreen events among them
  std::string damage;  // what is wrong and where; empty for a whole file
};

// True when the bytes begin as a capture does (or could, when cut short).
bool StartsLikeCapture(const std::vector<uint8_t>& head);
// A capture is known by its magic, or by the extension .vxcap: from the
// file's path and its first bytes, or from the file itself.
bool IsCapture(const std::string& path, const std::vector<uint8_t>& head);
bool IsCaptureFile(const std::string& path);
inline constexpr size_t MaxCaptureFileSize = size_t{1} << 32;
// Checks every record; file names the file in the damage message.
void ParseCapture(std::vector<uint8_t> bytes, const std::string& file, Capture* capture);
// False, with error set, only when the file cannot be read at all.
bool LoadCapture(const std::string& path, Capture* capture, std::string* error);
// Writes a memory event's words into word-swapped RDRAM of CapturedRdramSize.
void ApplyMemory(const Capture& capture, const CaptureEvent& event, uint8_t* rdram);
