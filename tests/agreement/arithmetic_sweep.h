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

// Every light direction's products: the reciprocal length depends only on
// the sum of squares and each product on one component, and a negated
// component gives the negated product, so every triple of magnitudes
// a >= b >= c from 0 to 128 covers them all (366,145 lights, seven a batch).
Scene EveryLightDirectionScene();

// Every integer half of a matrix element with edge and random fractions,
// and every fraction with edge and random integer halves (131,072 matrices).
Scene EveryMatrixElementScene();

// Viewports, scissor boxes and fill rectangles at a few VI widths (0, 1,
// odd, usual, negative as a signed width), to run in windows of other sizes.
Scene ScreenCommandsScene();

// Every VI width from 1 to 1024: viewports, scissor boxes and fill rectangles
// at the edges of their ranges, and a few at random.
Scene EveryScreenWidthScene();
