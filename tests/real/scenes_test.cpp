#include <gtest/gtest.h>

#include "host/bundled_host.h"
#include "host/scene_runner.h"
#include "scenes/scenes.h"

TEST(LibraryScenes, PassTheirProbes) {
  BundledHost host;
  ASSERT_TRUE(host.Load(VEXTO_PLUGIN_PATH)) << host.Error();
  host.StartGame();
  for (const Scene& scene : LibraryScenes()) {
    std::vector<RgbaImage> frames = RunScene(host, scene);
    for (size_t f = 0; f < frames.size(); ++f) {
      const auto failures = CheckProbes(frames[f], scene.frames[f].probes);
      EXPECT_TRUE(failures.empty()) << scene.name << " frame " << f << " of " << scene.frames[f].probes.size() << " probes\n"
                                    << DescribeProbeFailures(failures);
    }
  }
  host.CloseGame();
}
