/*
 * Loads a capture into memory and turns its records into a list of events. LoadCapture reads the
 * file and hands the bytes to ParseCapture, which checks the magic and version, then passes each
 * record through CheckRecord before reading its payload. Memory events keep only positions in the
 * stored bytes, and ApplyMemory later copies their words into RDRAM. Damage does not stop a load:
 * it is described in the capture, and the events are cut back to the last whole frame.
 */
#include "replay/inputs/capture_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/swapped_memory.h"
#include "replay/inputs/input_file.h"

namespace {
// The default takes every type not listed, so the type must already have passed the range check in
// CheckRecord.
const char* RecordName(uint32_t type) {
  switch (type) {
    case CarriedStateRecord:
      return "carried-state";
    case RomOpenRecord:
      return "RomOpen";
    case ViWidthRecord:
      return "ViWidthChanged";
    case MemoryRecord:
      return "memory";
    case ProcessDListRecord:
      return "ProcessDList";
    case UpdateScreenRecord:
      return "UpdateScreen";
    default:
      return "RomClosed";
  }
}

// The payload length each record type has; memory records vary.
uint32_t FixedLength(uint32_t type) {
  switch (type) {
    case CarriedStateRecord:
      return CarriedStateLayout::Size;
    case ViWidthRecord:
    case ProcessDListRecord:
      return 4;
    // Records without a payload end up here. So would a memory record, which is why CheckRecord
    // tests for that type first.
    default:
      return 0;
  }
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string Bytes(size_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// The caller must have checked that the full payload is there. The scalar fields and segments are
// little-endian, while lights and vertices are words of emulated memory and are read as
// big-endian.
CarriedState ReadCarriedState(const uint8_t* in) {
  CarriedState state{};
  state.widthReported = GetLittle32(in + CarriedStateLayout::Flags) & CarriedViWidthReported;
  state.viWidth = GetLittle32(in + CarriedStateLayout::ViWidth);
  for (int i = 0; i < 16; ++i) state.segments[i] = GetLittle32(in + CarriedStateLayout::Segments + 4 * i);
  state.geometryMode = GetLittle32(in + CarriedStateLayout::GeometryMode);
  state.lightCount = GetLittle32(in + CarriedStateLayout::LightCount);
  state.fillColor = GetLittle32(in + CarriedStateLayout::FillColor);
  for (int i = 0; i < 24; ++i) state.lights[i] = GetBig32(in + CarriedStateLayout::Lights + 4 * i);
  for (int i = 0; i < 128; ++i) state.vertices[i] = GetBig32(in + CarriedStateLayout::Vertices + 4 * i);
  return state;
}

// The problem with the record at offset, or empty when it is sound.
std::string CheckRecord(const std::vector<uint8_t>& bytes, size_t offset, size_t index, size_t* problemAt) {
  // The offset must not be past the end, or this subtraction wraps. At the very end it gives 0,
  // which is reported as a missing header.
  const size_t left = bytes.size() - offset;
  *problemAt = offset;
  // Must come before the type and length are read, since those lie in the 8 header bytes.
  if (left < RecordHeaderSize) return "expected a record header (8 bytes), found " + Bytes(left);
  const uint32_t type = GetLittle32(&bytes[offset]);
  const uint32_t length = GetLittle32(&bytes[offset + 4]);
  if (type == 0 || type > LastCaptureRecord) {
    return "expected a record type from 1 to " + std::to_string(LastCaptureRecord) + ", found " + std::to_string(type);
  }
  if (index == 0 && type != CarriedStateRecord) {
    return std::string("expected the carried-state record first, found a ") + RecordName(type) + " record";
  }
  if (index == 1 && type != RomOpenRecord) {
    return std::string("expected a RomOpen record after the carried state, found a ") + RecordName(type) + " record";
  }
  if (index > 0 && type == CarriedStateRecord) return "expected one carried-state record, found a second";
  *problemAt = offset + 4;
  if (type == MemoryRecord) {
    // The payload is a 4-byte address and at least one word, so later code can subtract 4 from the
    // length without wrapping.
    if (length < 8 || length % 4 != 0) {
      return "expected a memory record's length to be 8 or more and a multiple of 4, found " + std::to_string(length);
    }
  } else if (length != FixedLength(type)) {
    return "expected a length of " + std::to_string(FixedLength(type)) + " for a " + RecordName(type) +
           " record, found " + std::to_string(length);
  }
  *problemAt = offset + RecordHeaderSize;
  // Comparing what is left, instead of adding the length to the offset, avoids overflow with a
  // huge length. The address below may be read only after this.
  if (left - RecordHeaderSize < length) {
    return "expected the record's " + Bytes(length) + ", found " + Bytes(left - RecordHeaderSize);
  }
  if (type == MemoryRecord) {
    const uint32_t address = GetLittle32(&bytes[offset + RecordHeaderSize]);
    // The sum is made in 64 bits: address 0xFFFFFFFC with one word ends at 0x100000000 and is
    // refused, where 32 bits would wrap to 0 and pass.
    const uint64_t end = uint64_t{address} + (length - 4);
    if (address % 4 != 0 || end > CapturedRdramSize) {
      return "expected a word-aligned region inside the 8 MiB of RDRAM, found " + Hex(address) + " to " + Hex(end);
    }
  }
  return {};
}
}  // namespace

bool StartsLikeCapture(const std::vector<uint8_t>& head) {
  // Compares only as many bytes as both sides have, so a short head can still match. An empty head
  // does not.
  const size_t n = std::min(head.size(), sizeof CaptureMagic);
  return n > 0 && std::memcmp(head.data(), CaptureMagic, n) == 0;
}

bool IsCapture(const std::string& path, const std::vector<uint8_t>& head) {
  // "VXCAP" alone already tells a capture cut short from a scene's text.
  return std::filesystem::path(path).extension() == ".vxcap" || (head.size() >= 5 && StartsLikeCapture(head));
}

bool IsCaptureFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<uint8_t> head(sizeof CaptureMagic);
  file.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  // A short file leaves fewer bytes than asked for, and one that cannot be opened leaves none;
  // then the extension alone decides.
  head.resize(static_cast<size_t>(file.gcount()));
  return IsCapture(path, head);
}

void ParseCapture(std::vector<uint8_t> bytes, const std::string& file, Capture* capture) {
  // Everything except the name is reset, so a Capture can be parsed into again. The reference
  // below is to the stored copy, as the parameter has been moved from.
  capture->bytes = std::move(bytes);
  capture->events.clear();
  capture->frames = 0;
  capture->damage.clear();
  capture->carried = {};
  const std::vector<uint8_t>& in = capture->bytes;
  // Records the damage and ends the parse. With twelve events and the last UpdateScreen at index
  // 9, ten are kept; with no UpdateScreen, none are. The frame count needs no change, as no
  // UpdateScreen is removed.
  auto fail = [&](size_t at, const std::string& what) {
    capture->damage = file + ": byte " + std::to_string(at) + ": " + what;
    // No frame from the damaged part: what follows the last whole frame goes.
    size_t keep = capture->events.size();
    while (keep > 0 && capture->events[keep - 1].type != UpdateScreenRecord) --keep;
    capture->events.resize(keep);
  };
  if (in.size() < sizeof CaptureMagic || std::memcmp(in.data(), CaptureMagic, sizeof CaptureMagic) != 0) {
    return fail(0, "expected a capture, which starts with the 8 bytes 56 58 43 41 50 0D 0A 1A (\"VXCAP\"), found " +
                       (in.size() < sizeof CaptureMagic && StartsLikeCapture(in) ? "only " + Bytes(in.size())
                                                                                 : std::string("other bytes")));
  }
  // The magic check has already proved at least 8 bytes, so the subtraction in the message cannot
  // wrap.
  if (in.size() < CaptureHeaderSize)
    return fail(8, "expected the format version (4 bytes), found " + Bytes(in.size() - 8));
  if (const uint32_t version = GetLittle32(&in[8]); version != CaptureVersion) {
    return fail(8, "expected format version " + std::to_string(CaptureVersion) + ", found " + std::to_string(version));
  }
  size_t offset = CaptureHeaderSize;
  // The test on index forces two rounds even at the end of the data, so a file that stops before
  // its RomOpen record is reported as damaged instead of passing as empty.
  for (size_t index = 0; offset < in.size() || index < 2; ++index) {
    size_t problemAt = offset;
    if (const std::string problem = CheckRecord(in, offset, index, &problemAt); !problem.empty()) {
      return fail(problemAt, problem);
    }
    const uint32_t type = GetLittle32(&in[offset]);
    const uint32_t length = GetLittle32(&in[offset + 4]);
    const size_t payload = offset + RecordHeaderSize;
    if (type == CarriedStateRecord) {
      capture->carried = ReadCarriedState(&in[payload]);
    } else {
      CaptureEvent event{static_cast<CaptureRecord>(type), 0, 0, 0};
      // The first payload word is the width, the task's address or the RDRAM offset, depending on
      // the type. Records without a payload keep 0.
      if (length >= 4) event.value = GetLittle32(&in[payload]);
      if (type == MemoryRecord) {
        // A position is stored, not a pointer, so the event stays usable when the Capture is
        // copied or moved. The address word is left out of both position and length.
        event.data = payload + 4;
        event.length = length - 4;
      }
      capture->events.push_back(event);
      if (type == UpdateScreenRecord) ++capture->frames;
    }
    // CheckRecord has shown that the payload fits, so this cannot pass the end, and the header
    // alone moves it forward each round.
    offset = payload + length;
  }
}

bool LoadCapture(const std::string& path, Capture* capture, std::string* error) {
  std::string contents;
  // On failure the capture is left as it was.
  if (!ReadInputFile(path, MaxCaptureFileSize, "a capture of at most 4 GiB", &contents, error)) return false;
  capture->name = std::filesystem::path(path).stem().string();
  ParseCapture({contents.begin(), contents.end()}, path, capture);
  // True is returned for a damaged file too, so callers must look at capture->damage to tell
  // whether it was read to its end.
  return true;
}

// Meant for events from ParseCapture, whose check has already shown that the region is
// word-aligned and inside CapturedRdramSize; no bounds are tested here. Words are stored
// big-endian in the file, and StoreEmulatedWord puts each one into the host's layout. The event
// must belong to this same capture, because its data is a position in these bytes.
void ApplyMemory(const Capture& capture, const CaptureEvent& event, uint8_t* rdram) {
  const uint8_t* words = &capture.bytes[event.data];
  for (uint32_t i = 0; i < event.length; i += 4) StoreEmulatedWord(rdram, event.value + i, GetBig32(words + i));
}
