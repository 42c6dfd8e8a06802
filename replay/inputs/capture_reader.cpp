/*
 * Opens a capture, checks its records one after another, and later hands them out again as events.
 * Loading puts the bytes behind a CaptureSource, read by offset whether it holds memory, a file or
 * the copy of a pipe. ScanCapture runs CheckRecord over the records and keeps just the counts, the
 * carried state and the offsets records and end. VisitCaptureEvents walks the bytes between those
 * two offsets with the same CheckRecord, so a record that no longer passes is reported as a
 * change. Reading has to follow that order: the walk relies on what the scan stored in the
 * Capture.
 */
#include "replay/inputs/capture_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "host/swapped_memory.h"
#include "replay/inputs/input_file.h"
#include "replay/inputs/printable_text.h"

namespace {
// RomClosed is the default, so an unknown number would be named RomClosed too; CheckRecord tests
// the type's range before it lets a message use the name.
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
    case GameRecord:
      return "game";
    default:
      return "RomClosed";
  }
}

// The payload length each record type has; memory records vary.
uint32_t FixedLength(uint32_t type) {
  // RomOpen, UpdateScreen and RomClosed carry no payload and fall to the default. CheckRecord
  // tests memory records by a rule of their own before it would ask here.
  switch (type) {
    case CarriedStateRecord:
      return CarriedStateLayout::Size;
    case ViWidthRecord:
    case ProcessDListRecord:
      return 4;
    case GameRecord:
      return GameRecordLayout::Size;
    default:
      return 0;
  }
}

std::string Hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string Bytes(uint64_t count) { return std::to_string(count) + (count == 1 ? " byte" : " bytes"); }

// What a file holds where the magic should be: nothing, the start of one
// cut short, or its first bytes.
std::string FoundInsteadOfMagic(const std::vector<uint8_t>& head) {
  if (head.empty()) return "an empty file";
  // Three bytes "VXC" match the magic as far as they go, so the message is "only 3 bytes". Three
  // other bytes give "3 bytes:" followed by each of them in hex.
  if (head.size() < sizeof CaptureMagic && StartsLikeCapture(head)) return "only " + Bytes(head.size());
  std::string text = head.size() < sizeof CaptureMagic ? Bytes(head.size()) + ":" : std::string("the bytes");
  for (size_t i = 0; i < std::min(head.size(), sizeof CaptureMagic); ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02X", head[i]);
    text += byte;
  }
  return text;
}

// The two byte orders must not be exchanged: the state's own fields and the segments are stored
// little-endian, the lights and vertices, being words of emulated memory, big-endian.
CarriedState ReadCarriedState(const uint8_t* in) {
  CarriedState state{};
  state.widthReported = GetLittle32(in + CarriedStateLayout::Flags) & CarriedViWidthReported;
  state.viWidth = GetLittle32(in + CarriedStateLayout::ViWidth);
  for (size_t i = 0; i < CarriedStateLayout::SegmentWords; ++i) {
    state.segments[i] = GetLittle32(in + CarriedStateLayout::Segments + 4 * i);
  }
  state.geometryMode = GetLittle32(in + CarriedStateLayout::GeometryMode);
  state.lightCount = GetLittle32(in + CarriedStateLayout::LightCount);
  state.fillColor = GetLittle32(in + CarriedStateLayout::FillColor);
  for (size_t i = 0; i < CarriedStateLayout::LightWords; ++i) state.lights[i] = GetBig32(in + CarriedStateLayout::Lights + 4 * i);
  for (size_t i = 0; i < CarriedStateLayout::VertexWords; ++i) {
    state.vertices[i] = GetBig32(in + CarriedStateLayout::Vertices + 4 * i);
  }
  return state;
}

// Gives all of length or fails, and after a failure out may be partly written. It does not touch
// the pipe, so a pipe's bytes must have been brought in by Fetch before.
bool ReadAt(const CaptureSource& source, uint64_t offset, size_t length, uint8_t* out) {
  // The offset is tested first so that the subtraction cannot wrap, and the subtraction is used
  // because offset + length could. With size 100, offset 90 and length 20, 10 bytes are left and
  // the read is refused.
  if (offset > source.size || source.size - offset < length) return false;
  if (length == 0) return true;
  if (source.file < 0) {
    std::memcpy(out, source.bytes.data() + offset, length);
    return true;
  }
  for (size_t done = 0; done < length;) {
    const ssize_t got = pread(source.file, out + done, length - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // pread gives 0 at the end of the file, which can come early if the file shrank after its size
    // was taken; the loop would not end without this.
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// After this Fetch gives only what has been copied already. The first reason is kept, so a later
// call cannot replace it, and an empty reason stands for an ordinary end.
void EndStream(CaptureSource& source, const std::string& why) {
  if (source.stream >= 0) close(source.stream);
  source.stream = -1;
  if (source.lost.empty()) source.lost = why;
}

// The bytes up to end, as far as there are any: a pipe is read on until
// then, and what it gives copied to the end of its file. Returns how far the
// bytes now reach, at most end.
uint64_t Fetch(CaptureSource& source, uint64_t end) {
  // For a file or bytes in memory there is no stream, so the loop is skipped and the answer is the
  // smaller of end and size. For a pipe, size grows only once a whole chunk is written, so every
  // byte below it can be read back.
  uint8_t buffer[1 << 16];
  while (source.stream >= 0 && source.size < end) {
    if (source.size >= source.largestPiped) {
      const uint64_t largest = source.largestPiped;
      // A limit in whole GiB is printed that way: 4294967296 leaves no remainder, and shifted
      // right by 30 it is 4.
      EndStream(source, "a capture through a pipe is read to " +
                            (largest % (uint64_t{1} << 30) ? Grouped(largest) + " bytes"
                                                           : std::to_string(largest >> 30) + " GiB") +
                            " at most: save a larger one to a file");
      break;
    }
    // The read stops at the buffer's size, at end and at the limit, whichever is nearest. For an
    // end of 70000 with nothing copied yet, the first read asks for 65536 bytes and, if it gets
    // them all, the next for 4464.
    const uint64_t wanted = std::min<uint64_t>({sizeof buffer, end - source.size, source.largestPiped - source.size});
    const ssize_t got = read(source.stream, buffer, static_cast<size_t>(wanted));
    if (got < 0 && errno == EINTR) continue;
    // A read of 0 is the pipe's ordinary end and leaves lost empty; an error leaves its text
    // there, which ScanCapture later takes for damage.
    if (got <= 0) {
      EndStream(source, got < 0 ? std::string("the pipe cannot be read: ") + std::strerror(errno) : std::string());
      break;
    }
    // pwrite may take fewer bytes than it is given, so the rest is written again from where it
    // stopped. size stays as it was until all of the chunk is in the file.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = pwrite(source.file, buffer + done, static_cast<size_t>(got - done),
                                 static_cast<off_t>(source.size + static_cast<uint64_t>(done)));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) {
        // A pwrite that returns 0 sets no errno, so a full disk is named in its place.
        EndStream(source, std::string("the pipe's bytes cannot be kept in the temporary folder: ") +
                              std::strerror(put < 0 ? errno : ENOSPC));
        return std::min(end, source.size);
      }
      done += put;
    }
    source.size += static_cast<uint64_t>(got);
  }
  return std::min(end, source.size);
}

struct Record {
  uint32_t type, length, value;
};

// The problem with the record at offset, or empty when it is sound; only its
// header and first word are read.
// The order of records: the carried state first, then (in version 2) a game
// record before every RomOpen and a RomOpen after every game record.
std::string CheckOrder(uint32_t version, uint64_t index, uint32_t previous, uint32_t type) {
  // The order is judged from the type, its index and the type before it. In version 2 carried
  // state, game, RomOpen passes, while RomOpen straight after the carried state fails at index 1;
  // in version 1 that is the order required.
  const bool games = version >= 2;
  if (index == 0 && type != CarriedStateRecord) {
    return std::string("expected the carried-state record first, found a ") + RecordName(type) + " record";
  }
  if (index > 0 && type == CarriedStateRecord) return "expected one carried-state record, found a second";
  if (games && index == 1 && type != GameRecord) {
    return std::string("expected a game record after the carried state, found a ") + RecordName(type) + " record";
  }
  if (games && previous == GameRecord && type != RomOpenRecord) {
    return std::string("expected a RomOpen record after the game record, found a ") + RecordName(type) + " record";
  }
  if (games && type == RomOpenRecord && previous != GameRecord) return "expected a game record before RomOpen, found none";
  if (!games && index == 1 && type != RomOpenRecord) {
    return std::string("expected a RomOpen record after the carried state, found a ") + RecordName(type) + " record";
  }
  // Between games the plugin records nothing: the next game, or the end.
  if (previous == RomClosedRecord && type != (games ? GameRecord : RomOpenRecord)) {
    return std::string("expected ") + (games ? "a game" : "a RomOpen") +
           " record or the end after RomClosed, found a " + RecordName(type) + " record";
  }
  return {};
}

// What is wrong with a game record's fields, and where in it; empty when
// every field keeps its rule (CAPTURE_FORMAT.md).
std::string CheckGame(const uint8_t* payload, bool windowGiven, size_t* field) {
  // field is set ahead of each test, so when a problem is returned it holds the offset of the
  // field at fault, which the caller adds to the payload's. The first fault found is the one
  // reported. When the result is empty, field means nothing.
  const CapturedGameInfo game = ReadGameRecord(payload);
  *field = GameRecordLayout::RdramSize;
  if (game.rdramSize < 1 || game.rdramSize > GBI_LARGEST_RDRAM) {
    return "expected an RDRAM size from 1 byte to 8 MiB (8,388,608 bytes), found " + Grouped(game.rdramSize);
  }
  const std::string window = std::to_string(game.windowWidth) + " x " + std::to_string(game.windowHeight);
  *field = GameRecordLayout::WindowWidth;
  // With a window of the replay's own, nothing is drawn in the recorded one, so its size and the
  // picture's place may be anything. The RDRAM size and the names are checked either way.
  if (!windowGiven && !FitsAReplayWindow(game.windowWidth, game.windowHeight)) {
    return "expected a window of 1 to " + Grouped(LargestWindowSide) + " pixels a side and at most " +
           Grouped(LargestWindowPixels) + " pixels (" + std::to_string(LargestWindowWidth) + " x " +
           std::to_string(LargestWindowHeight) + "), found " + window +
           " (--size draws the capture in another window)";
  }
  *field = GameRecordLayout::PictureX;
  // The sums are made in 64 bits: a pictureX of 4294967295 with a width of 2 would wrap to 1 in 32
  // bits and seem to lie inside the window.
  if (!windowGiven && (game.pictureWidth < 1 || game.pictureHeight < 1 ||
                       uint64_t{game.pictureX} + game.pictureWidth > game.windowWidth ||
                       uint64_t{game.pictureY} + game.pictureHeight > game.windowHeight)) {
    return "expected a picture of at least 1 x 1 inside the window of " + window + ", found " +
           std::to_string(game.pictureWidth) + " x " + std::to_string(game.pictureHeight) + " at " +
           std::to_string(game.pictureX) + "," + std::to_string(game.pictureY);
  }
  for (const auto& [at, what] : {std::pair<size_t, const char*>{GameRecordLayout::Writer, "writer's"},
                                 std::pair<size_t, const char*>{GameRecordLayout::Host, "host's"}}) {
    const uint8_t* text = payload + at;
    // A name is sound when only NULs follow its first NUL. For "ab", NUL, "c" the first search
    // stops at 2 and the second at 3, which is the byte reported. A name that fills all 32 bytes
    // has no NUL; both searches then give the end, and it passes.
    const uint8_t* nul = std::find(text, text + GameTextLength, 0);
    const uint8_t* after = std::find_if(nul, text + GameTextLength, [](uint8_t byte) { return byte != 0; });
    *field = at + static_cast<size_t>(after - text);
    if (after != text + GameTextLength) {
      return std::string("expected the ") + what +
             " name padded with NULs to its 32 bytes, found a byte other than NUL after them";
    }
  }
  return {};
}

// Where the reading stands: the version, whether the replay has a window of
// its own, the records read and the last one.
struct Reading {
  uint32_t version;
  bool windowGiven;
  uint64_t index;
  uint32_t previous;
};

// The problem with the record at offset, or empty when it is sound; only its
// header and first word are read, and a game record whole, into game.
std::string CheckRecord(CaptureSource& source, const Reading& reading, uint64_t offset, Record* record,
                        uint64_t* problemAt, uint8_t (&game)[GameRecordLayout::Size]) {
  // offset must not lie beyond the bytes there are, or the subtraction would wrap. Both callers
  // keep to this by moving on only from the end of a record that passed.
  const uint64_t left = Fetch(source, offset + RecordHeaderSize) - offset;
  *problemAt = offset;
  uint8_t header[RecordHeaderSize + 4];
  if (left < RecordHeaderSize) return "expected a record header (8 bytes), found " + Bytes(left);
  if (!ReadAt(source, offset, RecordHeaderSize, header)) return "expected a record header, found the file unreadable";
  const uint32_t type = GetLittle32(header);
  const uint32_t length = GetLittle32(header + 4);
  *record = {type, length, 0};
  const uint32_t last = reading.version >= 2 ? LastCaptureRecord : LastRecordOfVersion1;
  if (type == 0 || type > last) {
    return "expected a record type from 1 to " + std::to_string(last) + ", found " + std::to_string(type);
  }
  if (std::string problem = CheckOrder(reading.version, reading.index, reading.previous, type); !problem.empty()) {
    return problem;
  }
  *problemAt = offset + 4;
  if (type == MemoryRecord) {
    // A memory record is an address word and at least one word of data, which makes 4 + 4 = 8
    // bytes the least, and it holds whole words only.
    if (length < 8 || length % 4 != 0) {
      return "expected a memory record's length to be 8 or more and a multiple of 4, found " + std::to_string(length);
    }
  } else if (length != FixedLength(type)) {
    return "expected a length of " + std::to_string(FixedLength(type)) + " for a " + RecordName(type) +
           " record, found " + std::to_string(length);
  }
  *problemAt = offset + RecordHeaderSize;
  const uint64_t payload = offset + RecordHeaderSize;
  // A memory record's region is checked before the rest of it is read, so
  // that a pipe is not read on for a record already known to be bad.
  const uint64_t firstWord = Fetch(source, payload + std::min<uint32_t>(length, 4)) - payload;
  // A record without payload asks for 0 bytes here and passes, and its value stays 0.
  if (firstWord < std::min<uint32_t>(length, 4)) {
    return "expected the record's " + Bytes(length) + ", found " + Bytes(firstWord);
  }
  if (length >= 4) {
    if (!ReadAt(source, payload, 4, header + RecordHeaderSize)) {
      return "expected the record's " + Bytes(length) + ", found the file unreadable";
    }
    record->value = GetLittle32(header + RecordHeaderSize);
  }
  if (type == MemoryRecord) {
    const uint32_t address = record->value;
    // length includes the address word, so the data takes length - 4 bytes. At address 8388600 a
    // length of 12 ends at 8388608, just inside; 16 ends 4 bytes beyond. The sum is in 64 bits so
    // that a large address cannot wrap back into range.
    const uint64_t end = uint64_t{address} + (length - 4);
    if (address % 4 != 0 || end > GBI_LARGEST_RDRAM) {
      return "expected a word-aligned region inside the 8 MiB of RDRAM, found " + Hex(address) + " to " + Hex(end);
    }
  }
  // For a pipe this copies the rest of the payload into the file; for a file it only compares
  // against the size.
  const uint64_t found = Fetch(source, payload + length) - payload;
  if (found < length) return "expected the record's " + Bytes(length) + ", found " + Bytes(found);
  if (type == GameRecord) {
    if (!ReadAt(source, payload, sizeof game, game)) return "expected the game record, found the file unreadable";
    size_t field = 0;
    if (std::string problem = CheckGame(game, reading.windowGiven, &field); !problem.empty()) {
      *problemAt = payload + field;
      return problem;
    }
  }
  return {};
}
}  // namespace

// Only as many bytes are compared as head has, up to the whole magic, so a head of 3 bytes can
// match. An empty one is ruled out apart, as comparing 0 bytes would succeed.
bool StartsLikeCapture(const std::vector<uint8_t>& head) {
  const size_t n = std::min(head.size(), sizeof CaptureMagic);
  return n > 0 && std::memcmp(head.data(), CaptureMagic, n) == 0;
}

// The extension is enough whatever the bytes are; ScanCapture then reports what it found in place
// of the magic. It is compared exactly, so a file ending in .VXCAP is known by its bytes alone.
bool IsCapture(const std::string& path, const std::vector<uint8_t>& head) {
  // "VXCAP" alone already tells a capture cut short from a scene's text.
  return std::filesystem::path(path).extension() == ".vxcap" || (head.size() >= 5 && StartsLikeCapture(head));
}

// Copies of a Capture share one source, so the descriptor closes when the last of them lets go of
// it.
CaptureSource::~CaptureSource() {
  if (file >= 0) close(file);
}

namespace {
// Reads the records once, checking each, for the frame count and the end of
// what may be replayed.
void ScanCapture(std::shared_ptr<CaptureSource> held, const std::string& file, Capture* capture) {
  // The reference is taken before held is moved from; the source itself stays where it is, now
  // kept alive by capture.
  CaptureSource& source = *held;
  capture->source = std::move(held);
  capture->file = file;
  capture->frames = capture->tasksAfterLastFrame = 0;
  // Both stay 0 until the carried state has been read, so a failure before that leaves an empty
  // range for VisitCaptureEvents.
  capture->records = capture->end = 0;
  capture->damage.clear();
  capture->carried = {};
  // The frame count and the offset just after the last UpdateScreen read, which fail goes back to.
  size_t wholeFrames = 0;
  uint64_t wholeEnd = 0;
  auto fail = [&](uint64_t at, const std::string& what) {
    capture->damage = file + ": byte " + std::to_string(at) + ": " + what;
    if (!source.lost.empty()) capture->damage += " (" + source.lost + ")";
    // No frame from the damaged part: what follows the last whole frame goes.
    capture->frames = wholeFrames;
    capture->tasksAfterLastFrame = 0;
    // With the last frame ending at 500 and damage at 900, end becomes 500 and the records between
    // are not replayed. Before the first frame ends wholeEnd is 0; taking records instead makes
    // the range empty, not reversed.
    capture->end = std::max(wholeEnd, capture->records);
    EndStream(source, {});
  };
  uint8_t header[CaptureHeaderSize];
  // A short input gives fewer bytes than asked for, and only headerRead bytes of header are
  // filled, so each test below looks at the count before the contents.
  const size_t headerRead = static_cast<size_t>(Fetch(source, CaptureHeaderSize));
  if (!ReadAt(source, 0, headerRead, header)) return fail(0, "expected a capture, found the file unreadable");
  if (headerRead < sizeof CaptureMagic || std::memcmp(header, CaptureMagic, sizeof CaptureMagic) != 0) {
    const std::vector<uint8_t> head(header, header + headerRead);
    return fail(0, "expected a capture, which starts with the 8 bytes 56 58 43 41 50 0D 0A 1A (\"VXCAP\"), found " +
                       FoundInsteadOfMagic(head));
  }
  // The magic has matched by now, so headerRead is at least 8 and the subtraction cannot wrap.
  if (headerRead < CaptureHeaderSize)
    return fail(8, "expected the format version (4 bytes), found " + Bytes(headerRead - 8));
  const uint32_t version = GetLittle32(&header[8]);
  if (version < FirstCaptureVersion || version > CaptureVersion) {
    return fail(8, "expected format version " + std::to_string(FirstCaptureVersion) + " to " +
                       std::to_string(CaptureVersion) + ", found " + std::to_string(version));
  }
  capture->version = version;
  uint64_t offset = CaptureHeaderSize;
  // Index 0 and previous 0 mean that nothing has been read yet, which is how CheckOrder knows to
  // expect the carried state.
  Reading reading{version, capture->windowGiven, 0, 0};
  // A file may end after any whole record but a game record, which needs its RomOpen.
  for (; Fetch(source, offset + 1) > offset || reading.index < 2 || reading.previous == GameRecord; ++reading.index) {
    // The loop also comes here with no bytes left when a record is still owed, so that CheckRecord
    // words the fault: a file that stops after its carried state is reported as having 0 bytes
    // where a record header was expected.
    uint64_t problemAt = offset;
    Record record{};
    uint8_t game[GameRecordLayout::Size];
    if (const std::string problem = CheckRecord(source, reading, offset, &record, &problemAt, game); !problem.empty()) {
      return fail(problemAt, problem);
    }
    reading.previous = record.type;
    const uint64_t payload = offset + RecordHeaderSize;
    if (record.type == CarriedStateRecord) {
      uint8_t state[CarriedStateLayout::Size];
      if (!ReadAt(source, payload, sizeof state, state)) return fail(payload, "expected the carried state, found the file unreadable");
      capture->carried = ReadCarriedState(state);
      // CheckOrder admits a carried state at index 0 only, so this is set once and marks where
      // each later walk begins.
      capture->records = payload + record.length;
    }
    offset = payload + record.length;
    // A task waits here until an UpdateScreen takes it into a frame. Two tasks, an UpdateScreen
    // and one more task leave one frame and one task after it.
    if (record.type == ProcessDListRecord) ++capture->tasksAfterLastFrame;
    if (record.type == UpdateScreenRecord) {
      capture->tasksAfterLastFrame = 0;
      ++capture->frames;
      wholeFrames = capture->frames;
      wholeEnd = offset;
    }
  }
  // A pipe that failed as it was read ends the capture short of its end.
  if (!source.lost.empty()) return fail(offset, "expected the capture to go on or end, found it cut off");
  // In a whole file the end takes in the records after the last frame as well, so their tasks are
  // still visited.
  capture->end = offset;
}

// An unnamed file in the temporary folder, gone when it is closed.
int UnnamedTemporaryFile(std::string* error) {
  // An empty TMPDIR is treated like one that is not set.
  const char* folder = std::getenv("TMPDIR");
  const std::string dir = folder && *folder ? folder : "/tmp";
  // O_TMPFILE makes a file that never has a name, but not every file system supports it. Where it
  // fails, a named file is made and unlinked at once, and lives on through its descriptor.
  int file = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (file < 0) {
    std::string path = dir + "/vexto-replay-XXXXXX";
    file = mkostemp(path.data(), O_CLOEXEC);
    if (file >= 0) unlink(path.c_str());
  }
  if (file < 0) *error = "cannot keep a copy of the pipe in " + dir + ": " + std::strerror(errno);
  return file;
}
}  // namespace

void ParseCapture(std::vector<uint8_t> bytes, const std::string& file, Capture* capture) {
  auto source = std::make_shared<CaptureSource>();
  // The size is taken before the move, which may leave bytes empty. With file left at -1, ReadAt
  // copies from memory.
  source->size = bytes.size();
  source->bytes = std::move(bytes);
  ScanCapture(std::move(source), file, capture);
}

bool LoadCaptureFrom(int descriptor, const std::vector<uint8_t>& head, const std::string& file, Capture* capture,
                     std::string* error, uint64_t largestPiped) {
  auto source = std::make_shared<CaptureSource>();
  source->largestPiped = largestPiped;
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    *error = file + ": cannot be read: " + std::strerror(errno);
    close(descriptor);
    return false;
  }
  // A regular file can be read again from its start, so head is not needed for it and nothing is
  // copied.
  if (S_ISREG(status.st_mode)) {
    source->file = descriptor;
    source->size = static_cast<uint64_t>(status.st_size);
  } else {
    // What head holds is already gone from the pipe, so it is written to the start of the copy and
    // counted in size before Fetch appends the rest.
    source->stream = descriptor;
    source->file = UnnamedTemporaryFile(error);
    if (source->file < 0) return false;
    if (!head.empty() && pwrite(source->file, head.data(), head.size(), 0) != static_cast<ssize_t>(head.size())) {
      *error = "cannot keep a copy of the pipe: " + std::string(std::strerror(errno));
      return false;
    }
    source->size = head.size();
  }
  capture->name = std::filesystem::path(file).stem().string();
  ScanCapture(std::move(source), file, capture);
  // A damaged capture also gives true: the fault is in capture->damage, and a caller has to look
  // there.
  return true;
}

bool LoadCapture(const std::string& path, Capture* capture, std::string* error) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (!CheckInputDescriptor(file, path, &status, error)) return false;
  // Nothing has been read from the file yet, so head is empty; the descriptor now belongs to
  // LoadCaptureFrom.
  return LoadCaptureFrom(file, {}, path, capture, error);
}

bool VisitCaptureEvents(const Capture& capture, bool withWords, const std::function<bool(const CaptureEvent&)>& visit,
                        std::string* error) {
  // A Capture that was never loaded has no records to visit, which counts as success.
  if (!capture.source) return true;
  CaptureSource& source = *capture.source;
  std::vector<uint8_t> payload;
  // The walk begins after the carried state, so index and previous are set as if it had just been
  // read. Starting from 0, CheckOrder would refuse the first record.
  Reading reading{capture.version, capture.windowGiven, 1, CarriedStateRecord};
  for (uint64_t offset = capture.records; offset < capture.end; ++reading.index) {
    Record record{};
    uint64_t problemAt = offset;
    uint8_t game[GameRecordLayout::Size];
    std::string problem = CheckRecord(source, reading, offset, &record, &problemAt, game);
    reading.previous = record.type;
    CaptureEvent event{static_cast<CaptureRecord>(record.type), record.value, offset,
                       RecordHeaderSize + uint64_t{record.length}, 0, nullptr};
    const bool memory = record.type == MemoryRecord;
    // A game event has its payload whether or not withWords is set; only memory words depend on
    // it.
    if (problem.empty() && record.type == GameRecord) event.payload = game;
    if (problem.empty() && memory && withWords) {
      // CheckRecord has made sure of a length of at least 8, so the subtraction cannot wrap. The
      // buffer is used again for each record, which is why the words last only until the next one.
      payload.resize(record.length - 4);
      if (!ReadAt(source, offset + RecordHeaderSize + 4, payload.size(), payload.data())) {
        problem = "expected the record's " + Bytes(record.length) + ", found the file unreadable";
      }
      event.payload = payload.data();
    }
    // The length is set without the words too, so a memory event can have a length and a null
    // payload. Such an event must not go to ApplyMemory.
    if (memory) event.length = record.length - 4;
    // The event is put together before this test but handed over only after it, so visit never
    // sees a record that failed.
    if (!problem.empty()) {
      *error = capture.file + ": changed while it was read: byte " + std::to_string(problemAt) + ": " + problem;
      return false;
    }
    // Stopping early is not an error: the result is true, and a caller that needs to know why the
    // walk ended has to note it in visit.
    if (!visit(event)) return true;
    offset += RecordHeaderSize + record.length;
  }
  return true;
}

// A Capture without a source gives false. The range is not held to capture.end, so bytes in the
// damaged part can be read as well, as far as the source has them.
bool ReadCaptureBytes(const Capture& capture, uint64_t offset, size_t length, uint8_t* out) {
  return capture.source && ReadAt(*capture.source, offset, length, out);
}

// Only the events are kept: a game event's payload pointer ends with its visit and must not be
// followed from this list. A walk that fails leaves the events before the failure.
std::vector<CaptureEvent> CaptureEvents(const Capture& capture) {
  std::vector<CaptureEvent> events;
  std::string error;
  VisitCaptureEvents(capture, false, [&](const CaptureEvent& event) {
    events.push_back(event);
    return true;
  }, &error);
  return events;
}

// There is no bounds test here because CheckRecord has made sure that the address is a multiple of
// 4, that whole words follow, and that they end within the largest RDRAM. rdram must therefore
// have that full size.
void ApplyMemory(const CaptureEvent& event, uint8_t* rdram) {
  for (uint32_t i = 0; i < event.length; i += 4) StoreEmulatedWord(rdram, event.value + i, GetBig32(event.payload + i));
}

// The payload must have all GameRecordLayout::Size bytes. The values are taken as they stand,
// since CheckGame itself reads them through this before judging them.
CapturedGameInfo ReadGameRecord(const uint8_t* in) {
  auto text = [&](size_t at, size_t length) {
    const char* begin = reinterpret_cast<const char*>(in + at);
    // strnlen stops at the field's width, so a text that fills its field needs no NUL and does not
    // run into the next one.
    return std::string(begin, strnlen(begin, length));
  };
  CapturedGameInfo game;
  game.rdramSize = GetLittle32(in + GameRecordLayout::RdramSize);
  game.windowWidth = GetLittle32(in + GameRecordLayout::WindowWidth);
  game.windowHeight = GetLittle32(in + GameRecordLayout::WindowHeight);
  game.pictureX = GetLittle32(in + GameRecordLayout::PictureX);
  game.pictureY = GetLittle32(in + GameRecordLayout::PictureY);
  game.pictureWidth = GetLittle32(in + GameRecordLayout::PictureWidth);
  game.pictureHeight = GetLittle32(in + GameRecordLayout::PictureHeight);
  game.crc1 = GetBig32(in + GameRecordLayout::Crc1);
  game.crc2 = GetBig32(in + GameRecordLayout::Crc2);
  game.name = text(GameRecordLayout::GameName, GameNameLength);
  // For "ABC" and two spaces the last other character is at 2, and the text is cut from 3. A name
  // of spaces alone gives npos, and npos + 1 wraps to 0, which clears it.
  game.name.erase(game.name.find_last_not_of(' ') + 1);
  game.writer = text(GameRecordLayout::Writer, GameTextLength);
  game.host = text(GameRecordLayout::Host, GameTextLength);
  return game;
}
