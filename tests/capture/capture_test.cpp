// A live run with capture on against its replay, through the recording
// plugin: the replay makes the same GL calls, call for call and bit for bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "dlist/gbi.h"
#include "host/scene_runner.h"
#include "host/swapped_memory.h"
#include "recording_plugin.h"
#include "replay/playback/capture_replay.h"
#include "scenes/scenes.h"
#include "test_support/temporary_path.h"

namespace {
namespace fs = std::filesystem;

// VEXTO_CAPTURE for one scope.
struct CaptureVariable {
  explicit CaptureVariable(const std::string& path) { setenv("VEXTO_CAPTURE", path.c_str(), 1); }
  ~CaptureVariable() { unsetenv("VEXTO_CAPTURE"); }
};

void LoadRecordingPlugin(BundledHost& host) {
  ASSERT_TRUE(host.Load(VEXTO_RECORDING_PLUGIN)) << host.Error();
  ASSERT_TRUE(RecordedCalls(host).empty()) << "the plugin kept its state from an earlier load";
}

void RunFrames(BundledHost& host, const Scene& scene) {
  SceneRunner runner(host);
  for (const SceneFrame& frame : scene.frames) runner.RunWithoutReadBack(frame);
}

// The scene as a game of its own, captured to path; the GL calls it made.
std::vector<GLCall> RunCaptured(const Scene& scene, const std::string& path) {
  BundledHost host;
  LoadRecordingPlugin(host);
  CaptureVariable variable(path);
  host.StartGame();
  RunFrames(host, scene);
  host.CloseGame();
  return RecordedCalls(host);
}

Capture LoadedCapture(const std::string& path) {
  Capture capture;
  std::string error;
  EXPECT_TRUE(LoadCapture(path, &capture, &error)) << error;
  EXPECT_EQ(capture.damage, "");
  return capture;
}

std::vector<GLCall> Replayed(const Capture& capture) {
  std::string error;
  std::vector<GLCall> calls = ReplayedGLCalls(capture, &error);
  EXPECT_EQ(error, "");
  return calls;
}

size_t Count(const Capture& capture, CaptureRecord type) {
  const std::vector<CaptureEvent> events = CaptureEvents(capture);
  return static_cast<size_t>(
      std::count_if(events.begin(), events.end(), [&](const CaptureEvent& event) { return event.type == type; }));
}

TEST(CaptureReplay, MakesTheLiveRunsGLCallsForEveryLibraryScene) {
  for (const Scene& scene : LibraryScenes()) {
    SCOPED_TRACE(scene.name);
    const TemporaryPath path("capture_test_" + scene.name + ".vxcap");
    const std::vector<GLCall> live = RunCaptured(scene, path);
    const Capture capture = LoadedCapture(path);
    EXPECT_EQ(capture.frames, scene.frames.size());
    EXPECT_EQ(Count(capture, ProcessDListRecord), scene.frames.size());
    const std::vector<GLCall> replayed = Replayed(capture);
    ASSERT_FALSE(live.empty());
    EXPECT_EQ(FirstDifference(live, replayed), "");
  }
}

// A game that leaves state behind, then a captured one whose one task draws
// with it; the GL calls from the captured game's RomOpen on.
std::vector<GLCall> RunAfterAnotherGame(const std::string& path) {
  BundledHost host;
  LoadRecordingPlugin(host);
  host.StartGame();
  RunFrames(host, LitMeshScene());
  const uint32_t setUp = 0x30000;
  host.WriteCommands(setUp, {gbi_segment(5, 0x40000), gbi_setfillcolor(gbi_rgba5551(3, 20, 9, 1)), gbi_enddl()});
  host.RunTask(setUp);
  host.CloseGame();

  const int32_t identity[16] = {65536, 0, 0, 0, 0, 65536, 0, 0, 0, 0, 65536, 0, 0, 0, 0, 65536};
  uint32_t matrix[GBI_MTX_WORDS];
  gbi_encode_mtx_fixed(identity, matrix);
  host.WriteWords(0x40100, matrix, GBI_MTX_WORDS);
  const uint32_t list = 0x50000;
  host.WriteCommands(list, {gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD, gbi_segmented(5, 0x100)), gbi_tri1(0, 1, 2, 0),
                            gbi_tri1(3, 4, 5, 0), gbi_fillrect(8, 8, 40, 40), gbi_enddl()});
  CaptureVariable variable(path);
  const size_t before = RecordedCalls(host).size();
  host.StartGame();
  host.RunTask(list);
  host.Present();
  host.CloseGame();
  const std::vector<GLCall>& calls = RecordedCalls(host);
  return {calls.begin() + static_cast<std::ptrdiff_t>(before), calls.end()};
}

// The state a game leaves behind (segments, lights, vertices, geometry mode,
// fill colour, VI width) is what the next game's first task draws with.
TEST(CaptureReplay, PutsBackTheStateCarriedIntoTheCapturedRomOpen) {
  const TemporaryPath path("capture_test_carried.vxcap");
  const std::vector<GLCall> live = RunAfterAnotherGame(path);
  const Capture capture = LoadedCapture(path);
  EXPECT_EQ(Count(capture, ViWidthRecord), 0u);
  const std::vector<GLCall> replayed = Replayed(capture);
  // Before its RomOpen the replay puts the state back with commands, whose GL
  // calls go nowhere: there is no context yet.
  ASSERT_GE(replayed.size(), live.size());
  const std::vector<GLCall> tail(replayed.end() - static_cast<std::ptrdiff_t>(live.size()), replayed.end());
  EXPECT_EQ(FirstDifference(live, tail), "");
}

// A scene of hand-written frames: a fill rectangle's list, shown twice, then
// with its colour changed; a word beside it is never read.
Scene RepeatedFrameScene() {
  std::vector<uint32_t> list;
  for (const GbiCommand& command : {gbi_setscissor(0, 0, 320, 240), gbi_setfillcolor(gbi_rgba5551(31, 0, 0, 1)),
                                    gbi_fillrect(0, 0, 100, 100), gbi_enddl()}) {
    list.push_back(command.w0);
    list.push_back(command.w1);
  }
  list.push_back(0xDEADBEEF);  // never read
  SceneFrame first{320, 0x1000, {{0x1000, list}}, {}};
  SceneFrame repeated{320, 0x1000, {}, {}};
  SceneFrame changed{320, 0x1000, {{0x100C, {gbi_rgba5551(0, 31, 0, 1)}}}, {}};
  return {"repeated", {first, repeated, changed}};
}

struct Region {
  uint32_t address, length;
  bool operator==(const Region&) const = default;
};

// The memory each task came with, task by task.
std::vector<std::vector<Region>> MemoryPerTask(const Capture& capture) {
  std::vector<std::vector<Region>> tasks(1);
  for (const CaptureEvent& event : CaptureEvents(capture)) {
    if (event.type == MemoryRecord) tasks.back().push_back({event.value, event.length});
    if (event.type == ProcessDListRecord) tasks.emplace_back();
  }
  tasks.pop_back();
  return tasks;
}

TEST(Capture, StoresTheBytesATaskReadOnceAndAgainOnlyWhenTheyChange) {
  const TemporaryPath path("capture_test_repeated.vxcap");
  RunCaptured(RepeatedFrameScene(), path);
  const std::vector<std::vector<Region>> tasks = MemoryPerTask(LoadedCapture(path));
  ASSERT_EQ(tasks.size(), 3u);
  EXPECT_EQ(tasks[0], (std::vector<Region>{{0x1000, 32}}));
  EXPECT_EQ(tasks[1], std::vector<Region>{});
  EXPECT_EQ(tasks[2], (std::vector<Region>{{0x100C, 4}}));
}

TEST(Capture, TakesEveryGameOfTheRunIntoOneFile) {
  const TemporaryPath path("capture_test_two-games.vxcap");
  const TemporaryPath removed("capture_test_removed.vxcap");
  std::vector<GLCall> live;
  {
    BundledHost host;
    LoadRecordingPlugin(host);
    CaptureVariable variable(path);
    for (const Scene& scene : {LitMeshScene(), NestedListsScene()}) {
      host.StartGame();
      RunFrames(host, scene);
      host.CloseGame();
    }
    live = RecordedCalls(host);
    // A file removed between games starts anew, with its header.
    std::remove(removed.c_str());
    setenv("VEXTO_CAPTURE", removed.c_str(), 1);
    host.StartGame();
    host.CloseGame();
    std::remove(removed.c_str());
    host.StartGame();
    RunFrames(host, NestedListsScene());
    host.CloseGame();
  }
  const Capture again = LoadedCapture(removed);
  EXPECT_EQ(again.frames, NestedListsScene().frames.size());
  const Capture capture = LoadedCapture(path);
  EXPECT_EQ(Count(capture, RomOpenRecord), 2u);
  EXPECT_EQ(Count(capture, RomClosedRecord), 2u);
  EXPECT_EQ(capture.frames, LitMeshScene().frames.size() + NestedListsScene().frames.size());
  EXPECT_EQ(FirstDifference(live, Replayed(capture)), "");
}

// The host's trace sees every command whether or not a capture takes the
// trace too, and whether it is set before the capture starts or during it.
TEST(Capture, LeavesTheHostsOwnCommandTraceWorking) {
  using SetTrace = void(PLUGIN_CALL*)(CommandTrace, void*);
  const CommandTrace count = [](void* counter, uint32_t, uint32_t, uint32_t, uint32_t) {
    ++*static_cast<int*>(counter);
  };
  auto commandsTraced = [&](const char* capturePath, bool setDuringCapture) {
    BundledHost host;
    LoadRecordingPlugin(host);
    const auto setTrace = reinterpret_cast<SetTrace>(host.Symbol("SetCommandTrace"));
    int commands = 0;
    if (capturePath) setenv("VEXTO_CAPTURE", capturePath, 1);
    if (!setDuringCapture) setTrace(count, &commands);
    host.StartGame();
    if (setDuringCapture) setTrace(count, &commands);
    RunFrames(host, NestedListsScene());
    setTrace(nullptr, nullptr);
    host.RunTask(NestedListsScene().frames[0].taskStart);
    host.Present();
    host.CloseGame();
    unsetenv("VEXTO_CAPTURE");
    return commands;
  };
  const int uncaptured = commandsTraced(nullptr, false);
  ASSERT_GT(uncaptured, 0);
  const TemporaryPath path("capture_test_traced.vxcap");
  EXPECT_EQ(commandsTraced(path.c_str(), false), uncaptured);
  EXPECT_EQ(commandsTraced(path.c_str(), true), uncaptured);
  // The task run after the host's trace was taken away is captured still.
  const Capture capture = LoadedCapture(path);
  EXPECT_EQ(capture.frames, NestedListsScene().frames.size() + 1);
}

// A killed emulator leaves the file as it stood after the last frame shown.
TEST(CaptureFile, IsWholeAfterEveryFrame) {
  const TemporaryPath path("capture_test_growing.vxcap");
  const Scene scene = MixedFrameScene(3);
  BundledHost host;
  LoadRecordingPlugin(host);
  CaptureVariable variable(path);
  host.StartGame();
  SceneRunner runner(host);
  for (size_t frame = 0; frame < scene.frames.size(); ++frame) {
    runner.RunWithoutReadBack(scene.frames[frame]);
    const Capture capture = LoadedCapture(path);
    EXPECT_EQ(capture.frames, frame + 1);
  }
  host.CloseGame();
}

struct UnwritableFile {
  const char* name;
  const char* path;
  const char* reason;
};

class CaptureFileThatCannotBeWritten : public ::testing::TestWithParam<UnwritableFile> {};

// One message through the plugin's message channel, and the games go on
// drawing as they would uncaptured.
TEST_P(CaptureFileThatCannotBeWritten, GivesOneMessageAndTheGameGoesOn) {
  auto twoGames = [](const char* capturePath, std::vector<ShownMessage>* messages) {
    BundledHost host;
    LoadRecordingPlugin(host);
    if (capturePath) setenv("VEXTO_CAPTURE", capturePath, 1);
    for (int game = 0; game < 2; ++game) {
      host.StartGame();
      RunFrames(host, LitMeshScene());
      host.CloseGame();
    }
    unsetenv("VEXTO_CAPTURE");
    *messages = ShownMessages(host);
    return RecordedCalls(host);
  };
  std::vector<ShownMessage> messages;
  const std::vector<GLCall> uncaptured = twoGames(nullptr, &messages);
  const std::vector<GLCall> calls = twoGames(GetParam().path, &messages);
  const std::string text = std::string("Cannot write the capture file ") + GetParam().path + ": " + GetParam().reason +
                           ". The game goes on without a capture.";
  EXPECT_EQ(messages, (std::vector<ShownMessage>{{text, "Vexto's OpenGL v0.01a", 0x10, nullptr}}));
  EXPECT_EQ(FirstDifference(uncaptured, calls), "");
}

INSTANTIATE_TEST_SUITE_P(Files, CaptureFileThatCannotBeWritten,
                         ::testing::Values(UnwritableFile{"missing_folder", "/nonexistent-folder/game.vxcap",
                                                          "No such file or directory"},
                                           UnwritableFile{"full_device", "/dev/full", "No space left on device"}),
                         [](const ::testing::TestParamInfo<UnwritableFile>& info) { return info.param.name; });

// Lists of random commands with random operands: records anywhere in and
// beyond the lists' region, lists that start at any byte, branches and calls
// that loop, segments set and used, any VI width. Whatever a broken list
// reads, the capture holds, so its replay makes the same calls.
TEST(CaptureReplay, MakesTheLiveRunsGLCallsForRandomLists) {
  constexpr uint8_t Opcodes[] = {G_MTX,      G_MOVEMEM, G_VTX,  G_DL,         G_CLEARGEOMETRYMODE, G_SETGEOMETRYMODE,
                                 G_MOVEWORD, G_POPMTX,  G_TRI1, G_SETSCISSOR, G_FILLRECT,          G_SETFILLCOLOR,
                                 0x00,       0xE7};
  constexpr uint32_t Region = 0x10000;
  uint64_t seed = 0x9E3779B97F4A7C15u;
  auto next = [&] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return static_cast<uint32_t>(seed);
  };
  const TemporaryPath path("capture_test_random.vxcap");
  std::vector<GLCall> live;
  {
    BundledHost host;
    LoadRecordingPlugin(host);
    CaptureVariable variable(path);
    host.StartGame();
    for (int frame = 0; frame < 40; ++frame) {
      std::vector<uint32_t> words(Region / 4);
      for (size_t i = 0; i < words.size(); i += 2) {
        const uint32_t opcode = next() % 64 ? Opcodes[next() % sizeof Opcodes] : G_ENDDL;
        words[i] = opcode << 24 | (next() & 0x00FFFFFF);
        // Mostly inside the region, through segment 0 or another; sometimes
        // anywhere at all.
        const uint32_t w1 = next();
        words[i + 1] = next() % 8 ? (w1 & 0x0F000000) | (w1 % Region) : w1;
      }
      host.WriteWords(0, words.data(), static_cast<uint32_t>(words.size()));
      if (frame % 3 == 0) host.SetViWidth(next() % 4096);
      host.RunTask(next() % Region);
      host.Present();
    }
    host.CloseGame();
    live = RecordedCalls(host);
  }
  ASSERT_GT(live.size(), 1000u);
  EXPECT_EQ(FirstDifference(live, Replayed(LoadedCapture(path))), "");
}
}  // namespace

namespace {
// The capture as version 1 wrote it: no game records.
std::vector<uint8_t> AsVersion1(const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> old(bytes.begin(), bytes.begin() + CaptureHeaderSize);
  PutLittle32(&old[8], 1);
  for (size_t offset = CaptureHeaderSize; offset < bytes.size();) {
    const size_t end = offset + RecordHeaderSize + GetLittle32(&bytes[offset + 4]);
    if (GetLittle32(&bytes[offset]) != GameRecord) old.insert(old.end(), bytes.begin() + offset, bytes.begin() + end);
    offset = end;
  }
  return old;
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}
}  // namespace

// A capture of version 1 replays as it did: in 640 x 480, with 8 MiB of RDRAM.
TEST(CaptureReplay, ReadsCapturesOfVersion1) {
  const TemporaryPath path("capture_test_version1.vxcap");
  const std::vector<GLCall> live = RunCaptured(MixedFrameScene(2), path);
  Capture capture;
  ParseCapture(AsVersion1(FileBytes(path)), "version1.vxcap", &capture);
  ASSERT_EQ(capture.damage, "");
  EXPECT_EQ(capture.version, 1u);
  EXPECT_EQ(capture.frames, 2u);
  EXPECT_EQ(FirstDifference(live, Replayed(capture)), "");
}

// The game record says where the game ran: the ROM header's CRCs and name,
// the RDRAM size, the window and the picture in it, the writer and the host.
TEST(Capture, RecordsWhereEachGameRan) {
  const TemporaryPath path("capture_test_game.vxcap");
  {
    BundledHost host;
    LoadRecordingPlugin(host);
    uint8_t* header = host.RomHeader().data();
    StoreEmulatedWord(header, 0x10, 0x635A2BFF);
    StoreEmulatedWord(header, 0x14, 0x8B022326);
    const char name[] = "SUPER MARIO 64      ";
    for (uint32_t i = 0; i < 20; i += 4) StoreEmulatedWord(header, 0x20 + i, GetBig32(reinterpret_cast<const uint8_t*>(name) + i));
    CaptureVariable variable(path);
    host.StartGame();
    RunFrames(host, MixedFrameScene(1));
    host.CloseGame();
  }
  const Capture capture = LoadedCapture(path);
  std::vector<CapturedGameInfo> games;
  std::string error;
  ASSERT_TRUE(VisitCaptureEvents(capture, false, [&](const CaptureEvent& event) {
    if (event.type == GameRecord) games.push_back(ReadGameRecord(event.payload));
    return true;
  }, &error)) << error;
  ASSERT_EQ(games.size(), 1u);
  const CapturedGameInfo& game = games[0];
  EXPECT_EQ(game.name, "SUPER MARIO 64");
  EXPECT_EQ(game.crc1, 0x635A2BFFu);
  EXPECT_EQ(game.crc2, 0x8B022326u);
  EXPECT_EQ(game.rdramSize, 8u << 20);
  EXPECT_EQ(std::vector<uint32_t>({game.windowWidth, game.windowHeight, game.pictureX, game.pictureY,
                                   game.pictureWidth, game.pictureHeight}),
            std::vector<uint32_t>({640, 480, 0, 0, 640, 480}));
  EXPECT_EQ(game.writer, PluginName);
  EXPECT_EQ(game.host, program_invocation_short_name);
}

namespace {
// The first game record's RDRAM size set to size.
std::vector<uint8_t> WithRdramSize(std::vector<uint8_t> bytes, uint32_t size) {
  for (size_t offset = CaptureHeaderSize; offset < bytes.size();) {
    if (GetLittle32(&bytes[offset]) == GameRecord) {
      PutLittle32(&bytes[offset + RecordHeaderSize + GameRecordLayout::RdramSize], size);
      break;
    }
    offset += RecordHeaderSize + GetLittle32(&bytes[offset + 4]);
  }
  return bytes;
}

// The records each task skipped as lying outside RDRAM.
std::vector<uint32_t> SkippedPerTask(const Capture& capture) {
  std::vector<uint32_t> skipped;
  ReplayHooks hooks;
  hooks.taskEnded = [&](size_t, const TaskReport& report) { skipped.push_back(report.SkippedRecords); };
  std::string error;
  EXPECT_EQ(ReplayCaptureFile(capture, VEXTO_RECORDING_PLUGIN, hooks, &error), ReplayResult::Done) << error;
  return skipped;
}
}  // namespace

// Two vertices that straddle the end of 4 MiB, read live with 8 MiB: a replay
// told the game had 4 MiB skips them, as the live run would have.
TEST(CaptureReplay, ReadsInsideTheCapturedRdramSize) {
  std::vector<uint32_t> list;
  for (const GbiCommand& command : {gbi_vtx(0, 2, 0x3FFFF0), gbi_enddl()}) {
    list.push_back(command.w0);
    list.push_back(command.w1);
  }
  const std::vector<uint32_t> vertices(8, 0x00010002);
  const Scene scene{"straddling", {{320, 0x1000, {{0x1000, list}, {0x3FFFF0, vertices}}, {}}}};
  const TemporaryPath path("capture_test_straddling.vxcap");
  RunCaptured(scene, path);
  const std::vector<uint8_t> bytes = FileBytes(path);
  Capture eight, four;
  ParseCapture(bytes, "eight.vxcap", &eight);
  ParseCapture(WithRdramSize(bytes, 4u << 20), "four.vxcap", &four);
  ASSERT_EQ(four.damage, "");
  EXPECT_EQ(SkippedPerTask(eight), std::vector<uint32_t>{0});
  EXPECT_EQ(SkippedPerTask(four), std::vector<uint32_t>{1});
}
