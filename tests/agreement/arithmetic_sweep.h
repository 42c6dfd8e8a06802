// A scene for comparing builds, not pictures: its lists hand the core's
// arithmetic its edge cases and a spread of ordinary values, so that any
// conversion or rounding that differs between two builds shows in their GL
// calls.
#pragma once

#include "scenes/scene.h"

// Frame 1: matrices from random and extreme words, light directions along,
// between and off the axes under every light count, lit and coloured
// vertices. Every frame, one for each VI width that matters (0, 1, odd,
// usual, huge, negative as a signed width): viewports, scissor boxes and
// fill rectangles with extreme, fractional and random corners.
Scene ArithmeticSweepScene();
