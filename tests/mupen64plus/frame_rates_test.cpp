// The frame counter's figures, against a clock the test keeps.
#include <gtest/gtest.h>

#include <string>

#include "mupen64plus/frame_rates.h"

namespace {
constexpr int64_t Second = 1000000;

// Vertical interrupts at the rate given for one second after the first,
// with a graphics task before every taskEvery-th of them.
void Play(int64_t& now, int perSecond, int taskEvery) {
  const int64_t start = now;
  for (int i = 1; i <= perSecond; ++i) {
    if (i % taskEvery == 0) CountGraphicsTask();
    now = start + Second * i / perSecond;
    CountVerticalInterrupt(now);
  }
}

TEST(FrameRates, CountsFramesDrawnAndInterruptsOfEachSecondAgainstTheConsolesRate) {
  struct Case {
    const char* what;
    int consoleRate, interrupts, taskEvery;
    const char* text;
  };
  const Case cases[] = {
      {"a game at full speed", 60, 60, 1, "60 FPS\n60 VI/S\n100%"},
      {"a game that draws every other interrupt", 60, 60, 2, "30 FPS\n60 VI/S\n100%"},
      {"an emulator at half speed", 60, 30, 1, "30 FPS\n30 VI/S\n50%"},
      {"a PAL game at 60 interrupts", 50, 60, 1, "60 FPS\n60 VI/S\n120%"},
      {"without a speed limit", 60, 250, 1, "250 FPS\n250 VI/S\n417%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartFrameRates(c.consoleRate);
    int64_t now = 5 * Second;
    CountVerticalInterrupt(now);
    EXPECT_STREQ(FrameRatesText(), "- FPS\n- VI/S\n-%");
    Play(now, c.interrupts, c.taskEvery);
    EXPECT_STREQ(FrameRatesText(), c.text);
  }
}

// Several tasks before one interrupt are one frame; the figures hold until
// the next whole second; a new game starts with none.
TEST(FrameRates, ManyTasksMakeOneFrameAndTheFiguresChangeOncePerSecond) {
  StartFrameRates(60);
  int64_t now = 0;
  CountVerticalInterrupt(now);
  for (int i = 1; i <= 60; ++i) {
    CountGraphicsTask();
    CountGraphicsTask();
    CountVerticalInterrupt(now = Second * i / 60);
  }
  EXPECT_STREQ(FrameRatesText(), "60 FPS\n60 VI/S\n100%");
  for (int i = 61; i <= 80; ++i) CountVerticalInterrupt(Second * i / 60);  // a third of a second, no frame
  EXPECT_STREQ(FrameRatesText(), "60 FPS\n60 VI/S\n100%");
  for (int i = 81; i <= 120; ++i) CountVerticalInterrupt(Second * i / 60);
  EXPECT_STREQ(FrameRatesText(), "0 FPS\n60 VI/S\n100%");
  StartFrameRates(60);
  EXPECT_STREQ(FrameRatesText(), "- FPS\n- VI/S\n-%");
}

TEST(FrameRates, PalCountriesRunAt50Interrupts) {
  for (const char country : std::string("DFIPSUXY")) EXPECT_EQ(ConsoleViRate(static_cast<uint8_t>(country)), 50);
  for (const char country : std::string("EJB7A")) EXPECT_EQ(ConsoleViRate(static_cast<uint8_t>(country)), 60);
  EXPECT_EQ(ConsoleViRate(0), 60);
}
}  // namespace
