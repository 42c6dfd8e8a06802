// The library's scenes through the DLL, run as on Linux: every frame passes
// its probes and, where the frames that the Linux plugin drew are at hand
// (VEXTO_LINUX_FRAMES names their folder), equals them but for a few pixels.
// The plugin gives GL the same calls with the same float arguments on both
// (SSE arithmetic rounds each product once), and both draw with Mesa's
// llvmpipe; but Mesa's own C code on i386 is built for x87, whose extended
// precision moves clipped vertices and interpolated colours by the last
// bits. So a pixel may differ by 1 in a channel (a colour rounded the other
// way) or take the colour of one of its neighbours (an edge moved across its
// centre), and no more than one pixel in a thousand may differ at all.
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "host/gl_state_watch.h"
#include "host/scene_runner.h"
#include "scenes/scenes.h"
#include "windows_plugin_fixture.h"

namespace {
struct FrameDifference {
  size_t pixels = 0;       // pixels that differ at all
  size_t unexplained = 0;  // differing neither by 1 nor as a neighbour does
  std::string first;       // where the first unexplained one lies
};

bool Near(const uint8_t* a, const uint8_t* b) {
  for (int c = 0; c < 4; ++c) {
    if (std::abs(int{a[c]} - int{b[c]}) > 1) return false;
  }
  return true;
}

FrameDifference Compare(const RgbaImage& windows, const std::vector<uint8_t>& linux) {
  FrameDifference difference;
  const int width = static_cast<int>(windows.width), height = static_cast<int>(windows.height);
  auto at = [&](const std::vector<uint8_t>& pixels, int x, int y) { return &pixels[(size_t(y) * width + x) * 4]; };
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t* drawn = at(windows.pixels, x, y);
      if (std::equal(drawn, drawn + 4, at(linux, x, y))) continue;
      ++difference.pixels;
      bool explained = false;
      for (int dy = -1; dy <= 1 && !explained; ++dy) {
        for (int dx = -1; dx <= 1 && !explained; ++dx) {
          const int nx = x + dx, ny = y + dy;
          explained = nx >= 0 && ny >= 0 && nx < width && ny < height && Near(drawn, at(linux, nx, ny));
        }
      }
      if (!explained && !difference.unexplained++) {
        difference.first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return difference;
}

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
      const FrameDifference difference = Compare(frames[f], linux);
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
