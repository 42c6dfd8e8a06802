#include "host/scene_runner.h"
#include "scenes/scenes.h"
#include "tests/real/pixel_test.h"

class LibraryScenePixels : public PixelTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(LibraryScenePixels, PassesItsProbes) {
  const Scene scene = LibraryScene(GetParam());
  ASSERT_FALSE(scene.frames.empty());
  const std::vector<RgbaImage> frames = Run(scene);
  for (size_t f = 0; f < frames.size(); ++f) {
    EXPECT_GT(scene.frames[f].probes.size(), 100u);
    EXPECT_TRUE(MatchesProbes("frame" + std::to_string(f), frames[f], scene.frames[f].probes));
  }
}

// One after another on one game, as a replay would run them: each scene sets
// what it relies on, whatever the one before left.
TEST_F(PixelTest, LibraryScenesPassTheirProbesInOneGame) {
  SceneRunner runner(Host());
  for (const Scene& scene : LibraryScenes()) {
    for (size_t f = 0; f < scene.frames.size(); ++f) {
      EXPECT_TRUE(MatchesProbes(scene.name + "_frame" + std::to_string(f), runner.Run(scene.frames[f]),
                                scene.frames[f].probes));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Library, LibraryScenePixels, ::testing::ValuesIn(LibrarySceneNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
