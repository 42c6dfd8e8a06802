// A live run with capture on against its replay, through the recording
// plugin: the replay makes the same GL calls, call for call and bit for bit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "dlist/gbi.h"
#include "host/display_list_encoder.h"
#include "host/scene_runner.h"
#include "recording_plugin.h"
#include "replay/capture_replay.h"
#include "scenes/scenes.h"

namespace {
namespace fs = std::filesystem;

std::string TemporaryPath(const std::string& name) { return ::testing::TempDir() + "capture_test_" + name; }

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

std::vector<GLCall> Replayed(const Capture& capture, const ReplayHooks& hooks = {}) {
  BundledHost host;
  LoadRecordingPlugin(host);
  std::string error;
  EXPECT_EQ(ReplayCapture(host, capture, VEXTO_RECORDING_PLUGIN, hooks, &error), ReplayResult::Done) << error;
  return RecordedCalls(host);
}

size_t Count(const Capture& capture, CaptureRecord type) {
  return static_cast<size_t>(std::count_if(capture.events.begin(), capture.events.end(),
                                           [&](const CaptureEvent& event) { return event.type == type; }));
}

TEST(CaptureReplay, MakesTheLiveRunsGLCallsForEveryLibraryScene) {
  for (const Scene& scene : LibraryScenes()) {
    SCOPED_TRACE(scene.name);
    const std::string path = TemporaryPath(scene.name + ".vxcap");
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
  const std::string path = TemporaryPath("carried.vxcap");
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
}  // namespace
