// Reading capture files (CAPTURE_FORMAT.md) as a stream, one record at a
// time: every record is checked before it is used, and nothing holds more
// than the record at hand. A damaged file keeps the whole frames before the
// damage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_format.h"

struct CaptureEvent {
  CaptureRecord type;
  uint32_t value;          // ViWidthChanged: the width; ProcessDList: data_ptr; memory: the RDRAM offset
  uint64_t offset;         // where the record starts in the file
  uint64_t size;           // the whole record's bytes, its header included
  uint32_t length;         // memory: bytes of words
  const uint8_t* payload;  // memory, read with its words: the words; game: the record (GameRecordLayout);
                           // valid until the next record
};

// A game record, read.
struct CapturedGameInfo {
  uint32_t rdramSize;
  uint32_t windowWidth, windowHeight;
  uint32_t pictureX, pictureY, pictureWidth, pictureHeight;
  uint32_t crc1, crc2;
  std::string name, writer, host;  // up to their first NUL; the name's trailing spaces go
};
CapturedGameInfo ReadGameRecord(const uint8_t* payload);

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

// Where the bytes come from: an open file, or bytes in memory.
struct CaptureSource {
  int file = -1;
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  CaptureSource() = default;
  CaptureSource(const CaptureSource&) = delete;
  CaptureSource& operator=(const CaptureSource&) = delete;
  ~CaptureSource();
};

struct Capture {
  std::string name;  // the file name without its extension
  std::string file;  // as damage messages name it
  std::shared_ptr<const CaptureSource> source;
  uint32_t version = 0;
  CarriedState carried{};
  size_t frames = 0;      // UpdateScreen records before end
  size_t tasksAfterLastFrame = 0;  // ProcessDList records after the last of them, before end
  uint64_t records = 0;   // where the records after the carried state begin
  uint64_t end = 0;       // the end of the file, or of the last whole frame before damage
  std::string damage;     // what is wrong and where; empty for a whole file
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
// False, with error set, only when the file cannot be read at all; it stays
// open for the replay, which reads it a second time.
bool LoadCapture(const std::string& path, Capture* capture, std::string* error);
// Each record after the carried state, up to capture.end, in order; memory
// records with their words when withWords. Stops when visit returns false.
// False, with error set, when the file cannot be read again as it was.
bool VisitCaptureEvents(const Capture& capture, bool withWords, const std::function<bool(const CaptureEvent&)>& visit,
                        std::string* error);
// Bytes of the file as they stand; false when they cannot be read.
bool ReadCaptureBytes(const Capture& capture, uint64_t offset, size_t length, uint8_t* out);
// Every event, without words: for small captures.
std::vector<CaptureEvent> CaptureEvents(const Capture& capture);
// Writes a memory event's words into word-swapped RDRAM of CapturedRdramSize.
void ApplyMemory(const CaptureEvent& event, uint8_t* rdram);
