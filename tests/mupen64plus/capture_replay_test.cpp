// The test ROM's runs in mupen64plus, captured (in the default window, in a
// player's 1920 x 1080 window with 4 MiB of RDRAM, and with the last seconds
// kept for each screenshot beside the file), against their replays
// through the Linux plugin in the captured window: the emulator takes the
// screenshot for task N (counted from 0) at the first UpdateScreen after that
// task, and that replayed frame equals the screenshot pixel for pixel.
#include "replay/playback/capture_replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include "files/png_image.h"
#include "replay/inputs/capture_info.h"

namespace {
std::vector<std::string> ScreenshotPaths(const std::string& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "/screenshots")) {
    if (entry.path().extension() == ".png") paths.push_back(entry.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

std::vector<size_t> ScreenshotTasks() {
  std::vector<size_t> tasks;
  std::istringstream list(VEXTO_SCREENSHOT_TASKS);
  for (std::string item; std::getline(list, item, ',');) tasks.push_back(std::stoul(item));
  return tasks;
}

// For each task, the frame (from 0) of the UpdateScreen that follows it.
std::vector<size_t> FrameAfterEachTask(const Capture& capture) {
  std::vector<size_t> frames;
  size_t frame = 0, waiting = 0;
  for (const CaptureEvent& event : CaptureEvents(capture)) {
    if (event.type == ProcessDListRecord) ++waiting;
    if (event.type != UpdateScreenRecord) continue;
    frames.insert(frames.end(), waiting, frame++);
    waiting = 0;
  }
  return frames;
}

std::vector<std::string> RunFolders() {
  std::vector<std::string> folders;
  std::istringstream list(VEXTO_RUN_FOLDERS);
  for (std::string item; std::getline(list, item, ',');) folders.push_back(item);
  return folders;
}

class Mupen64plusCapture : public testing::TestWithParam<std::string> {};

TEST_P(Mupen64plusCapture, EveryScreenshotEqualsTheReplayedFrameItWasTakenAt) {
  const std::string path = GetParam() + "/test-rom.vxcap";
  const std::vector<std::string> shots = ScreenshotPaths(GetParam());
  ASSERT_FALSE(shots.empty());
  // Written by the run that took the screenshots, which closes it as it
  // stops, after the last of them: not one an earlier run left.
  ASSERT_TRUE(std::filesystem::exists(path)) << "the run wrote no capture";
  for (const std::string& shot : shots) {
    ASSERT_GE(std::filesystem::last_write_time(path), std::filesystem::last_write_time(shot))
        << path << " is older than " << shot << ": an earlier run left it";
  }
  Capture capture;
  std::string error;
  ASSERT_TRUE(LoadCapture(path, &capture, &error)) << error;
  ASSERT_EQ(capture.damage, "");
  std::vector<RgbaImage> frames;
  ReplayHooks hooks;
  hooks.framePresented = [&](size_t, const RgbaImage& image) {
    frames.push_back(image);
    return true;
  };
  ASSERT_EQ(ReplayCaptureFile(capture, VEXTO_PLUGIN_PATH, hooks, &error), ReplayResult::Done) << error;

  const std::vector<size_t> tasks = ScreenshotTasks();
  const std::vector<size_t> frameOfTask = FrameAfterEachTask(capture);
  ASSERT_EQ(shots.size(), tasks.size());
  for (size_t i = 0; i < shots.size(); ++i) {
    ASSERT_LT(tasks[i], frameOfTask.size()) << shots[i];
    const RgbaImage& frame = frames.at(frameOfTask[tasks[i]]);
    RgbaImage shot;
    ASSERT_TRUE(ReadPng(shots[i], &shot, &error)) << error;
    ASSERT_EQ(shot.width, frame.width);
    ASSERT_EQ(shot.height, frame.height);
    size_t differing = 0;
    for (size_t p = 0; p < shot.pixels.size(); p += 4) {
      differing += !std::equal(&shot.pixels[p], &shot.pixels[p] + 3, &frame.pixels[p]);
    }
    EXPECT_EQ(differing, 0u) << shots[i] << " against replayed frame " << frameOfTask[tasks[i]] + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, Mupen64plusCapture, testing::ValuesIn(RunFolders()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           const std::string name = std::filesystem::path(info.param).filename().string();
                           std::string id;
                           for (char c : name) id += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return id;
                         });
// The player's run, as --info reads its game record back: 4 MiB, the
// 1920 x 1080 window with the picture between bars, and the emulator.
TEST(Mupen64plusCapture, RecordsThePlayersRdramWindowAndPicture) {
  Capture capture;
  std::string error, text;
  ASSERT_TRUE(LoadCapture(RunFolders().at(1) + "/test-rom.vxcap", &capture, &error)) << error;
  ASSERT_TRUE(DescribeCapture(capture, 0, {}, [&](const std::string& part) { text += part; }, &error)) << error;
  EXPECT_NE(text.find("\n  RDRAM 4 MiB, window 1920 x 1080, picture 1440 x 1080 at 240,0\n  written by " +
                      std::string(PluginName) + " in mupen64plus\n"),
            std::string::npos)
      << text;
}

// With Video-Vexto[CaptureSeconds] = 10 every screenshot gets a capture of
// the last frames beside it: at least 10 seconds of them (or all so far) and
// at most 20, whose last frame is the screenshot, pixel for pixel.
TEST(Mupen64plusRecentFrames, EachScreenshotGetsACaptureThatEndsWithIt) {
  const std::string folder = std::string(VEXTO_RECENT_FRAMES_RUN) + "/screenshots";
  std::vector<std::filesystem::path> captures;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() == ".vxcap") captures.push_back(entry.path());
  }
  std::sort(captures.begin(), captures.end(), [](const auto& a, const auto& b) {
    return std::filesystem::last_write_time(a) < std::filesystem::last_write_time(b);
  });
  const std::vector<std::string> shots = ScreenshotPaths(VEXTO_RECENT_FRAMES_RUN);
  ASSERT_EQ(captures.size(), shots.size());
  ASSERT_FALSE(captures.empty());
  for (size_t i = 0; i < captures.size(); ++i) {
    SCOPED_TRACE(captures[i].string());
    EXPECT_EQ(captures[i].filename().string().rfind("VEXTO_TEST_ROM-", 0), 0u);
    Capture capture;
    std::string error;
    ASSERT_TRUE(LoadCapture(captures[i].string(), &capture, &error)) << error;
    ASSERT_EQ(capture.damage, "");
    EXPECT_LE(capture.frames, 1200u);
    EXPECT_GE(capture.frames, std::min<size_t>(600, ScreenshotTasks()[i]));
    RgbaImage last;
    ReplayHooks hooks;
    hooks.framePresented = [&](size_t, const RgbaImage& image) {
      last = image;
      return true;
    };
    ASSERT_EQ(ReplayCaptureFile(capture, VEXTO_PLUGIN_PATH, hooks, &error), ReplayResult::Done) << error;
    RgbaImage shot;
    ASSERT_TRUE(ReadPng(shots[i], &shot, &error)) << error;
    ASSERT_EQ(shot.width, last.width);
    ASSERT_EQ(shot.height, last.height);
    size_t differing = 0;
    for (size_t p = 0; p < shot.pixels.size(); p += 4) {
      differing += !std::equal(&shot.pixels[p], &shot.pixels[p] + 3, &last.pixels[p]);
    }
    EXPECT_EQ(differing, 0u) << shots[i];
  }
}
}  // namespace
