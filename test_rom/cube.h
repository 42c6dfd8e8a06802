/* What the cube ROM draws in every frame: a lit cube, turned so that three
   of its faces show, with the depth test, in the 3D scenes' view
   (test_rom/scenes.h). The end-to-end test of multisampling works out from
   these values where each face and each edge lands. Plain C. */
#ifndef VEXTO_TEST_ROM_CUBE_H
#define VEXTO_TEST_ROM_CUBE_H

#include <stdint.h>

#include "test_rom/scenes.h"

/* Half the cube's side, in model units (screen pixels from the view's centre). */
enum { CUBE_HALF = 40 };

/* The model-view matrix in 16.16 fixed point, element k = row k / 4,
   column k % 4, a point a row vector: a turn of 30 degrees about y, then of
   20 degrees about x. Of the faces, -x, +y and +z face the viewer. */
static const int32_t CubeTurn[16] = {56756, 11207, -30792, 0, 0, 61583, 22415, 0,
                                     32768, -19412, 53333, 0, 0, 0, 0, 65536};

/* Each face: its outward normal, which is also the direction of its corners
   from the centre along that axis; the corners go round it. */
static const int8_t CubeNormals[6][3] = {{127, 0, 0}, {-127, 0, 0}, {0, 127, 0},
                                         {0, -127, 0}, {0, 0, 127}, {0, 0, -127}};
static const int8_t CubeCorners[6][4][3] = {
    {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
    {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}};

/* Two coloured directional lights and the ambient one, so that each face
   that shows has a colour of its own. The background is the depth scene's. */
static const SceneLight CubeLights[3] = {{220, 60, 40, -90, 0, 90}, {40, 200, 80, 0, 127, 0}, {30, 30, 60, 0, 0, 0}};

#endif
