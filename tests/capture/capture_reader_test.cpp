// Damaged captures: cut short at every byte, with single bytes changed, and
// with each kind of bad record. Every error names the file, the byte and what
// was expected; the whole frames before the damage are kept, none after.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "host/scene_runner.h"
#include "replay/inputs/capture_info.h"
#include "recording_plugin.h"
#include "scenes/scenes.h"
#include "test_support/temporary_path.h"

namespace {
// A capture of three frames of the mixed scene, made once.
const std::vector<uint8_t>& WholeCapture() {
  // A static initialised by a lambda: the scene is played on the first call and every test that
  // asks afterwards shares the same bytes. Tests that damage them must work on a copy, which is
  // why the reference is const.
  static const std::vector<uint8_t> bytes = [] {
    const TemporaryPath path("capture_reader_test.vxcap");
    {
      // The inner block ends before the file is read, so the runner and the host are gone and the
      // game is closed by the time the bytes are taken.
      BundledHost host;
      EXPECT_TRUE(host.Load(VEXTO_RECORDING_PLUGIN)) << host.Error();
      // The environment belongs to the whole process, so the variable is set just before the game
      // starts and removed once it is closed; left set, it would still name this path for any
      // later game in the same test run.
      setenv("VEXTO_CAPTURE", path.c_str(), 1);
      host.StartGame();
      SceneRunner runner(host);
      for (const SceneFrame& frame : MixedFrameScene(3).frames) runner.RunWithoutReadBack(frame);
      host.CloseGame();
      unsetenv("VEXTO_CAPTURE");
    }
    // Binary mode and istreambuf_iterator bring back every byte as it is; a formatted
    // istream_iterator would skip the bytes that happen to be whitespace.
    std::ifstream file(path.str(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
  }();
  return bytes;
}

// Takes the bytes by value and moves them on, so a caller can pass a shared capture and keep its
// own. The name given here is the one that NamedOffset's pattern and the expected messages in
// BadCaptures begin with; change them together.
Capture Parsed(std::vector<uint8_t> bytes) {
  Capture capture;
  ParseCapture(std::move(bytes), "game.vxcap", &capture);
  return capture;
}

// The byte offset a damage message names.
size_t NamedOffset(const std::string& damage) {
  // "game.vxcap: byte 12: expected a record header" gives 12. A message of another shape fails
  // here and returns SIZE_MAX, so the caller's upper bound on the offset fails as well instead of
  // passing on a zero.
  std::smatch match;
  EXPECT_TRUE(std::regex_search(damage, match, std::regex("^game\\.vxcap: byte ([0-9]+): expected "))) << damage;
  return match.empty() ? SIZE_MAX : std::stoul(match[1]);
}

// Where each UpdateScreen record of the whole capture ends.
std::vector<size_t> FrameEnds(const std::vector<uint8_t>& bytes) {
  // Walks the headers without the parser under test, so its answer is an independent one. It
  // believes each length and reads 8 bytes at each offset, so it needs an undamaged capture. A
  // record with no payload still moves on by its header: an UpdateScreen at 848 ends at 856.
  std::vector<size_t> ends;
  for (size_t offset = CaptureHeaderSize; offset < bytes.size();) {
    const uint32_t type = GetLittle32(&bytes[offset]);
    offset += RecordHeaderSize + GetLittle32(&bytes[offset + 4]);
    if (type == UpdateScreenRecord) ends.push_back(offset);
  }
  return ends;
}

// Parses every proper prefix, from the empty file to the one that lacks only its last byte. The
// whole capture must parse without damage first, or the frame ends counted from it would mean
// nothing.
TEST(DamagedCapture, CutAtAnyByteKeepsTheWholeFramesBeforeTheCut) {
  const std::vector<uint8_t>& whole = WholeCapture();
  ASSERT_EQ(Parsed(whole).damage, "");
  const std::vector<size_t> ends = FrameEnds(whole);
  ASSERT_EQ(ends.size(), 3u);
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    const Capture capture = Parsed({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)});
    // A cut on a record boundary is a file that simply ends there.
    if (capture.damage.empty()) {
      // 12 + 8 + 692 + 8 = 720 bytes: the file header, the carried state and the header of one
      // more record. A shorter file must be reported as damaged even when it ends on a record
      // boundary, such as just after the carried state at 712.
      EXPECT_GE(cut, CaptureHeaderSize + RecordHeaderSize + CarriedStateLayout::Size + RecordHeaderSize);
    } else {
      // The damage can lie at the cut itself, where the next byte was expected, or before it, at
      // the start of what was left incomplete, but never beyond the bytes there are.
      EXPECT_LE(NamedOffset(capture.damage), cut);
      const std::vector<CaptureEvent> events = CaptureEvents(capture);
      // After damage the events kept must stop at an UpdateScreen, or there must be none; records
      // of an unfinished frame would otherwise be replayed with no frame to show them.
      ASSERT_FALSE(!events.empty() && events.back().type != UpdateScreenRecord) << "cut at " << cut;
    }
    // An end is the offset just past a frame's last byte, so a cut equal to it still holds the
    // whole frame, hence <= and not <.
    const size_t whole_frames =
        static_cast<size_t>(std::count_if(ends.begin(), ends.end(), [&](size_t end) { return end <= cut; }));
    ASSERT_EQ(capture.frames, whole_frames) << "cut at " << cut;
  }
}

// A cut capture replays to the GL calls the whole one begins with.
TEST(DamagedCapture, CutShortReplaysAsTheWholeOneBegins) {
  const std::vector<uint8_t>& whole = WholeCapture();
  // Every capture goes through here, cut or whole, and a damaged one must still replay without an
  // error, since only its whole frames are left in it.
  auto replayed = [](const Capture& capture) {
    std::string error;
    std::vector<GLCall> calls = ReplayedGLCalls(capture, &error);
    EXPECT_EQ(error, "");
    return calls;
  };
  const std::vector<GLCall> all = replayed(Parsed(whole));
  const std::vector<size_t> ends = FrameEnds(whole);
  // The cuts fall one byte short of the first frame's end, which leaves no whole frame; 9 bytes
  // into the second frame, past its first record's 8-byte header; 100 bytes into the third; and
  // one byte before the end of the file.
  for (size_t cut : {ends[0] - 1, ends[0] + 9, ends[1] + 100, whole.size() - 1}) {
    const Capture capture = Parsed({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)});
    const std::vector<GLCall> calls = replayed(capture);
    ASSERT_LE(calls.size(), all.size());
    // The full run is trimmed to as many calls as the cut one gave, so the comparison is of
    // beginnings. The assertion above must come first: with more calls than the full run, the
    // trimmed range would reach past its end.
    EXPECT_EQ(FirstDifference({all.begin(), all.begin() + static_cast<std::ptrdiff_t>(calls.size())}, calls), "")
        << "cut at " << cut;
  }
}

// Any single byte changed: the reader either accepts the file or names the
// damage (a changed length can put it further on), and whatever it accepts
// stays inside RDRAM.
TEST(DamagedCapture, AnySingleByteChangedIsReadSafely) {
  const std::vector<uint8_t>& whole = WholeCapture();
  // Memory records are applied to a buffer of the largest RDRAM and no more, so a region accepted
  // beyond that would write outside the vector.
  std::vector<uint8_t> rdram(GBI_LARGEST_RDRAM);
  for (size_t at = 0; at < whole.size(); ++at) {
    // The change is an exclusive or, and none of the three is 0, so the byte always differs: 0x04
    // becomes 0x05, 0x84 or 0xFB. They flip the lowest bit, the highest bit and all eight.
    for (uint8_t change : {0x01, 0x80, 0xFF}) {
      std::vector<uint8_t> bytes = whole;
      bytes[at] ^= change;
      const Capture capture = Parsed(bytes);
      // The offset may equal the size, as when a record header is expected where the file ends.
      if (!capture.damage.empty()) EXPECT_LE(NamedOffset(capture.damage), bytes.size()) << "byte " << at;
      std::string error;
      // Visited even when the capture is damaged: the events kept before the damage must be
      // readable too.
      EXPECT_TRUE(VisitCaptureEvents(capture, true, [&](const CaptureEvent& event) {
        if (event.type == MemoryRecord) ApplyMemory(event, rdram.data());
        return true;
      }, &error)) << error;
    }
  }
}

// A capture written by hand, record by record.
struct CaptureBytes {
  // Two pointers cannot convert to bytes, so the braces select the vector's range constructor and
  // copy the 8 bytes of the magic. Members are initialised before the constructor's body runs, so
  // the version word always lands at byte 8 and the first record at 12.
  std::vector<uint8_t> bytes{CaptureMagic, CaptureMagic + sizeof CaptureMagic};
  explicit CaptureBytes(uint32_t version = CaptureVersion) : version(version) { Word(version); }
  uint32_t version;
  // Appends four bytes, little-endian. It is also used on its own to write a header that promises
  // more payload than follows, which Record cannot do.
  CaptureBytes& Word(uint32_t value) {
    bytes.resize(bytes.size() + 4);
    PutLittle32(&bytes[bytes.size() - 4], value);
    return *this;
  }
  // The length field counts bytes, not words: a payload of three words is written as 12. Nothing
  // is checked, so that records with a bad type, size or place can be built.
  CaptureBytes& Record(uint32_t type, std::vector<uint32_t> payload) {
    Word(type).Word(static_cast<uint32_t>(4 * payload.size()));
    for (uint32_t value : payload) Word(value);
    return *this;
  }
  // A sound game record: 8 MiB, the picture over the whole 640 x 480 window,
  // or with one word (at a byte offset in the record) set otherwise.
  // A game record of 8 MiB in a 640 x 480 window, with one field, or two,
  // set otherwise.
  CaptureBytes& Game(size_t field = 0, uint32_t value = 8u << 20, size_t secondField = 0,
                     uint32_t secondValue = 8u << 20) {
    // Words that are not set stay 0, which puts the picture at 0,0 and leaves the host's name
    // empty. Fields are given as byte offsets and divided by 4 to index words.
    std::vector<uint32_t> game(GameRecordLayout::Size / 4);
    game[GameRecordLayout::RdramSize / 4] = 8u << 20;
    game[GameRecordLayout::WindowWidth / 4] = game[GameRecordLayout::PictureWidth / 4] = 640;
    game[GameRecordLayout::WindowHeight / 4] = game[GameRecordLayout::PictureHeight / 4] = 480;
    // The second pair is written first. Left at its default it puts 8 MiB at offset 0, so the
    // named field has to come last to win when both fall on the same word.
    game[secondField / 4] = secondValue;
    game[field / 4] = value;
    return Record(GameRecord, game);
  }
  // The carried state, then (from version 2) the game record, and RomOpen.
  CaptureBytes& Opened() {
    // The carried state is 173 zero words, 692 bytes. Version 2 is then 12 + 700 + 128 + 8 = 848
    // bytes long, and version 1, with no game record, 720.
    Record(CarriedStateRecord, std::vector<uint32_t>(CarriedStateLayout::Size / 4));
    if (version >= 2) Game();
    return Record(RomOpenRecord, {});
  }
};

// One row of the table: a label for the failure output, the file's bytes, and the whole message
// the parser must give, not just a part of it.
struct BadCapture {
  const char* what;
  std::vector<uint8_t> bytes;
  std::string damage;
};

std::vector<BadCapture> BadCaptures() {
  // A record appended after Opened() starts here. The messages point at the field at fault: the
  // record's start for a wrong type or order, 4 further for its length, 8 further for its payload.
  const size_t opened = CaptureBytes().Opened().bytes.size();  // 848
  const size_t carried = CaptureHeaderSize + RecordHeaderSize + CarriedStateLayout::Size;  // 712
  auto at = [](size_t offset, const std::string& what) {
    return "game.vxcap: byte " + std::to_string(offset) + ": expected " + what;
  };
  CaptureBytes version;
  // Only the low byte of the version word in the file changes. The version member keeps its value,
  // so Opened() still writes a game record, but the parser must stop at byte 8 before it gets
  // there.
  version.bytes[8] = 3;
  const size_t game = carried + RecordHeaderSize;  // the game record's payload
  // Leaves the file at 712 bytes, so that a game record added next has its payload at 720, the
  // offset held in game.
  auto withCarried = [] {
    CaptureBytes bytes;
    bytes.Record(CarriedStateRecord, std::vector<uint32_t>(173));
    return bytes;
  };
  // The window is judged as a whole, so the message names the width's offset even when the height
  // is at fault.
  auto window = [&](uint32_t width, uint32_t height) {
    return at(game + GameRecordLayout::WindowWidth,
              "a window of 1 to 8,192 pixels a side and at most 8,294,400 pixels (3840 x 2160), found " +
                  std::to_string(width) + " x " + std::to_string(height) +
                  " (--size draws the capture in another window)");
  };
  // Likewise, a picture that does not fit is named at its x, whichever of its four numbers is
  // wrong.
  auto picture = [&](const std::string& found) {
    return at(game + GameRecordLayout::PictureX,
              "a picture of at least 1 x 1 inside the window of 640 x 480, found " + found);
  };
  // Several rows sit just past a limit. Memory from 0x7FFFFC with two data words ends at 0x800004,
  // 4 bytes over 8 MiB; from 0xFFFFFFFC it ends at 0x100000004, a sum that would wrap to 4 in 32
  // bits and look small. A window of 8192 x 1013 has 8,298,496 pixels, over the 8,294,400 allowed
  // though each side is within its own limit. A picture 640 wide at x 200 reaches 840 in a window
  // of 640.
  return {
      {"foreign",
       {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0},
       at(0, "a capture, which starts with the 8 bytes 56 58 43 41 50 0D 0A 1A (\"VXCAP\"), found the bytes 50 4B 03 04 "
             "00 00 00 00")},
      {"empty", {}, at(0, "a capture, which starts with the 8 bytes 56 58 43 41 50 0D 0A 1A (\"VXCAP\"), found an "
                          "empty file")},
      {"foreign and short", {'P', 'K', 3}, at(0, "a capture, which starts with the 8 bytes 56 58 43 41 50 0D 0A 1A "
                                                 "(\"VXCAP\"), found 3 bytes: 50 4B 03")},
      {"magic cut short", {CaptureMagic, CaptureMagic + 5}, at(0, "a capture, which starts with the 8 bytes 56 58 43 41 "
                                                                  "50 0D 0A 1A (\"VXCAP\"), found only 5 bytes")},
      {"magic alone", {CaptureMagic, CaptureMagic + 8}, at(8, "the format version (4 bytes), found 0 bytes")},
      {"other version", version.Opened().bytes, at(8, "format version 1 to 2, found 3")},
      {"no records", CaptureBytes().bytes, at(12, "a record header (8 bytes), found 0 bytes")},
      {"no carried state", CaptureBytes().Record(RomOpenRecord, {}).bytes,
       at(12, "the carried-state record first, found a RomOpen record")},
      {"task before RomOpen",
       CaptureBytes(1).Record(CarriedStateRecord, std::vector<uint32_t>(173)).Record(ProcessDListRecord, {0x1000}).bytes,
       at(carried, "a RomOpen record after the carried state, found a ProcessDList record")},
      {"RomOpen before a game record",
       CaptureBytes().Record(CarriedStateRecord, std::vector<uint32_t>(173)).Record(RomOpenRecord, {}).bytes,
       at(carried, "a game record after the carried state, found a RomOpen record")},
      {"second game's RomOpen alone", CaptureBytes().Opened().Record(RomClosedRecord, {}).Record(RomOpenRecord, {}).bytes,
       at(opened + 8, "a game record before RomOpen, found none")},
      {"game record and no RomOpen",
       CaptureBytes().Record(CarriedStateRecord, std::vector<uint32_t>(173)).Game().Record(ProcessDListRecord, {0}).bytes,
       at(carried + 8 + GameRecordLayout::Size, "a RomOpen record after the game record, found a ProcessDList record")},
      {"file ends after a game record", CaptureBytes().Opened().Record(RomClosedRecord, {}).Game().bytes,
       at(opened + 16 + GameRecordLayout::Size, "a record header (8 bytes), found 0 bytes")},
      {"game record of 4 bytes", CaptureBytes().Record(CarriedStateRecord, std::vector<uint32_t>(173)).Record(GameRecord, {0}).bytes,
       at(carried + 4, "a length of 120 for a game record, found 4")},
      {"type 0", CaptureBytes().Opened().Record(0, {}).bytes, at(opened, "a record type from 1 to 8, found 0")},
      {"type 9", CaptureBytes().Opened().Record(9, {}).bytes, at(opened, "a record type from 1 to 8, found 9")},
      {"type 8 in version 1", CaptureBytes(1).Opened().Record(8, {}).bytes,
       at(carried + 8, "a record type from 1 to 7, found 8")},
      {"second carried state", CaptureBytes().Opened().Record(CarriedStateRecord, std::vector<uint32_t>(173)).bytes,
       at(opened, "one carried-state record, found a second")},
      {"width of 8 bytes", CaptureBytes().Opened().Record(ViWidthRecord, {320, 0}).bytes,
       at(opened + 4, "a length of 4 for a ViWidthChanged record, found 8")},
      {"memory of no words", CaptureBytes().Opened().Record(MemoryRecord, {0x1000}).bytes,
       at(opened + 4, "a memory record's length to be 8 or more and a multiple of 4, found 4")},
      {"memory record cut short", CaptureBytes().Opened().Word(MemoryRecord).Word(400).Word(0x1000).bytes,
       at(opened + 8, "the record's 400 bytes, found 4 bytes")},
      {"memory past 8 MiB", CaptureBytes().Opened().Record(MemoryRecord, {0x7FFFFC, 1, 2}).bytes,
       at(opened + 8, "a word-aligned region inside the 8 MiB of RDRAM, found 0x7FFFFC to 0x800004")},
      {"memory far outside", CaptureBytes().Opened().Record(MemoryRecord, {0xFFFFFFFC, 1, 2}).bytes,
       at(opened + 8, "a word-aligned region inside the 8 MiB of RDRAM, found 0xFFFFFFFC to 0x100000004")},
      {"memory not word-aligned", CaptureBytes().Opened().Record(MemoryRecord, {0x1002, 1}).bytes,
       at(opened + 8, "a word-aligned region inside the 8 MiB of RDRAM, found 0x1002 to 0x1006")},
      // Between games the plugin records nothing.
      {"task after RomClosed", CaptureBytes().Opened().Record(RomClosedRecord, {}).Record(ProcessDListRecord, {0}).bytes,
       at(opened + 8, "a game record or the end after RomClosed, found a ProcessDList record")},
      {"frame after RomClosed in version 1",
       CaptureBytes(1).Opened().Record(RomClosedRecord, {}).Record(UpdateScreenRecord, {}).bytes,
       at(carried + 16, "a RomOpen record or the end after RomClosed, found a UpdateScreen record")},
      // Each field of the game record keeps its rule.
      {"no RDRAM", CaptureBytes().Record(CarriedStateRecord, std::vector<uint32_t>(173)).Game(GameRecordLayout::RdramSize, 0).bytes,
       at(game + GameRecordLayout::RdramSize, "an RDRAM size from 1 byte to 8 MiB (8,388,608 bytes), found 0")},
      {"16 MiB of RDRAM",
       CaptureBytes().Record(CarriedStateRecord, std::vector<uint32_t>(173)).Game(GameRecordLayout::RdramSize, 16u << 20).bytes,
       at(game + GameRecordLayout::RdramSize, "an RDRAM size from 1 byte to 8 MiB (8,388,608 bytes), found 16,777,216")},
      {"window 0 wide", withCarried().Game(GameRecordLayout::WindowWidth, 0).bytes, window(0, 480)},
      {"window 8193 high", withCarried().Game(GameRecordLayout::WindowHeight, 8193).bytes, window(640, 8193)},
      {"window 65535 wide", withCarried().Game(GameRecordLayout::WindowWidth, 65535).bytes, window(65535, 480)},
      {"window of more pixels than 3840 x 2160", withCarried().Game(GameRecordLayout::WindowWidth, 17281).bytes,
       window(17281, 480)},
      {"window of more pixels than 3840 x 2160, its sides within 8,192",
       withCarried().Game(GameRecordLayout::WindowWidth, 8192, GameRecordLayout::WindowHeight, 1013).bytes,
       window(8192, 1013)},
      {"picture past the window's right",
       withCarried().Game(GameRecordLayout::PictureX, 200).bytes, picture("640 x 480 at 200,0")},
      {"picture x below 0, as a signed number would be",
       withCarried().Game(GameRecordLayout::PictureX, 0xFFFFFFF0).bytes, picture("640 x 480 at 4294967280,0")},
      {"picture of no height", withCarried().Game(GameRecordLayout::PictureHeight, 0).bytes,
       picture("640 x 0 at 0,0")},
      {"host's name with bytes after its end", withCarried().Game(GameRecordLayout::Host + 4, 0x41).bytes,
       at(game + GameRecordLayout::Host + 4,
          "the host's name padded with NULs to its 32 bytes, found a byte other than NUL after them")},
  };
}

// Compares the full text, so a change to the wording of any parser message has to be made in the
// table too.
TEST(DamagedCapture, EachBadRecordIsNamedWithItsOffset) {
  for (const BadCapture& bad : BadCaptures()) {
    EXPECT_EQ(Parsed(bad.bytes).damage, bad.damage) << bad.what;
  }
}

// A replay asked for a window of its own (--size) takes any recorded window
// and picture: they only say whether the picture filled its window.
TEST(DamagedCapture, AWindowOfItsOwnTakesAnyRecordedWindow) {
  // One value for each way a recorded window can be refused: a side too long, a side of 0, and a
  // picture that starts beyond the window.
  for (const auto& [field, value] : {std::pair<size_t, uint32_t>{GameRecordLayout::WindowWidth, 8193},
                                     {GameRecordLayout::WindowHeight, 0}, {GameRecordLayout::PictureX, 4000}}) {
    const std::vector<uint8_t> bytes = CaptureBytes()
                                           .Record(CarriedStateRecord, std::vector<uint32_t>(173))
                                           .Game(field, value)
                                           .Record(RomOpenRecord, {})
                                           .Record(UpdateScreenRecord, {})
                                           .bytes;
    // The same bytes must be refused without the flag, or their acceptance below would prove
    // nothing.
    EXPECT_NE(Parsed(bytes).damage, "") << field;
    Capture capture;
    // Must be set before ParseCapture, which checks the game record as it reads it.
    capture.windowGiven = true;
    ParseCapture(bytes, "game.vxcap", &capture);
    EXPECT_EQ(capture.damage, "") << field;
    EXPECT_EQ(capture.frames, 1u);
  }
}

// A pipe is read to its cap and no further: a capture that reaches the cap
// may go on past it, and is taken as cut off there, saying why; one byte
// more of room and the same capture is whole.
TEST(DamagedCapture, APipeIsReadToItsCapAtMost) {
  // 848 + 12 + 8 = 868 bytes, tried with caps of 868 and 869. At 868 the reader has used up its
  // allowance without seeing the end of the pipe, so it cannot tell a whole capture from a longer
  // one.
  const std::vector<uint8_t> bytes =
      CaptureBytes().Opened().Record(ProcessDListRecord, {0x1000}).Record(UpdateScreenRecord, {}).bytes;
  for (const uint64_t cap : {uint64_t{bytes.size()}, uint64_t{bytes.size()} + 1}) {
    SCOPED_TRACE(cap);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The whole capture is written before anything reads, which works only while it fits in the
    // pipe's buffer; a much larger one would block here.
    ASSERT_EQ(write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // The reader sees the end of the pipe only once the writing side is closed; left open, the run
    // with the larger cap would wait for more.
    close(ends[1]);
    Capture capture;
    std::string error;
    // Reaching the cap is not a failure to load: the call returns true in both runs, and the cut
    // is told through damage.
    ASSERT_TRUE(LoadCaptureFrom(ends[0], {}, "piped", &capture, &error, cap)) << error;
    if (cap == bytes.size()) {
      EXPECT_EQ(capture.damage, "piped: byte " + std::to_string(bytes.size()) +
                                    ": expected the capture to go on or end, found it cut off (a capture through a pipe "
                                    "is read to " + std::to_string(bytes.size()) + " bytes at most: save a larger one "
                                    "to a file)");
      // The last frame ended exactly at the cap, so it is whole and is kept.
      EXPECT_EQ(capture.frames, 1u);
    } else {
      EXPECT_EQ(capture.damage, "");
      EXPECT_EQ(capture.frames, 1u);
    }
  }
}

// Type 9 is out of range, so the damage comes after a second task that no UpdateScreen has closed.
// That task was read without fault but belongs to an unfinished frame, and has to go with it.
TEST(DamagedCapture, AFrameBeforeTheDamageIsKeptAndTheTaskAfterItGoes) {
  const Capture capture = Parsed(CaptureBytes()
                                     .Opened()
                                     .Record(ProcessDListRecord, {0x1000})
                                     .Record(UpdateScreenRecord, {})
                                     .Record(ProcessDListRecord, {0x2000})
                                     .Record(9, {})
                                     .bytes);
  EXPECT_NE(capture.damage, "");
  EXPECT_EQ(capture.frames, 1u);
  const std::vector<CaptureEvent> events = CaptureEvents(capture);
  // The carried state is not among the events, and neither is the task at 0x2000.
  ASSERT_EQ(events.size(), 4u);  // the game record, RomOpen, the task, UpdateScreen
  EXPECT_EQ(events.back().type, UpdateScreenRecord);
}

// Either sign is enough: the magic under any name, even with only its first five bytes left, or
// the extension over any contents. The last case has neither.
TEST(Capture, IsKnownByItsMagicOrItsExtension) {
  const std::vector<uint8_t>& whole = WholeCapture();
  EXPECT_TRUE(IsCapture("run.bin", {whole.begin(), whole.begin() + 8}));
  EXPECT_TRUE(IsCapture("cut.bin", {'V', 'X', 'C', 'A', 'P'}));
  EXPECT_TRUE(IsCapture("foreign.vxcap", {'{', '}'}));
  EXPECT_FALSE(IsCapture("my.scene", {'v', 'i', '-', 'w', 'i', 'd', 't', 'h'}));
}
}  // namespace

// Frame sizes above 64 KiB are counted as they are, beside the small ones.
TEST(CaptureInfo, GivesTheSmallestMedianAndLargestFrame) {
  // The first frame counts the records before it except the carried state: 128 for the game
  // record, 8 for RomOpen, 12 for the task and 8 for UpdateScreen make 156.
  CaptureBytes bytes;
  bytes.Opened().Record(ProcessDListRecord, {0x1000}).Record(UpdateScreenRecord, {});  // 156 bytes with its game
  // The first word is the address and the other 20,000 are data, so the record takes 8 + 80,004
  // bytes; with the task and UpdateScreen the frame is 80,032, which 16 bits would cut to 14,496.
  std::vector<uint32_t> memory(1 + 20000, 0);
  memory[0] = 0x1000;
  bytes.Record(MemoryRecord, memory).Record(ProcessDListRecord, {0x1000}).Record(UpdateScreenRecord, {});  // 80,032
  // Three equal small frames put the median well away from the mean: sorted, the sizes are 20, 20,
  // 20, 156 and 80,032, and the middle one is 20.
  for (int i = 0; i < 3; ++i) bytes.Record(ProcessDListRecord, {0x1000}).Record(UpdateScreenRecord, {});  // 20
  const Capture capture = Parsed(bytes.bytes);
  ASSERT_EQ(capture.damage, "");
  std::string text, error;
  // The description arrives in parts, which are joined before the search because the expected text
  // spans two lines.
  ASSERT_TRUE(DescribeCapture(capture, 0, {}, [&](const std::string& part) { text += part; }, &error)) << error;
  EXPECT_NE(text.find("frames 5, tasks 5, commands 0\nbytes per frame: smallest 20, median 20, largest 80,032\n"),
            std::string::npos)
      << text;
}
