// The frame counter's figures: the frames drawn and the vertical interrupts
// of each whole second, and the speed in per cent of the console's.
#pragma once

#include <cstdint>

// The console's vertical interrupts a second for a game of this country
// code (the ROM header's byte 0x3E): 50 in the lands of PAL, else 60.
int ConsoleViRate(uint8_t countryCode);
// Starts counting afresh, for a console of this many interrupts a second.
void StartFrameRates(int consoleRate);
// A graphics task ran: the next vertical interrupt shows a new frame.
void CountGraphicsTask();
// A vertical interrupt, at now microseconds on a clock that never goes back.
void CountVerticalInterrupt(int64_t now);
// The figures of the last whole second, one to a line ("30 FPS\n60 VI/S\n100%");
// dashes until the first second has passed.
const char* FrameRatesText();
