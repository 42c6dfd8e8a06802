/*
 * Turns graphics tasks and vertical interrupts into the text the frame counter draws. A task only
 * sets a flag; the next interrupt takes it as one frame, and rewrites the text once a second or
 * more has passed. All functions share one static record, and StartFrameRates must fill it before
 * counting, since the console's rate is a divisor.
 */
#include "mupen64plus/frame_rates.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr int64_t Second = 1000000;

struct FrameRates {
  int consoleRate;
  bool started;
  bool taskSinceInterrupt;
  int64_t since;
  uint32_t frames;
  uint32_t interrupts;
  char text[48];
} Rates;

long PerSecond(double count, int64_t elapsed) { return std::lround(count * Second / elapsed); }
}  // namespace

int ConsoleViRate(uint8_t countryCode) {
  // Zero is tested apart because strchr would find it as the string's terminator and give 50.
  return countryCode && std::strchr("DFIPSUXY", countryCode) ? 50 : 60;
}

// Until the first second has passed, the counter shows that it is on.
void StartFrameRates(int consoleRate) {
  Rates = {};
  Rates.consoleRate = consoleRate;
  std::snprintf(Rates.text, sizeof Rates.text, "- FPS\n- VI/S\n-%%");
}

void CountGraphicsTask() { Rates.taskSinceInterrupt = true; }

// The first interrupt starts the clock; each second counts the interrupts
// after it.
void CountVerticalInterrupt(int64_t now) {
  if (!Rates.started) {
    Rates.started = true;
    Rates.since = now;
    Rates.taskSinceInterrupt = false;
    return;
  }
  ++Rates.interrupts;
  // However many tasks ran since the last interrupt, they count as one frame.
  if (Rates.taskSinceInterrupt) ++Rates.frames;
  Rates.taskSinceInterrupt = false;
  const int64_t elapsed = now - Rates.since;
  if (elapsed < Second) return;
  // With 60 interrupts in 1,200,000 microseconds and a console rate of 60, this gives 50 VI/S and
  // 83%.
  std::snprintf(Rates.text, sizeof Rates.text, "%ld FPS\n%ld VI/S\n%ld%%", PerSecond(Rates.frames, elapsed),
                PerSecond(Rates.interrupts, elapsed), PerSecond(100.0 * Rates.interrupts / Rates.consoleRate, elapsed));
  Rates.since = now;
  Rates.frames = Rates.interrupts = 0;
}

const char* FrameRatesText() { return Rates.text; }
