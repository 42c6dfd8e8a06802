// The library's scenes through the DLL, run as on Linux: every frame passes
// its probes and, where the frames that the Linux plugin drew are at hand
// (VEXTO_LINUX_FRAMES names their folder), equals them but for a few pixels.
// The plugin gives GL the same calls with the same float arguments on both
// (SSE arithmetic rounds each product once), and both draw with Mesa's
// llvmpipe; frame_difference.h says how far Mesa on i386 may stray.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "host/gl_state_watch.h"
#include "host/scene_runner.h"
#include "scenes/scenes.h"
#include "test_support/gl_disturbance.h"
#include "frame_difference.h"
#include "windows_plugin_fixture.h"

namespace {
using WindowsScenes = WindowsPluginTest;

TEST_F(WindowsScenes, PassTheirProbesAndEqualTheLinuxFrames) {
  const char* linuxFrames = std::getenv("VEXTO_LINUX_FRAMES");
  host.StartGame(Window());
  for (const Scene& scene : LibraryScenes()) {
    const std::vector<RgbaImage> frames = RunScene(host, scene);
    for (size_t f = 0; f < frames.size(); ++f) {
      const std::string frame = scene.name + " frame " + std::to_string(f);
      const auto failures = CheckProbes(frames[f], scene.frames[f].probes);
      EXPECT_TRUE(failures.empty()) << frame << ", " << scene.frames[f].probes.size() << " probes\n"
                                    << DescribeProbeFailures(failures);
      if (!linuxFrames) continue;
      std::ifstream file(std::string(linuxFrames) + "/" + scene.name + "." + std::to_string(f) + ".rgba",
                         std::ios::binary);
      ASSERT_TRUE(file) << "no Linux frame for " << frame;
      const std::vector<uint8_t> linux((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      ASSERT_EQ(linux.size(), frames[f].pixels.size()) << frame;
      const FrameDifference difference = CompareAcrossPlatforms(frames[f].pixels, linux, static_cast<int>(frames[f].width), static_cast<int>(frames[f].height));
      EXPECT_EQ(difference.unexplained, 0u) << frame << ", first at " << difference.first;
      EXPECT_LE(difference.pixels, frames[f].pixels.size() / 4 / 1000) << frame;
    }
  }
  EXPECT_TRUE(boxes.Boxes().empty());
  if (!linuxFrames) GTEST_SKIP() << "VEXTO_LINUX_FRAMES is not set: probes only";
}
}  // namespace

// The DLL draws with the host's Mesa under Wine: GL holds, after every
// command, what the plugin holds it to.
TEST_F(WindowsScenes, LeaveGLInTheStateThePluginHoldsItTo) {
  host.StartGame(Window());
  GLStateWatch watch(host);
  ASSERT_TRUE(watch.Usable());
  for (const Scene& scene : LibraryScenes()) {
    SceneRunner runner(host);
    for (size_t f = 0; f < scene.frames.size(); ++f) {
      runner.Run(scene.frames[f]);
      watch.TaskEnded(scene.name + " frame " + std::to_string(f + 1));
    }
  }
  EXPECT_EQ(watch.FirstDrift(), "");
  EXPECT_GT(watch.Checks(), 1000u);  // the trace ran
}

// And shown a GL that differs there: GL_LIGHT0 turned off behind the
// plugin's back after the projection's load is named, with that command.
TEST_F(WindowsScenes, ReportALightTurnedOffBehindThePluginsBack) {
  host.StartGame(Window());
  const DisturbedGameFrames run = DisturbGameFrames(host, GLDisturbances[0]);
  EXPECT_EQ(run.drift, run.expected);
}
