/* What the test ROM draws, frame by frame. The ROM builds its display lists
   from these values; the end-to-end test works out from the same values,
   with its own arithmetic, what each screenshot must show. Plain C. */
#ifndef VEXTO_TEST_ROM_SCENES_H
#define VEXTO_TEST_ROM_SCENES_H

#include <stdint.h>

#include "test_rom/schedule.h"

/* The scenes in the order they show (test_rom/schedule.h says for how long). */
enum { SCENE_RECTANGLES, SCENE_DEPTH, SCENE_LIGHTS, SCENE_NESTED, SCENE_WIDE, SCENE_LAST = SCENE_WIDE };
#ifndef __cplusplus
#define static_assert _Static_assert
#endif
static_assert(SCENE_LAST + 1 == SCENE_COUNT, "test_rom/schedule.h counts every scene");

/* A fill rectangle: corners in screen pixels, the lower right one
   inclusive, and a colour of 5-bit channels. */
typedef struct SceneRect {
  uint16_t ulx, uly, lrx, lry;
  uint8_t r, g, b;
} SceneRect;

/* Each scene's video width (ViWidthChanged) and the rectangle it is cleared
   with, a colour of its own so that a screenshot of the wrong frame shows. */
static const uint16_t SceneViWidth[SCENE_COUNT] = {320, 320, 320, 320, 640};
static const SceneRect SceneBackground[SCENE_COUNT] = {
    {0, 0, 319, 239, 2, 2, 6}, {0, 0, 319, 239, 0, 0, 0}, {0, 0, 319, 239, 4, 0, 4},
    {0, 0, 319, 239, 0, 4, 4}, {0, 0, 639, 479, 0, 0, 8}};

/* SCENE_RECTANGLES: one rectangle under the full scissor box, then one
   larger than the box that it is clipped to. */
static const SceneRect RectOpen = {16, 16, 95, 63, 31, 0, 0};
static const uint16_t RectScissorBox[4] = {160, 96, 288, 208}; /* ulx, uly, lrx, lry */
static const SceneRect RectClipped = {128, 64, 303, 223, 0, 31, 0};

/* SCENE_WIDE, in 640 x 480: the same screen pixels as window pixels. */
static const SceneRect WideRects[2] = {{100, 100, 199, 149, 31, 0, 0}, {400, 300, 599, 419, 0, 31, 0}};

/* The 3D scenes' viewport in screen pixels (centre, half size) and their
   projection in 16.16 fixed point: x / 128, y / 64, z / -256, so that model
   units are screen pixels from the centre, y upward, larger z nearer. */
enum { VIEW_CX = 160, VIEW_CY = 120, VIEW_HX = 128, VIEW_HY = 64 };
static const int32_t ViewProjection[16] = {512, 0, 0, 0, 0, 1024, 0, 0, 0, 0, -256, 0, 0, 0, 0, 65536};

/* A quad in model units, axis-aligned, of one colour (8-bit channels) or,
   under lighting, one normal. */
typedef struct SceneQuad {
  int16_t x0, y0, x1, y1, z;
  uint8_t r, g, b;
} SceneQuad;

/* SCENE_DEPTH, with the depth test: the model-view matrix is loaded as a
   shift along x; the near quad is drawn under it; then a push and a
   multiply by a second shift for the far quad, drawn after the near one and
   overlapping it; then a pop, and the triangle is drawn under the first
   shift again. The backdrop, farthest of all, is larger than the view and
   shows the viewport. */
static const int16_t DepthLoadedShift = -48;
static const int16_t DepthMultipliedShift = 48;
static const SceneQuad DepthBackdrop = {-200, -100, 200, 100, -200, 128, 128, 128};
static const SceneQuad DepthNear = {-30, -15, 30, 45, 50, 255, 0, 0};
static const SceneQuad DepthFar = {-30, -15, 30, 45, -50, 0, 0, 255};
static const int16_t DepthTriangle[3][3] = {{60, -60, 100}, {140, -60, 100}, {100, -25, 100}};
static const uint8_t DepthTriangleColors[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};

/* SCENE_LIGHTS, lit, model-view identity: the top row of quads under one
   directional light, the bottom row after the count has become two. Each
   light list ends with the ambient light. */
typedef struct SceneLight {
  uint8_t r, g, b;
  int8_t dx, dy, dz;
} SceneLight;

static const SceneLight LightsOne[2] = {{200, 100, 50, 0, 0, 127}, {40, 40, 40, 0, 0, 0}};
static const SceneLight LightsTwo[3] = {{200, 100, 50, 0, 0, 127}, {0, 80, 160, 0, 127, 0}, {20, 30, 40, 0, 0, 0}};
enum { LIT_QUADS = 4, LIT_QUAD_X0 = -120, LIT_QUAD_STEP = 64, LIT_QUAD_WIDTH = 48 };
static const int16_t LitRowOneLight[2] = {12, 52}; /* y0, y1 */
static const int16_t LitRowTwoLights[2] = {-52, -12};
static const int8_t LitNormals[LIT_QUADS][3] = {{0, 0, 127}, {90, 0, 90}, {0, 127, 0}, {-73, -73, 73}};

/* SCENE_NESTED: segment 1 holds the lists, segment 2 the vertices. The main
   list calls list A, which draws a run of triangles over a 4 x 2 grid of
   vertices (three quads), loaded twice with two colours: the run first draws
   the three quads over and over in the first colour, then the last two in
   the second colour, far beyond one batch of 32. A then calls list B, which
   branches to list C, which returns to A; each draws a rectangle, so their
   overlaps show the order. */
static const int16_t NestedGridX[4] = {-120, -40, 40, 120};
static const int16_t NestedGridY[2] = {-40, 40};
static const uint8_t NestedFirstColor[3] = {0, 255, 0};
static const uint8_t NestedSecondColor[3] = {255, 0, 255};
enum { NESTED_FIRST_RUN = 66, NESTED_SECOND_RUN = 4 };
static const SceneRect NestedInB = {96, 200, 127, 231, 31, 31, 31};
static const SceneRect NestedInC = {144, 200, 223, 231, 31, 16, 0};
static const SceneRect NestedInAAfterReturn = {192, 200, 255, 231, 0, 31, 31};
static const SceneRect NestedInMainAfterReturn = {16, 200, 63, 231, 31, 31, 0};

#endif
