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
  uint32_t segments[CarriedStateLayout::SegmentWords];
  uint32_t geometryMode;
  uint32_t lightCount;
  uint32_t fillColor;
  uint32_t lights[CarriedStateLayout::LightWords];  // words of emulated memory
  uint32_t vertices[CarriedStateLayout::VertexWords];
  bool operator==(const CarriedState&) const = default;
};

// The window a replay draws into; 0 x 0 for the one each game was captured
// in (640 x 480 in captures of version 1), with the picture placed as it was.
// Either way it is one that FitsAReplayWindow (capture_format.h).
struct WindowSize {
  uint32_t width = 0, height = 0;
};

// Where the bytes come from: an open file, bytes in memory, or a pipe,
// copied record by record as it is checked into a file of its own that has
// no name (so nothing is left behind), which the replay then reads.
// A pipe is copied aside to 4 GiB at most; a larger capture belongs in a file.
inline constexpr uint64_t LargestPipedCapture = uint64_t{1} << 32;

struct CaptureSource {
  int file = -1;
  int stream = -1;  // the pipe, until its end or the first fault
  std::vector<uint8_t> bytes;
  uint64_t size = 0;  // for a pipe: the bytes copied so far
  std::string lost;   // why a pipe's copy could not be written
  uint64_t largestPiped = LargestPipedCapture;  // a pipe is read to this many bytes at most
  CaptureSource() = default;
  CaptureSource(const CaptureSource&) = delete;
  CaptureSource& operator=(const CaptureSource&) = delete;
  ~CaptureSource();
};

struct Capture {
  // Set before reading: the replay draws in a window of its own (--size), so
  // a game record's window and picture need not be one it can draw in.
  bool windowGiven = false;
  std::string name;  // the file name without its extension
  std::string file;  // as damage messages name it
  std::shared_ptr<CaptureSource> source;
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
// file's path and its first bytes.
bool IsCapture(const std::string& path, const std::vector<uint8_t>& head);
// Checks every record; file names the file in the damage message.
void ParseCapture(std::vector<uint8_t> bytes, const std::string& file, Capture* capture);
// False, with error set, only when the file cannot be read at all; it stays
// open for the replay, which reads it a second time.
bool LoadCapture(const std::string& path, Capture* capture, std::string* error);
// The same from a descriptor it takes over, whose first bytes, head, have
// been read already: a file is read at offsets, anything else (a pipe) as a
// stream, each record copied aside once it is checked.
bool LoadCaptureFrom(int descriptor, const std::vector<uint8_t>& head, const std::string& file, Capture* capture,
                     std::string* error, uint64_t largestPiped = LargestPipedCapture);
// Each record after the carried state, up to capture.end, in order; memory
// records with their words when withWords. Stops when visit returns false.
// False, with error set, when the file cannot be read again as it was.
bool VisitCaptureEvents(const Capture& capture, bool withWords, const std::function<bool(const CaptureEvent&)>& visit,
                        std::string* error);
// Bytes of the file as they stand; false when they cannot be read.
bool ReadCaptureBytes(const Capture& capture, uint64_t offset, size_t length, uint8_t* out);
// Every event, without words: for small captures.
std::vector<CaptureEvent> CaptureEvents(const Capture& capture);
// Writes a memory event's words into word-swapped RDRAM of GBI_LARGEST_RDRAM.
void ApplyMemory(const CaptureEvent& event, uint8_t* rdram);
