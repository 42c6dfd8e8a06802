// Thousands of games opened and closed, a hundred thousand tasks: the process
// must end as it began, with no memory or descriptor left behind (the
// sanitized build adds LeakSanitizer), and the last frame must still be right.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/bundled_host.h"
#include "test_support/pixels.h"

namespace {
#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer holds freed memory back in its quarantine and maps shadow
// as it goes, so resident memory says nothing there; LeakSanitizer speaks
// for it instead.
constexpr bool ResidentMemoryTellsLeaks = false;
#else
constexpr bool ResidentMemoryTellsLeaks = true;
#endif

constexpr int Games = 2000;
constexpr int TasksPerGame = 50;
constexpr int WarmUpGames = 20;

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

long OpenDescriptors() {
  long count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A frame of every kind of work in a corner of 64 x 48 window pixels (the
// soak is about lifetimes, not fill rate): a cleared box, matrices, a
// viewport, a lit triangle at its lower left and a coloured one at its upper
// right.
void WriteScene(BundledHost& host) {
  uint32_t words[GBI_MTX_WORDS];
  gbi_encode_mtx(Identity, words);
  host.WriteWords(0x8000, words, GBI_MTX_WORDS);
  gbi_encode_vp(64, 48, 511, 64, 48, 511, words);
  host.WriteWords(0x8100, words, GBI_VP_WORDS);
  gbi_encode_light(0, 0, 0, 0, 0, 127, words);
  host.WriteWords(0x8200, words, GBI_LIGHT_WORDS);
  gbi_encode_light(64, 128, 192, 0, 0, 0, words);
  host.WriteWords(0x8210, words, GBI_LIGHT_WORDS);
  const int16_t corners[6][2] = {{-1, -1}, {0, -1}, {-1, 1}, {1, -1}, {1, 1}, {0, 1}};
  for (uint32_t v = 0; v < 6; ++v) {
    gbi_encode_vtx(corners[v][0], corners[v][1], 0, v < 3 ? 0 : 255, 0, v < 3 ? 127 : 0, 255, words);
    host.WriteWords(0x8300 + 16 * v, words, GBI_VTX_WORDS);
  }
  host.WriteCommands(0x1000, {gbi_setscissor(0, 0, 32, 24), gbi_setfillcolor(gbi_rgba5551(0, 31, 0, 1)),
                              gbi_fillrect(0, 0, 319, 239), gbi_viewport(0x8100),
                              gbi_mtx(G_MTX_PROJECTION | G_MTX_LOAD, 0x8000),
                              gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_PUSH, 0x8000), gbi_light(0, 0x8200),
                              gbi_light(1, 0x8210), gbi_numlights(1), gbi_setgeometrymode(G_ZBUFFER | G_LIGHTING),
                              gbi_vtx(0, 6, 0x8300), gbi_tri1(0, 1, 2, 0), gbi_cleargeometrymode(G_LIGHTING),
                              gbi_tri1(3, 4, 5, 0), gbi_popmtx(0), gbi_cleargeometrymode(G_ZBUFFER), gbi_enddl()});
}

void PlayGame(BundledHost& host, int tasks) {
  host.StartGame();
  host.SetViWidth(320);
  for (int task = 0; task < tasks; ++task) {
    host.RunTask(0x1000);
    host.Present();
  }
  host.CloseGame();
}

}  // namespace

TEST(Soak, ThousandsOfGamesAndAHundredThousandTasksLeaveNothingBehind) {
  BundledHost host;
  ASSERT_TRUE(host.Load(VEXTO_PLUGIN_PATH)) << host.Error();
  WriteScene(host);
  for (int game = 0; game < WarmUpGames; ++game) PlayGame(host, TasksPerGame);

  const long residentBefore = ResidentKiB();
  const long descriptorsBefore = OpenDescriptors();
  const int checksBefore = BundledHost::CheckInterruptsCalls();
  const auto started = std::chrono::steady_clock::now();
  for (int game = 0; game < Games; ++game) PlayGame(host, TasksPerGame);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const long residentAfter = ResidentKiB();
  const long descriptorsAfter = OpenDescriptors();

  std::printf("%d games, %d tasks in %.1f s; resident %ld KiB before, %ld KiB after; %ld descriptors before, %ld after\n",
              Games, Games * TasksPerGame, seconds, residentBefore, residentAfter, descriptorsBefore, descriptorsAfter);
  EXPECT_EQ(BundledHost::CheckInterruptsCalls() - checksBefore, Games * TasksPerGame);
  EXPECT_EQ(descriptorsAfter, descriptorsBefore);
  // A context or surface left behind per game would add some hundreds of
  // KiB each; what allocators keep back is far below this bound.
  if (ResidentMemoryTellsLeaks) EXPECT_LT(residentAfter - residentBefore, 8 * 1024);

  host.StartGame();
  host.SetViWidth(320);
  host.RunTask(0x1000);
  const std::vector<uint8_t> frame = host.ReadFrame();
  host.CloseGame();
  auto pixel = [&](uint32_t x, uint32_t y) { return FramePixel(frame, FrameWidth, FrameHeightPixels, x, y); };
  const std::vector<uint8_t> lit = pixel(10, 36), coloured = pixel(54, 12), cleared = pixel(32, 24),
                             outside = pixel(320, 240);
  for (int c = 0; c < 3; ++c) {
    EXPECT_NEAR(lit[c], (std::vector<int>{64, 128, 192}[c]), 2) << "lit, channel " << c;
    EXPECT_NEAR(coloured[c], (std::vector<int>{255, 0, 0}[c]), 2) << "coloured, channel " << c;
    EXPECT_NEAR(cleared[c], (std::vector<int>{0, 255, 0}[c]), 2) << "cleared, channel " << c;
  }
  EXPECT_NE(outside, cleared) << "the scissor box held";
}
