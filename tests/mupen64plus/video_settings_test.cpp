// The plugin's section of the emulator's settings, against a settings store of
// this program's own that the settings code finds as it finds the core's.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <m64p_config.h>
#include <m64p_types.h>

#include "mupen64plus/video_settings.h"
#include "test_support/core_config.h"

namespace {
void IgnoreLog(int, const char*) {}
}  // namespace

// A section of an older version is written anew; with two text parameters,
// each keeps its own text, and the numbers and flags beside them keep theirs.
TEST(VideoVextoSection, AnOlderSectionKeepsEveryTextParameterItsOwnText) {
  void* self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  PrepareVideoSettings(self, IgnoreLog);
  dlclose(self);

  static constexpr OwnParameter TwoTexts[] = {
      {"CaptureFile", nullptr, nullptr, &VideoSettings::CaptureFile, "File to record a capture into"},
      {"ShowFPS", nullptr, &VideoSettings::ShowFPS, nullptr, "Show the frame counter"},
      {"ReplayFolder", nullptr, nullptr, &VideoSettings::CaptureFile, "Folder to write replays into"},
      {"CaptureSeconds", &VideoSettings::CaptureSeconds, nullptr, nullptr, "0=Off, 10=The last 10 seconds"},
  };
  ConfigSections["Video-Vexto"].parameters = {{"Version", {M64TYPE_FLOAT, 0, 1.0f, {}, {}}},
                                              {"CaptureFile", {M64TYPE_STRING, 0, 0, {}, "/tmp/game.vxcap"}},
                                              {"ShowFPS", {M64TYPE_BOOL, 1, 0, {}, {}}},
                                              {"ReplayFolder", {M64TYPE_STRING, 0, 0, {}, "/tmp/replays"}},
                                              {"CaptureSeconds", {M64TYPE_INT, 10, 0, {}, {}}}};
  PrepareOwnSection(TwoTexts, IgnoreLog);

  const auto& own = ConfigSections.at("Video-Vexto").parameters;
  EXPECT_EQ(own.at("CaptureFile").text, "/tmp/game.vxcap");
  EXPECT_EQ(own.at("ReplayFolder").text, "/tmp/replays");
  EXPECT_EQ(own.at("ShowFPS").integer, 1);
  EXPECT_EQ(own.at("CaptureSeconds").integer, 10);
  EXPECT_GT(own.at("Version").real, 1.0f);  // written anew in the current version
  ConfigSections.clear();
}
