#include "capture/capture_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture/capture_format.h"
#include "dlist/emulated_memory.h"
#include "output/window_system.h"

namespace {
constexpr uint32_t CapturedWords = CapturedRdramSize / 4;
constexpr uint32_t NoWord = 0xFFFFFFFF;

struct CaptureWriter {
  FILE* file = nullptr;
  std::string path;        // the file this run writes (kept after RomClosed)
  std::string failedPath;  // a file that could not be written: not tried again
  std::string setting;     // the host's setting
  std::vector<uint8_t> pending;  // records since the last frame was written
  std::vector<uint32_t> shadow;  // RDRAM words as the file holds them
  std::vector<uint64_t> held;    // a bit per word: the file holds it
  std::vector<uint64_t> read;    // a bit per word: the current task read it
  uint32_t firstRead = NoWord;   // bounds of the set bits of read, in words
  uint32_t lastRead = 0;
  CommandTrace hostTrace = nullptr;
  void* hostContext = nullptr;
};
CaptureWriter Writer;

void MarkRead(uint32_t offset, uint32_t length) {
  const uint32_t first = offset >> 2, last = (offset + length - 1) >> 2;
  for (uint32_t word = first; word <= last; ++word) Writer.read[word >> 6] |= uint64_t{1} << (word & 63);
  if (first < Writer.firstRead) Writer.firstRead = first;
  if (last > Writer.lastRead) Writer.lastRead = last;
}

void PLUGIN_CALL CaptureCommand(void*, uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1) {
  MarkRead(address, 8);
  if (Writer.hostTrace) Writer.hostTrace(Writer.hostContext, depth, address, w0, w1);
}

uint8_t* AppendRecord(CaptureRecord type, uint32_t length) {
  const size_t at = Writer.pending.size();
  Writer.pending.resize(at + RecordHeaderSize + length);
  PutLittle32(&Writer.pending[at], type);
  PutLittle32(&Writer.pending[at + 4], length);
  return &Writer.pending[at + RecordHeaderSize];
}

void AppendValueRecord(CaptureRecord type, uint32_t value) { PutLittle32(AppendRecord(type, 4), value); }

void AppendMemory(uint32_t firstWord, uint32_t endWord) {
  uint8_t* out = AppendRecord(MemoryRecord, 4 + 4 * (endWord - firstWord));
  PutLittle32(out, firstWord * 4);
  for (uint32_t word = firstWord; word < endWord; ++word) PutBig32(out + 4 + 4 * (word - firstWord), Writer.shadow[word]);
}

void AppendCarriedState() {
  uint8_t* out = AppendRecord(CarriedStateRecord, CarriedStateLayout::Size);
  PutLittle32(out + CarriedStateLayout::Flags, State.ViWidthReported ? CarriedViWidthReported : 0);
  PutLittle32(out + CarriedStateLayout::ViWidth, State.ViWidth);
  for (int i = 0; i < 16; ++i) PutLittle32(out + CarriedStateLayout::Segments + 4 * i, State.SegmentTable[i]);
  PutLittle32(out + CarriedStateLayout::GeometryMode, State.GeometryMode);
  PutLittle32(out + CarriedStateLayout::LightCount, State.LightCount);
  PutLittle32(out + CarriedStateLayout::FillColor, State.FillColor);
  const uint32_t* lights = &State.LightTable[0][0];
  for (int i = 0; i < 24; ++i) PutBig32(out + CarriedStateLayout::Lights + 4 * i, lights[i]);
  for (int i = 0; i < 128; ++i) {
    uint32_t word;
    std::memcpy(&word, &State.VertexBuffer[0][0] + 4 * i, sizeof word);
    PutBig32(out + CarriedStateLayout::Vertices + 4 * i, word);
  }
}

void InstallObservers() {
  Writer.hostTrace = State.Trace;
  Writer.hostContext = State.TraceContext;
  State.Trace = CaptureCommand;
  State.TraceContext = nullptr;
  State.RecordRead = MarkRead;
}

// Closes the file and gives back everything the capture holds; the host's
// trace is its own again.
void StopCapture() {
  if (State.Trace == CaptureCommand) {
    State.Trace = Writer.hostTrace;
    State.TraceContext = Writer.hostContext;
  }
  State.RecordRead = nullptr;
  Writer.hostTrace = nullptr;
  Writer.hostContext = nullptr;
  Writer.pending = {};
  Writer.shadow = {};
  Writer.held = {};
  Writer.read = {};
  Writer.firstRead = NoWord;
  Writer.lastRead = 0;
}

// One message, and the game goes on uncaptured.
void FailCapture(int error) {
  const std::string text = "Cannot write the capture file " + Writer.path + ": " + std::strerror(error) +
                           ". The game goes on without a capture.";
  if (Writer.file) std::fclose(Writer.file);
  Writer.file = nullptr;
  Writer.failedPath = Writer.path;
  Writer.path.clear();
  StopCapture();
  ShowMessageBox(State.HostInfo.hWnd, text.c_str(), PluginName, MessageBoxIconError);
}

// Writes out the records so far; false after a failure.
bool WritePending() {
  errno = 0;
  const size_t size = Writer.pending.size();
  if (std::fwrite(Writer.pending.data(), 1, size, Writer.file) != size || std::fflush(Writer.file) != 0) {
    FailCapture(errno ? errno : EIO);
    return false;
  }
  Writer.pending.clear();
  return true;
}

std::string AskedPath() {
  const char* variable = std::getenv("VEXTO_CAPTURE");
  return variable && *variable ? variable : Writer.setting;
}

// A new file starts with the header and the state carried into this RomOpen;
// the same file asked for again in this run is continued.
bool StartCapture(const std::string& path) {
  const bool continuing = path == Writer.path;
  Writer.path = path;
  errno = 0;
  Writer.file = std::fopen(path.c_str(), continuing ? "ab" : "wb");
  if (!Writer.file) {
    FailCapture(errno ? errno : EIO);
    return false;
  }
  Writer.shadow.assign(CapturedWords, 0);
  Writer.held.assign(CapturedWords / 64, 0);
  Writer.read.assign(CapturedWords / 64, 0);
  Writer.pending.reserve(1 << 16);
  if (!continuing) {
    Writer.pending.assign(CaptureMagic, CaptureMagic + sizeof CaptureMagic);
    Writer.pending.resize(CaptureHeaderSize);
    PutLittle32(&Writer.pending[sizeof CaptureMagic], CaptureVersion);
    AppendCarriedState();
  }
  InstallObservers();
  return true;
}
}  // namespace

void CaptureRomOpen() {
  if (!Writer.file) {
    const std::string path = AskedPath();
    if (path.empty() || path == Writer.failedPath || !StartCapture(path)) return;
  }
  AppendRecord(RomOpenRecord, 0);
  WritePending();
}

void CaptureViWidth(uint32_t width) {
  if (Writer.file) AppendValueRecord(ViWidthRecord, width);
}

// Each word the task read is stored when the file does not hold it, or holds
// another value there; runs of such words become one record each.
void CaptureTask(uint32_t start) {
  if (!Writer.file) return;
  const uint8_t* rdram = State.HostInfo.RDRAM;
  uint32_t runStart = NoWord;
  for (uint32_t slot = Writer.firstRead >> 6; Writer.firstRead != NoWord && slot <= Writer.lastRead >> 6; ++slot) {
    const uint64_t bits = Writer.read[slot];
    if (bits == 0 && runStart == NoWord) continue;
    Writer.read[slot] = 0;
    for (uint32_t bit = 0; bit < 64; ++bit) {
      const uint32_t word = slot * 64 + bit;
      bool store = false;
      if (bits >> bit & 1) {
        uint32_t value;
        std::memcpy(&value, rdram + 4 * word, sizeof value);
        uint64_t& held = Writer.held[slot];
        store = !(held >> bit & 1) || Writer.shadow[word] != value;
        Writer.shadow[word] = value;
        held |= uint64_t{1} << bit;
      }
      if (store && runStart == NoWord) runStart = word;
      if (!store && runStart != NoWord) {
        AppendMemory(runStart, word);
        runStart = NoWord;
      }
    }
  }
  if (runStart != NoWord) AppendMemory(runStart, (Writer.lastRead | 63) + 1);
  Writer.firstRead = NoWord;
  Writer.lastRead = 0;
  AppendValueRecord(ProcessDListRecord, start);
}

void CaptureUpdateScreen() {
  if (!Writer.file) return;
  AppendRecord(UpdateScreenRecord, 0);
  WritePending();
}

void CaptureRomClosed() {
  if (!Writer.file) return;
  AppendRecord(RomClosedRecord, 0);
  if (!WritePending()) return;
  FILE* file = Writer.file;
  Writer.file = nullptr;
  StopCapture();
  errno = 0;
  if (std::fclose(file) != 0) FailCapture(errno ? errno : EIO);
}

void SetHostCommandTrace(CommandTrace trace, void* context) {
  if (Writer.file) {
    Writer.hostTrace = trace;
    Writer.hostContext = context;
  } else {
    State.Trace = trace;
    State.TraceContext = context;
  }
}

void SetCaptureFileSetting(const char* path) { Writer.setting = path ? path : ""; }
