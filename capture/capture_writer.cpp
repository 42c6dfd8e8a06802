#include "capture/capture_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "capture/capture_format.h"
#include "dlist/emulated_memory.h"
#include "interface/window_system.h"

namespace {
constexpr uint32_t CapturedWords = GBI_LARGEST_RDRAM / 4;
constexpr uint32_t NoWord = 0xFFFFFFFF;

struct CaptureWriter {
  FILE* file = nullptr;
  std::string path;                 // the file this run writes (kept after RomClosed)
  std::string failedPath;           // a file that could not be written: not tried again
  std::string setting;              // the host's setting
  std::vector<uint8_t> pending;     // records since the last frame was written
  size_t pendingInRing = 0;         // how many of them the ring has taken
  std::vector<uint32_t> shadow;     // RDRAM words as the file holds them
  std::vector<uint64_t> held;       // a bit per word: the file holds it
  std::vector<uint64_t> read;       // a bit per word: the current task read it
  std::vector<uint64_t> readSlots;  // a bit per slot of 64 words: read has bits set there
  uint32_t commandsStart = 0;       // the span of commands not yet marked in read
  uint32_t commandsEnd = 0;
  CommandTrace hostTrace = nullptr;
  void* hostContext = nullptr;
};
CaptureWriter Writer;

// The last frames kept in memory, beside a file or without one, in two
// halves that take turns: each starts with what a capture needs to begin
// there (the header, the carried state, the game record, RomOpen and every
// word the file would hold by then), then its frames. Saving writes the older half and the newer
// one's frames: between frames and twice as many.
constexpr size_t RingHalfRecordBytes = 16u << 20;
struct CaptureRing {
  uint32_t frames = 0;  // asked for; 0: off
  bool on = false;
  std::vector<uint8_t> start[2];
  std::vector<uint8_t> records[2];
  int current = 0;
  uint32_t framesInCurrent = 0;
};
CaptureRing Ring;

bool Recording() { return Writer.file || Ring.on; }
// The program that runs the plugin: set at load, which may come before the
// writer above is constructed, so it is plain zero-initialised bytes.
char HostName[GameTextLength];

void MarkRead(uint32_t offset, uint32_t length) {
  const uint32_t first = offset >> 2, last = (offset + length - 1) >> 2;
  for (uint32_t slot = first >> 6; slot <= last >> 6; ++slot) {
    const uint32_t low = slot == first >> 6 ? first & 63 : 0;
    const uint32_t high = slot == last >> 6 ? last & 63 : 63;
    Writer.read[slot] |= (~uint64_t{0} >> (63 - high)) & (~uint64_t{0} << low);
    Writer.readSlots[slot >> 6] |= uint64_t{1} << (slot & 63);
  }
}

// Commands run one after another most of the time: they are gathered into a
// span of RDRAM that is marked only when the list goes elsewhere.
void MarkCommands() {
  if (Writer.commandsEnd != Writer.commandsStart)
    MarkRead(Writer.commandsStart, Writer.commandsEnd - Writer.commandsStart);
}

void PLUGIN_CALL CaptureCommand(void*, uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1) {
  if (address != Writer.commandsEnd) {
    MarkCommands();
    Writer.commandsStart = address;
  }
  Writer.commandsEnd = address + 8;
  if (Writer.hostTrace) Writer.hostTrace(Writer.hostContext, depth, address, w0, w1);
}

// Records go to the records pending, or to the start of a half of the ring.
using Records = std::vector<uint8_t>;

uint8_t* AppendRecord(Records& records, CaptureRecord type, uint32_t length) {
  const size_t at = records.size();
  records.resize(at + RecordHeaderSize + length);
  PutLittle32(&records[at], type);
  PutLittle32(&records[at + 4], length);
  return &records[at + RecordHeaderSize];
}

void AppendValueRecord(CaptureRecord type, uint32_t value) {
  PutLittle32(AppendRecord(Writer.pending, type, 4), value);
}

void AppendMemory(Records& records, uint32_t firstWord, uint32_t endWord) {
  uint8_t* out = AppendRecord(records, MemoryRecord, 4 + 4 * (endWord - firstWord));
  PutLittle32(out, firstWord * 4);
  for (uint32_t word = firstWord; word < endWord; ++word)
    PutBig32(out + 4 + 4 * (word - firstWord), Writer.shadow[word]);
}

void AppendCarriedState(Records& records) {
  uint8_t* out = AppendRecord(records, CarriedStateRecord, CarriedStateLayout::Size);
  PutLittle32(out + CarriedStateLayout::Flags, State.ViWidthReported ? CarriedViWidthReported : 0);
  PutLittle32(out + CarriedStateLayout::ViWidth, State.ViWidth);
  for (size_t i = 0; i < CarriedStateLayout::SegmentWords; ++i) {
    PutLittle32(out + CarriedStateLayout::Segments + 4 * i, State.SegmentTable[i]);
  }
  PutLittle32(out + CarriedStateLayout::GeometryMode, State.GeometryMode);
  PutLittle32(out + CarriedStateLayout::LightCount, State.LightCount);
  PutLittle32(out + CarriedStateLayout::FillColor, State.FillColor);
  const uint32_t* lights = &State.LightTable[0][0];
  for (size_t i = 0; i < CarriedStateLayout::LightWords; ++i) PutBig32(out + CarriedStateLayout::Lights + 4 * i, lights[i]);
  for (size_t i = 0; i < CarriedStateLayout::VertexWords; ++i) {
    uint32_t word;
    std::memcpy(&word, &State.VertexBuffer[0][0] + 4 * i, sizeof word);
    PutBig32(out + CarriedStateLayout::Vertices + 4 * i, word);
  }
}

// Text into a field of the game record, cut to its length, NUL-padded.
void PutText(uint8_t* out, const char* text, size_t length) {
  const size_t used = std::min(std::strlen(text), length);
  std::memcpy(out, text, used);
  std::memset(out + used, 0, length - used);
}

void AppendGameRecord(Records& records) {
  uint8_t* out = AppendRecord(records, GameRecord, GameRecordLayout::Size);
  PutLittle32(out + GameRecordLayout::RdramSize, State.RdramSize);
  PutLittle32(out + GameRecordLayout::WindowWidth, State.WindowWidth);
  PutLittle32(out + GameRecordLayout::WindowHeight, State.WindowHeight);
  PutLittle32(out + GameRecordLayout::PictureX, State.Picture.X);
  PutLittle32(out + GameRecordLayout::PictureY, State.Picture.Y);
  PutLittle32(out + GameRecordLayout::PictureWidth, State.Picture.Width);
  PutLittle32(out + GameRecordLayout::PictureHeight, State.Picture.Height);
  // The header is in the host's byte order, like RDRAM.
  uint8_t header[0x34] = {};
  if (const uint8_t* rom = State.HostInfo.HEADER) {
    for (uint32_t at = 0; at < sizeof header; at += 4) {
      uint32_t word;
      std::memcpy(&word, rom + at, sizeof word);
      PutBig32(header + at, word);
    }
  }
  std::memcpy(out + GameRecordLayout::Crc1, header + 0x10, 8);
  std::memcpy(out + GameRecordLayout::GameName, header + 0x20, GameNameLength);
  PutText(out + GameRecordLayout::Writer, PluginName, GameTextLength);
  std::memcpy(out + GameRecordLayout::Host, HostName, GameTextLength);
}

void InstallObservers() {
  Writer.hostTrace = State.Trace;
  Writer.hostContext = State.TraceContext;
  State.Trace = CaptureCommand;
  State.TraceContext = nullptr;
  State.RecordRead = MarkRead;
}

// Gives back everything the capture holds, once neither the file nor the
// ring records; the host's trace is its own again.
void StopCapture() {
  if (State.Trace == CaptureCommand) {
    State.Trace = Writer.hostTrace;
    State.TraceContext = Writer.hostContext;
  }
  State.RecordRead = nullptr;
  Writer.hostTrace = nullptr;
  Writer.hostContext = nullptr;
  Writer.pending = {};
  Writer.pendingInRing = 0;
  Writer.shadow = {};
  Writer.held = {};
  Writer.read = {};
  Writer.readSlots = {};
}

// One message, and the game goes on without its file (the frames kept for
// screenshots go on being kept).
void FailCapture(int error) {
  const std::string text = "Cannot write the capture file " + Writer.path + ": " + std::strerror(error) +
                           ". The game goes on without a capture.";
  if (Writer.file) std::fclose(Writer.file);
  Writer.file = nullptr;
  Writer.failedPath = Writer.path;
  Writer.path.clear();
  if (!Ring.on) StopCapture();
  ShowMessageBox(State.HostInfo.hWnd, text.c_str(), PluginName, MessageBoxIconError);
}

// The records pending that the ring has not taken yet join its current half;
// without a file they are done with.
void KeepInRing() {
  if (Ring.on) {
    Records& into = Ring.records[Ring.current];
    into.insert(into.end(), Writer.pending.begin() + static_cast<std::ptrdiff_t>(Writer.pendingInRing),
                Writer.pending.end());
  }
  Writer.pendingInRing = Writer.pending.size();
  if (!Writer.file) {
    Writer.pending.clear();
    Writer.pendingInRing = 0;
  }
}

// Writes out the records so far, to the file and to the ring; false when the
// file failed.
bool WritePending() {
  KeepInRing();
  if (!Writer.file) return true;
  errno = 0;
  const size_t size = Writer.pending.size();
  if (std::fwrite(Writer.pending.data(), 1, size, Writer.file) != size || std::fflush(Writer.file) != 0) {
    FailCapture(errno ? errno : EIO);
    return false;
  }
  Writer.pending.clear();
  Writer.pendingInRing = 0;
  return true;
}

std::string AskedPath() {
  const char* variable = std::getenv("VEXTO_CAPTURE");
  return variable && *variable ? variable : Writer.setting;
}

void StartShadow() {
  Writer.shadow.assign(CapturedWords, 0);
  Writer.held.assign(CapturedWords / 64, 0);
  Writer.read.assign(CapturedWords / 64, 0);
  Writer.readSlots.assign(CapturedWords / 64 / 64, 0);
  Writer.pending.reserve(1 << 16);
}

void AppendHeader(Records& records) {
  records.insert(records.end(), CaptureMagic, CaptureMagic + sizeof CaptureMagic);
  records.resize(records.size() + 4);
  PutLittle32(&records[records.size() - 4], CaptureVersion);
  AppendCarriedState(records);
}

// The ring shares the file's map of the words held, when there is a file:
// both hold the same words from the same frames on.
void StartRing() {
  if (!Writer.file) {
    StartShadow();
    InstallObservers();
  }
  Ring = {Ring.frames, true, {}, {}, 0, 0};
  AppendHeader(Ring.start[0]);
  Writer.pendingInRing = Writer.pending.size();
}

// Every word the file holds, as runs of held words.
void AppendHeldMemory(Records& records) {
  for (uint32_t word = 0; word < CapturedWords;) {
    if (!(Writer.held[word / 64] >> (word % 64) & 1)) {
      ++word;
      continue;
    }
    const uint32_t first = word;
    while (word < CapturedWords && (Writer.held[word / 64] >> (word % 64) & 1)) ++word;
    AppendMemory(records, first, word);
  }
}

// The other half starts here, as a capture that begins with this frame.
void TurnRing() {
  const int next = 1 - Ring.current;
  Records& start = Ring.start[next];
  start.clear();
  AppendHeader(start);
  AppendGameRecord(start);
  AppendRecord(start, RomOpenRecord, 0);
  AppendHeldMemory(start);
  Ring.records[next].clear();
  Ring.current = next;
  Ring.framesInCurrent = 0;
}

// A new file starts with the header and the state carried into this RomOpen;
// the same file asked for again in this run is continued, unless it has gone
// or is empty (a relative path in another folder, a file removed between
// games): then it starts anew too.
bool StartCapture(const std::string& path) {
  bool continuing = path == Writer.path;
  Writer.path = path;
  errno = 0;
  Writer.file = std::fopen(path.c_str(), continuing ? "ab" : "wb");
  if (!Writer.file) {
    FailCapture(errno ? errno : EIO);
    return false;
  }
  // Each frame goes out in one write of its own records, not copied first.
  std::setvbuf(Writer.file, nullptr, _IONBF, 0);
  if (continuing && std::fseek(Writer.file, 0, SEEK_END) == 0 && std::ftell(Writer.file) == 0) continuing = false;
  StartShadow();
  if (!continuing) AppendHeader(Writer.pending);
  InstallObservers();
  return true;
}
}  // namespace

// A file and the ring may both record the run: the whole of it to the file,
// the last frames for each screenshot.
void CaptureRomOpen() {
  if (!Recording()) {
    const std::string path = AskedPath();
    if (!path.empty() && path != Writer.failedPath) StartCapture(path);
    if (Ring.frames) StartRing();
    if (!Recording()) return;
  }
  AppendGameRecord(Writer.pending);
  AppendRecord(Writer.pending, RomOpenRecord, 0);
  WritePending();
}

void CaptureViWidth(uint32_t width) {
  if (Recording()) AppendValueRecord(ViWidthRecord, width);
}

namespace {
// Which of a slot's 64 words the task read that the file does not hold, or
// holds with another value; the shadow takes their values. Each run of held
// words is compared whole first, since most come back unchanged.
uint64_t WordsToStore(uint32_t slot, uint64_t read) {
  const uint8_t* rdram = State.HostInfo.RDRAM + 256 * slot;
  uint32_t* shadow = &Writer.shadow[64 * slot];
  uint64_t store = read & ~Writer.held[slot];
  for (uint64_t held = read & Writer.held[slot]; held;) {
    const int first = std::countr_zero(held);
    const int end = first + std::countr_one(held >> first);
    if (std::memcmp(rdram + 4 * first, shadow + first, 4 * (end - first)) != 0) {
      for (int bit = first; bit < end; ++bit) {
        if (std::memcmp(rdram + 4 * bit, shadow + bit, 4) != 0) store |= uint64_t{1} << bit;
      }
    }
    held = end == 64 ? 0 : held & (~uint64_t{0} << end);
  }
  for (uint64_t bits = store; bits; bits &= bits - 1) {
    const int bit = std::countr_zero(bits);
    std::memcpy(&shadow[bit], rdram + 4 * bit, sizeof shadow[bit]);
  }
  Writer.held[slot] |= read;
  return store;
}
}  // namespace

// The words to store become records, one for each run of them; a run may
// go on from one slot into the next. Only the slots the task read are
// visited, in order.
void CaptureTask(uint32_t start) {
  if (!Recording()) return;
  MarkCommands();
  Writer.commandsStart = Writer.commandsEnd = 0;
  uint32_t runStart = NoWord, previous = NoWord;
  for (uint32_t group = 0; group < Writer.readSlots.size(); ++group) {
    for (uint64_t slots = Writer.readSlots[group]; slots; slots &= slots - 1) {
      const uint32_t slot = 64 * group + std::countr_zero(slots);
      const uint32_t base = 64 * slot;
      uint64_t store = WordsToStore(slot, Writer.read[slot]);
      Writer.read[slot] = 0;
      if (runStart != NoWord && (slot != previous + 1 || !(store & 1))) {
        AppendMemory(Writer.pending, runStart, 64 * (previous + 1));
        runStart = NoWord;
      }
      previous = slot;
      while (store) {
        const int first = std::countr_zero(store);
        const int length = std::countr_one(store >> first);
        if (runStart == NoWord) runStart = base + first;
        if (first + length == 64) break;
        AppendMemory(Writer.pending, runStart, base + first + length);
        runStart = NoWord;
        store &= ~uint64_t{0} << (first + length);
      }
    }
    Writer.readSlots[group] = 0;
  }
  if (runStart != NoWord) AppendMemory(Writer.pending, runStart, 64 * (previous + 1));
  AppendValueRecord(ProcessDListRecord, start);
  // A frame of many large tasks turns the ring between them, so that a half
  // never holds more than its bound and one task.
  const size_t notInRing = Writer.pending.size() - Writer.pendingInRing;
  if (Ring.on && notInRing + Ring.records[Ring.current].size() > RingHalfRecordBytes) {
    KeepInRing();
    TurnRing();
  }
}

void CaptureUpdateScreen() {
  if (!Recording()) return;
  AppendRecord(Writer.pending, UpdateScreenRecord, 0);
  WritePending();
  if (Ring.on && (++Ring.framesInCurrent >= Ring.frames || Ring.records[Ring.current].size() > RingHalfRecordBytes)) {
    TurnRing();
  }
}

// The frames kept for screenshots go with the game; the file is whole.
void CaptureRomClosed() {
  if (Ring.on) Ring = {Ring.frames, false, {}, {}, 0, 0};
  if (Writer.file) {
    AppendRecord(Writer.pending, RomClosedRecord, 0);
    if (WritePending()) {
      FILE* file = Writer.file;
      Writer.file = nullptr;
      errno = 0;
      if (std::fclose(file) != 0) FailCapture(errno ? errno : EIO);
    }
  }
  StopCapture();
}

void SetHostCommandTrace(CommandTrace trace, void* context) {
  if (Recording()) {
    Writer.hostTrace = trace;
    Writer.hostContext = context;
  } else {
    State.Trace = trace;
    State.TraceContext = context;
  }
}

void SetCaptureFileSetting(const char* path) { Writer.setting = path ? path : ""; }

void SetCaptureHost(const char* name) { PutText(reinterpret_cast<uint8_t*>(HostName), name ? name : "", GameTextLength); }

void SetCaptureRing(uint32_t frames) { Ring.frames = frames; }

bool CaptureRingOn() { return Ring.on; }

bool SaveCaptureRing(const char* path) {
  if (!Ring.on) return false;
  const int older = Ring.start[1 - Ring.current].empty() ? Ring.current : 1 - Ring.current;
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  bool written = true;
  auto put = [&](const std::vector<uint8_t>& bytes) {
    written = written && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  };
  put(Ring.start[older]);
  put(Ring.records[older]);
  if (older != Ring.current) put(Ring.records[Ring.current]);
  return std::fclose(file) == 0 && written;
}

const char* CaptureFilePath() { return Writer.file ? Writer.path.c_str() : nullptr; }
