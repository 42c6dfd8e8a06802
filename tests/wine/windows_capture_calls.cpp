// The DLL's capture of the library scenes, made under Wine, against the Linux
// plugin's capture of the same run: replayed on Linux through the recording
// plugin they make the same GL calls, call for call and bit for bit; the
// files themselves are equal byte for byte, as the format leaves nothing to
// the platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/scene_runner.h"
#include "recording_plugin.h"
#include "replay/playback/capture_replay.h"
#include "scenes/scenes.h"
#include "test_support/temporary_path.h"
#include "tests/windows/frame_difference.h"

namespace {
std::vector<GLCall> ReplayedCalls(const std::string& path, std::vector<uint8_t>* bytes) {
  Capture capture;
  std::string error;
  EXPECT_TRUE(LoadCapture(path, &capture, &error)) << error;
  EXPECT_EQ(capture.damage, "");
  std::vector<GLCall> calls = ReplayedGLCalls(capture, &error);
  EXPECT_EQ(error, "");
  std::ifstream file(path, std::ios::binary);
  bytes->assign(std::istreambuf_iterator<char>(file), {});
  return calls;
}

// The hosts the game records name, joined by commas; each is blanked in the
// bytes.
std::string HostOfEachGame(std::vector<uint8_t>& bytes) {
  std::string hosts;
  for (size_t offset = CaptureHeaderSize; offset + RecordHeaderSize <= bytes.size();) {
    const size_t payload = offset + RecordHeaderSize;
    if (GetLittle32(&bytes[offset]) == GameRecord) {
      char* host = reinterpret_cast<char*>(&bytes[payload + GameRecordLayout::Host]);
      hosts += (hosts.empty() ? "" : ",") + std::string(host, strnlen(host, GameTextLength));
      std::fill(host, host + GameTextLength, 0);
    }
    offset = payload + GetLittle32(&bytes[offset + 4]);
  }
  return hosts;
}

TEST(WindowsCaptureReplay, MakesTheGLCallsOfTheLinuxPluginsCaptureOfTheSameRun) {
  const TemporaryPath linuxCapture("linux-scenes.vxcap");
  {
    BundledHost host;
    ASSERT_TRUE(host.Load(VEXTO_PLUGIN_PATH)) << host.Error();
    setenv("VEXTO_CAPTURE", linuxCapture.c_str(), 1);
    host.StartGame();
    for (const Scene& scene : LibraryScenes()) RunScene(host, scene);
    host.CloseGame();
    unsetenv("VEXTO_CAPTURE");
  }
  std::vector<uint8_t> linuxBytes, windowsBytes;
  const std::vector<GLCall> linux = ReplayedCalls(linuxCapture, &linuxBytes);
  ASSERT_FALSE(linux.empty());
  EXPECT_EQ(FirstDifference(linux, ReplayedCalls(VEXTO_WINDOWS_CAPTURE, &windowsBytes)), "");
  // Equal but for the program each game record names as the host.
  const std::string linuxHost = HostOfEachGame(linuxBytes), windowsHost = HostOfEachGame(windowsBytes);
  EXPECT_EQ(linuxHost, program_invocation_short_name);
  EXPECT_EQ(windowsHost, "windows_tests.exe");
  EXPECT_TRUE(linuxBytes == windowsBytes);
}
// The DLL's capture replayed by the Linux tool's replay through the Linux
// plugin: every frame equals what the Windows run read back from its own
// window, but for the pixels that Mesa on i386 draws by the last bits
// otherwise (frame_difference.h); the GL calls themselves agree bit for bit
// (the test above).
TEST(WindowsCaptureReplay, DrawsTheFramesTheWindowsRunReadBack) {
  Capture capture;
  std::string error;
  ASSERT_TRUE(LoadCapture(VEXTO_WINDOWS_CAPTURE, &capture, &error)) << error;
  ASSERT_EQ(capture.damage, "");
  std::ifstream file(std::string(VEXTO_WINDOWS_CAPTURE) + ".frames", std::ios::binary);
  const std::vector<uint8_t> windows(std::istreambuf_iterator<char>(file), {});
  const size_t frameBytes = size_t{FrameWidth} * FrameHeightPixels * 4;
  size_t frame = 0;
  ReplayHooks hooks;
  hooks.framePresented = [&](size_t, const RgbaImage& image) {
    EXPECT_EQ(image.pixels.size(), frameBytes);
    if ((frame + 1) * frameBytes > windows.size() || image.pixels.size() != frameBytes) return false;
    const std::vector<uint8_t> expected(windows.begin() + static_cast<std::ptrdiff_t>(frame * frameBytes),
                                        windows.begin() + static_cast<std::ptrdiff_t>((frame + 1) * frameBytes));
    const FrameDifference difference =
        CompareAcrossPlatforms(expected, image.pixels, static_cast<int>(FrameWidth), static_cast<int>(FrameHeightPixels));
    EXPECT_EQ(difference.unexplained, 0u) << "frame " << frame + 1 << ", first at " << difference.first;
    EXPECT_LE(difference.pixels, size_t{FrameWidth} * FrameHeightPixels / 1000) << "frame " << frame + 1;
    ++frame;
    return true;
  };
  ASSERT_EQ(ReplayCaptureFile(capture, VEXTO_PLUGIN_PATH, hooks, &error), ReplayResult::Done) << error;
  EXPECT_EQ(frame, capture.frames);
  EXPECT_EQ(frame * frameBytes, windows.size());
  EXPECT_GT(frame, 0u);
}
}  // namespace
