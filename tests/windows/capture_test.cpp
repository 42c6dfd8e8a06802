// Capture in the DLL: with VEXTO_CAPTURE set by the test run, the library's
// scenes are recorded as one game, for the Linux side to replay
// (tests/wine/windows_capture_calls.cpp); a file that cannot be written is
// told in one message box owned by the host's window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "capture/capture_format.h"
#include "host/scene_runner.h"
#include "scenes/scenes.h"
#include "windows_plugin_fixture.h"

namespace {
using WindowsCapture = WindowsPluginTest;

TEST_F(WindowsCapture, RecordsTheLibraryScenesWhereVextoCaptureSays) {
  const char* path = std::getenv("VEXTO_CAPTURE");
  if (!path) GTEST_SKIP() << "VEXTO_CAPTURE is not set";
  // A capture left by an earlier run would pass for this one's.
  std::remove(path);
  ASSERT_FALSE(std::ifstream(path)) << path << " could not be removed";
  host.StartGame(Window());
  for (const Scene& scene : LibraryScenes()) RunScene(host, scene);
  host.CloseGame();
  std::ifstream file(path, std::ios::binary);
  char magic[sizeof CaptureMagic] = {};
  file.read(magic, sizeof magic);
  EXPECT_EQ(std::memcmp(magic, CaptureMagic, sizeof magic), 0) << path;
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(WindowsCapture, AFileThatCannotBeWrittenIsToldOnceAndTheGameGoesOn) {
  const char* before = std::getenv("VEXTO_CAPTURE");
  const std::string kept = before ? before : "";
  _putenv("VEXTO_CAPTURE=Z:\\nonexistent-folder\\game.vxcap");
  for (int game = 0; game < 2; ++game) {
    host.StartGame(Window());
    for (const SceneFrame& frame : FillScissorScene().frames) SceneRunner(host).Run(frame);
    host.CloseGame();
  }
  _putenv(("VEXTO_CAPTURE=" + kept).c_str());
  EXPECT_EQ(boxes.Boxes(), (std::vector<CapturedMessageBox>{
                               ErrorBox(Window(),
                                        "Cannot write the capture file Z:\\nonexistent-folder\\game.vxcap: No such "
                                        "file or directory. The game goes on without a capture.")}));
}
}  // namespace
