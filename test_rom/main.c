/* The test ROM's program: sets up the video interface, then each frame
   builds one display list with the project's encoder and runs it as one
   graphics task. Without VEXTO_BENCH_ROM the frames go round the scenes of
   scenes.h, each held for the time schedule.h gives it; with it every frame
   is the same heavy one, for measuring. With VEXTO_CUBE_ROM every frame is
   the lit cube of cube.h, for the edges that multisampling smooths. */
#include "dlist/gbi.h"
#include "test_rom/hardware.h"
#include "test_rom/scenes.h"
#ifdef VEXTO_CUBE_ROM
#include "test_rom/cube.h"
#endif

/* The compiler may turn loops into calls of these. */
void* memset(void* destination, int value, unsigned long length) {
  unsigned char* byte = destination;
  while (length--) *byte++ = (unsigned char)value;
  return destination;
}

void* memcpy(void* destination, const void* source, unsigned long length) {
  unsigned char* to = destination;
  const unsigned char* from = source;
  while (length--) *to++ = *from++;
  return destination;
}

/* ---- Video interface ---- */

/* NTSC timings: 320 x 240 progressive, 640 x 480 interlaced. V_SYNC comes
   last: writing it starts the vertical interrupts. */
enum { VI_STATUS, VI_ORIGIN, VI_WIDTH, VI_V_INTR, VI_CURRENT, VI_BURST, VI_V_SYNC_WORD, VI_H_SYNC, VI_LEAP,
       VI_H_START, VI_V_START, VI_V_BURST, VI_X_SCALE, VI_Y_SCALE, VI_REGISTERS };
static const uint32_t ViLow[VI_REGISTERS] = {0x0000320E, 0x00300000, 320, 2, 0, 0x03E52239, 0x20D,
                                             0x00000C15, 0x0C150C15, 0x006C02EC, 0x002501FF, 0x000E0204,
                                             0x00000200, 0x00000400};
static const uint32_t ViHigh[VI_REGISTERS] = {0x0000324E, 0x00300000, 640, 2, 0, 0x03E52239, 0x20C,
                                              0x00000C15, 0x0C150C15, 0x006C02EC, 0x002501FF, 0x000E0204,
                                              0x00000400, 0x02000800};

static uint32_t CurrentViWidth;

static void SetVideoMode(uint32_t width) {
  const uint32_t* values = width == 640 ? ViHigh : ViLow;
  volatile uint32_t* vi = (volatile uint32_t*)VI_BASE;
  int i;
  for (i = 0; i < VI_REGISTERS; ++i) {
    if (i != VI_V_SYNC_WORD && i != VI_CURRENT) vi[i] = values[i];
  }
  vi[VI_V_SYNC_WORD] = values[VI_V_SYNC_WORD];
  CurrentViWidth = width;
}

static void WaitForVerticalInterrupt(void) {
  while (!(MI_INTR & MI_INTR_VI)) {
  }
  VI_V_CURRENT = 0; /* clears it */
}

/* ---- Graphics task ---- */

enum { TASK_HEADER = 0xFC0 / 4, TASK_TYPE_GRAPHICS = 1 };

static void RunGraphicsTask(const GbiCommand* list, uint32_t bytes) {
  volatile uint32_t* header = SP_DMEM + TASK_HEADER;
  int i;
  for (i = 0; i < 16; ++i) header[i] = 0;
  header[0] = TASK_TYPE_GRAPHICS;
  header[12] = physical(list); /* data_ptr, 0xFF0 */
  header[13] = bytes;          /* data_size */
  SP_STATUS = SP_CLEAR_HALT | SP_CLEAR_BROKE | SP_CLEAR_INTERRUPT;
  while (!(MI_INTR & MI_INTR_DP)) {
  }
  MI_MODE = MI_CLEAR_DP_INTERRUPT;
}

/* ---- Records ---- */

typedef uint32_t Matrix[GBI_MTX_WORDS];
typedef uint32_t Vertex[GBI_VTX_WORDS];
typedef uint32_t Light[GBI_LIGHT_WORDS];
typedef uint32_t Viewport[GBI_VP_WORDS];

static Viewport FullViewport[2] __attribute__((aligned(8))); /* 320 and 640 wide */
static Viewport SceneViewport __attribute__((aligned(8)));
static Matrix Projection __attribute__((aligned(8)));
static Matrix Identity __attribute__((aligned(8)));
static Matrix LoadedShift __attribute__((aligned(8)));
static Matrix MultipliedShift __attribute__((aligned(8)));
static Vertex DepthVertices[12] __attribute__((aligned(8)));
static Light OneLight[2] __attribute__((aligned(8)));
static Light TwoLights[3] __attribute__((aligned(8)));
static Vertex LitVertices[2][LIT_QUADS * 4] __attribute__((aligned(8)));
static Vertex NestedVertices[16] __attribute__((aligned(8)));

static GbiCommand MainList[4096] __attribute__((aligned(8)));
static GbiCommand* Cursor;

static void Emit(GbiCommand command) { *Cursor++ = command; }

static void EncodeShift(int16_t x, int16_t y, Matrix out) {
  int32_t fixed[16] = {65536, 0, 0, 0, 0, 65536, 0, 0, 0, 0, 65536, 0, 0, 0, 0, 65536};
  fixed[12] = (int32_t)x * 65536;
  fixed[13] = (int32_t)y * 65536;
  gbi_encode_mtx_fixed(fixed, out);
}

/* Four corners of a quad, counter-clockwise from the lower left. */
static void EncodeQuad(const SceneQuad* quad, Vertex out[4]) {
  gbi_encode_vtx(quad->x0, quad->y0, quad->z, quad->r, quad->g, quad->b, 255, out[0]);
  gbi_encode_vtx(quad->x1, quad->y0, quad->z, quad->r, quad->g, quad->b, 255, out[1]);
  gbi_encode_vtx(quad->x1, quad->y1, quad->z, quad->r, quad->g, quad->b, 255, out[2]);
  gbi_encode_vtx(quad->x0, quad->y1, quad->z, quad->r, quad->g, quad->b, 255, out[3]);
}

static void EncodeLights(const SceneLight* lights, int count, Light* out) {
  int i;
  for (i = 0; i < count; ++i) {
    gbi_encode_light(lights[i].r, lights[i].g, lights[i].b, lights[i].dx, lights[i].dy, lights[i].dz, out[i]);
  }
}

static void EncodeLitRow(const int16_t rows[2], Vertex out[LIT_QUADS * 4]) {
  int i;
  for (i = 0; i < LIT_QUADS; ++i) {
    const int16_t x0 = (int16_t)(LIT_QUAD_X0 + LIT_QUAD_STEP * i);
    SceneQuad quad = {x0, rows[0], (int16_t)(x0 + LIT_QUAD_WIDTH), rows[1], 0, (uint8_t)LitNormals[i][0],
                      (uint8_t)LitNormals[i][1], (uint8_t)LitNormals[i][2]};
    EncodeQuad(&quad, out + 4 * i);
  }
}

static void EncodeRecords(void) {
  int i;
  gbi_encode_vp(160 * 4, 120 * 4, 511, 160 * 4, 120 * 4, 511, FullViewport[0]);
  gbi_encode_vp(320 * 4, 240 * 4, 511, 320 * 4, 240 * 4, 511, FullViewport[1]);
  gbi_encode_vp(VIEW_HX * 4, VIEW_HY * 4, 511, VIEW_CX * 4, VIEW_CY * 4, 511, SceneViewport);
  gbi_encode_mtx_fixed(ViewProjection, Projection);
  EncodeShift(0, 0, Identity);
  EncodeShift(DepthLoadedShift, 0, LoadedShift);
  EncodeShift(DepthMultipliedShift, 0, MultipliedShift);

  EncodeQuad(&DepthBackdrop, DepthVertices);
  EncodeQuad(&DepthNear, DepthVertices + 4);
  EncodeQuad(&DepthFar, DepthVertices + 8);

  EncodeLights(LightsOne, 2, OneLight);
  EncodeLights(LightsTwo, 3, TwoLights);
  EncodeLitRow(LitRowOneLight, LitVertices[0]);
  EncodeLitRow(LitRowTwoLights, LitVertices[1]);

  /* Slots 0-3 the bottom row, 4-7 the top row; 8-15 the same in the second colour. */
  for (i = 0; i < 8; ++i) {
    const int16_t x = NestedGridX[i % 4], y = NestedGridY[i / 4];
    gbi_encode_vtx(x, y, 0, NestedFirstColor[0], NestedFirstColor[1], NestedFirstColor[2], 255, NestedVertices[i]);
    gbi_encode_vtx(x, y, 0, NestedSecondColor[0], NestedSecondColor[1], NestedSecondColor[2], 255,
                   NestedVertices[8 + i]);
  }
}

/* ---- Display lists ---- */

static void FillRect(const SceneRect* rect) {
  Emit(gbi_setfillcolor(gbi_rgba5551(rect->r, rect->g, rect->b, 1)));
  Emit(gbi_fillrect(rect->ulx, rect->uly, rect->lrx, rect->lry));
}

static void FullView(void) { Emit(gbi_viewport(physical(FullViewport[CurrentViWidth == 640]))); }

/* Every frame starts with the whole screen: the plugin never clears colour. */
static void Clear(int scene) {
  const SceneRect* background = &SceneBackground[scene];
  Emit(gbi_cleargeometrymode(G_ZBUFFER | G_LIGHTING));
  FullView();
  Emit(gbi_setscissor(0, 0, background->lrx + 1, background->lry + 1));
  FillRect(background);
}

#ifndef VEXTO_CUBE_ROM
/* Quad of a grid four vertices wide, from its lower-left slot. */
static void Quad4x4(uint32_t lowerLeft) {
  Emit(gbi_tri1(lowerLeft, lowerLeft + 1, lowerLeft + 5, 0));
  Emit(gbi_tri1(lowerLeft, lowerLeft + 5, lowerLeft + 4, 0));
}
#endif

#if !defined(VEXTO_BENCH_ROM) && !defined(VEXTO_CUBE_ROM)
static void SceneView(void) {
  Emit(gbi_viewport(physical(SceneViewport)));
  Emit(gbi_mtx(G_MTX_PROJECTION | G_MTX_LOAD | G_MTX_NOPUSH, physical(Projection)));
}

static void Quad(uint32_t first) {
  Emit(gbi_tri1(first, first + 1, first + 2, 0));
  Emit(gbi_tri1(first, first + 2, first + 3, 0));
}

static void BuildRectangles(void) {
  FillRect(&RectOpen);
  Emit(gbi_setscissor(RectScissorBox[0], RectScissorBox[1], RectScissorBox[2], RectScissorBox[3]));
  FillRect(&RectClipped);
}

static void BuildDepth(void) {
  SceneView();
  Emit(gbi_setgeometrymode(G_ZBUFFER));
  Emit(gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_NOPUSH, physical(LoadedShift)));
  Emit(gbi_vtx(0, 12, physical(DepthVertices)));
  Quad(0);
  Quad(4);
  Emit(gbi_mtx(G_MTX_MODELVIEW | G_MTX_MUL | G_MTX_PUSH, physical(MultipliedShift)));
  Quad(8);
  Emit(gbi_popmtx(0));
  {
    static Vertex triangle[3] __attribute__((aligned(8)));
    int i;
    for (i = 0; i < 3; ++i) {
      gbi_encode_vtx(DepthTriangle[i][0], DepthTriangle[i][1], DepthTriangle[i][2], DepthTriangleColors[i][0],
                     DepthTriangleColors[i][1], DepthTriangleColors[i][2], 255, triangle[i]);
    }
    Emit(gbi_vtx(0, 3, physical(triangle)));
    Emit(gbi_tri1(0, 1, 2, 0));
  }
}

static void SendLights(uint32_t count, Light* lights) {
  uint32_t i;
  Emit(gbi_numlights(count));
  for (i = 0; i <= count; ++i) Emit(gbi_light(i, physical(lights[i])));
}

/* What a game sends before an object: a texture loaded into tile memory, the
   render tile, the combiner and the other modes; the plugin skips them all. */
static void TextureAndModes(void) {
  Emit(gbi_other(G_RDPPIPESYNC, 0, 0));
  Emit(gbi_other(G_SETTIMG, 0x100000, physical(LitVertices)));
  Emit(gbi_other(G_SETTILE, 0x100000, 0x07000000));
  Emit(gbi_other(G_RDPLOADSYNC, 0, 0));
  Emit(gbi_other(G_LOADBLOCK, 0x000000, 0x073FF100));
  Emit(gbi_other(G_RDPPIPESYNC, 0, 0));
  Emit(gbi_other(G_SETTILE, 0x101000, 0x00094250));
  Emit(gbi_other(G_SETTILESIZE, 0x000000, 0x0007C07C));
  Emit(gbi_other(G_RDPTILESYNC, 0, 0));
  Emit(gbi_other(G_SETCOMBINE, 0x127E24, 0xFFFFF9FC));
  Emit(gbi_other(G_SETOTHERMODE_H, 0x001402, 0x00000000));
  Emit(gbi_other(G_SETOTHERMODE_L, 0x00031D, 0x00552078));
  Emit(gbi_other(G_TEXTURE, 0x000001, 0x80008000));
  Emit(gbi_other(G_SETENVCOLOR, 0, 0xFFFFFF80));
  Emit(gbi_other(G_RDPHALF_1, 0, 0));
  Emit(gbi_other(G_SETFOGCOLOR, 0, 0x8090A0FF));
}

static void LitRow(Vertex* vertices) {
  uint32_t i;
  TextureAndModes();
  Emit(gbi_vtx(0, LIT_QUADS * 4, physical(vertices)));
  for (i = 0; i < LIT_QUADS; ++i) Quad(4 * i);
}

/* Built as a game builds its frames: the geometry mode set once, lighting
   on, and the lights loaded before the depth image and then the colour image
   are cleared with fill rectangles, which leave lighting on. */
static void BuildLights(void) {
  static const SceneRect farDepth = {0, 0, 319, 239, 31, 31, 31};
  Emit(gbi_cleargeometrymode(0xFFFFFFFF));
  Emit(gbi_setgeometrymode(G_SHADE | G_SHADING_SMOOTH | G_CULL_BACK | G_LIGHTING));
  SendLights(1, OneLight);
  FullView();
  Emit(gbi_setscissor(0, 0, 320, 240));
  Emit(gbi_other(G_SETCIMG, 0x10013F, 0x00380000)); /* the depth image, filled with the far depth */
  Emit(gbi_other(G_SETOTHERMODE_H, 0x001402, 0x00300000));
  FillRect(&farDepth);
  Emit(gbi_other(G_RDPPIPESYNC, 0, 0));
  Emit(gbi_other(G_SETCIMG, 0x10013F, 0x00300000));
  FillRect(&SceneBackground[SCENE_LIGHTS]);
  SceneView();
  Emit(gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_NOPUSH, physical(Identity)));
  LitRow(LitVertices[0]);
  SendLights(2, TwoLights);
  LitRow(LitVertices[1]);
}

static GbiCommand SegmentLists[96] __attribute__((aligned(8)));
/* Offsets in segment 1: A takes 76 commands, B and C three each. */
enum { LIST_A = 0, LIST_B = 80 * 8, LIST_C = 88 * 8 };

static void BuildNested(void) {
  GbiCommand* main = Cursor;
  int i;
  /* List A. The grid's quads: slots (0,1,5,4), (1,2,6,5), (2,3,7,6). */
  Cursor = SegmentLists + LIST_A / 8;
  Emit(gbi_vtx(0, 16, gbi_segmented(2, 0)));
  for (i = 0; i < NESTED_FIRST_RUN / 2; ++i) Quad4x4((uint32_t)(i % 3));
  for (i = 0; i < NESTED_SECOND_RUN / 2; ++i) Quad4x4((uint32_t)(8 + 1 + i));
  FullView();
  Emit(gbi_dl_call(gbi_segmented(1, LIST_B)));
  FillRect(&NestedInAAfterReturn);
  Emit(gbi_enddl());
  /* List B branches to C, which returns to A. */
  Cursor = SegmentLists + LIST_B / 8;
  FillRect(&NestedInB);
  Emit(gbi_dl_branch(gbi_segmented(1, LIST_C)));
  Cursor = SegmentLists + LIST_C / 8;
  FillRect(&NestedInC);
  Emit(gbi_enddl());

  Cursor = main;
  SceneView();
  Emit(gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_NOPUSH, physical(Identity)));
  Emit(gbi_segment(1, physical(SegmentLists)));
  Emit(gbi_segment(2, physical(NestedVertices)));
  Emit(gbi_dl_call(gbi_segmented(1, LIST_A)));
  FillRect(&NestedInMainAfterReturn);
}

static void BuildWide(void) {
  FillRect(&WideRects[0]);
  FillRect(&WideRects[1]);
}

static uint32_t BuildScene(int scene) {
  Cursor = MainList;
  if (scene != SCENE_LIGHTS) Clear(scene);
  switch (scene) {
    case SCENE_RECTANGLES: BuildRectangles(); break;
    case SCENE_DEPTH: BuildDepth(); break;
    case SCENE_LIGHTS: BuildLights(); break;
    case SCENE_NESTED: BuildNested(); break;
    default: BuildWide(); break;
  }
  Emit(gbi_enddl());
  return (uint32_t)(Cursor - MainList) * 8;
}

#elif defined(VEXTO_BENCH_ROM)
/* The measured frame: 72 meshes of 4 x 4 vertices and 18 triangles each,
   half of them lit under two lights, half vertex-coloured, all with the
   depth test: about 1,400 commands and 1,300 triangles. */
enum { BENCH_COLUMNS = 12, BENCH_ROWS = 6, BENCH_MESHES = BENCH_COLUMNS * BENCH_ROWS, BENCH_PITCH = 26 };
static Vertex BenchVertices[BENCH_MESHES][16] __attribute__((aligned(8)));
static Matrix BenchProjection __attribute__((aligned(8)));
static const int32_t BenchProjectionFixed[16] = {409, 0, 0, 0, 0, 546, 0, 0, 0, 0, -256, 0, 0, 0, 0, 65536};

static void BuildBenchScene(void) {
  int mesh, slot;
  gbi_encode_mtx_fixed(BenchProjectionFixed, BenchProjection);
  Clear(SCENE_RECTANGLES);
  Emit(gbi_mtx(G_MTX_PROJECTION | G_MTX_LOAD | G_MTX_NOPUSH, physical(BenchProjection)));
  Emit(gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_NOPUSH, physical(Identity)));
  Emit(gbi_setgeometrymode(G_ZBUFFER | G_LIGHTING));
  Emit(gbi_numlights(2));
  for (slot = 0; slot < 3; ++slot) Emit(gbi_light((uint32_t)slot, physical(TwoLights[slot])));
  for (mesh = 0; mesh < BENCH_MESHES; ++mesh) {
    const int lit = mesh < BENCH_MESHES / 2;
    const int left = -156 + BENCH_PITCH * (mesh % BENCH_COLUMNS), bottom = -78 + BENCH_PITCH * (mesh / BENCH_COLUMNS);
    if (mesh == BENCH_MESHES / 2) Emit(gbi_cleargeometrymode(G_LIGHTING));
    for (slot = 0; slot < 16; ++slot) {
      const int column = slot % 4, row = slot / 4;
      const uint8_t a = (uint8_t)(lit ? column * 20 - 30 : 60 + column * 60);
      const uint8_t b = (uint8_t)(lit ? row * 20 - 30 : 60 + row * 60);
      gbi_encode_vtx((int16_t)(left + 8 * column), (int16_t)(bottom + 8 * row), (int16_t)(mesh - column * row),
                     a, b, (uint8_t)(lit ? 100 : 200), 255, BenchVertices[mesh][slot]);
    }
    Emit(gbi_vtx(0, 16, physical(BenchVertices[mesh])));
    for (slot = 0; slot < 9; ++slot) Quad4x4((uint32_t)(slot / 3 * 4 + slot % 3));
  }
  Emit(gbi_enddl());
}
#else
/* The cube's frame, as a game sends one: cleared with a fill rectangle,
   then lights, the cube's vertices and its twelve triangles, with the sync,
   texture and combiner commands that come between draws. */
static Vertex CubeVertices[24] __attribute__((aligned(8)));
static Matrix CubeMatrix __attribute__((aligned(8)));
static Light CubeLightRecords[3] __attribute__((aligned(8)));

static void BuildCubeScene(void) {
  int face, corner;
  gbi_encode_mtx_fixed(CubeTurn, CubeMatrix);
  EncodeLights(CubeLights, 3, CubeLightRecords);
  for (face = 0; face < 6; ++face) {
    for (corner = 0; corner < 4; ++corner) {
      const int8_t* c = CubeCorners[face][corner];
      gbi_encode_vtx((int16_t)(c[0] * CUBE_HALF), (int16_t)(c[1] * CUBE_HALF), (int16_t)(c[2] * CUBE_HALF),
                     (uint8_t)CubeNormals[face][0], (uint8_t)CubeNormals[face][1], (uint8_t)CubeNormals[face][2], 255,
                     CubeVertices[4 * face + corner]);
    }
  }
  Clear(SCENE_DEPTH);
  Emit(gbi_other(G_RDPPIPESYNC, 0, 0));
  Emit(gbi_viewport(physical(SceneViewport)));
  Emit(gbi_mtx(G_MTX_PROJECTION | G_MTX_LOAD | G_MTX_NOPUSH, physical(Projection)));
  Emit(gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_PUSH, physical(CubeMatrix)));
  Emit(gbi_setgeometrymode(G_ZBUFFER | G_LIGHTING));
  Emit(gbi_other(G_TEXTURE, 0, 0));
  Emit(gbi_other(G_SETCOMBINE, 0xFFFFFF, 0xFFFE793C));
  Emit(gbi_numlights(2));
  for (corner = 0; corner < 3; ++corner) Emit(gbi_light((uint32_t)corner, physical(CubeLightRecords[corner])));
  /* A G_VTX loads at most 16 vertices: three faces at a time. */
  for (face = 0; face < 6; ++face) {
    const uint32_t first = 4 * (uint32_t)(face % 3);
    if (face % 3 == 0) Emit(gbi_vtx(0, 12, physical(CubeVertices[4 * face])));
    Emit(gbi_other(G_RDPPIPESYNC, 0, 0));
    Emit(gbi_tri1(first, first + 1, first + 2, 0));
    Emit(gbi_tri1(first, first + 2, first + 3, 0));
  }
  Emit(gbi_popmtx(0));
  Emit(gbi_enddl());
}
#endif

int main(void) {
  EncodeRecords();
  SetVideoMode(320);
#if defined(VEXTO_BENCH_ROM) || defined(VEXTO_CUBE_ROM)
  Cursor = MainList;
#ifdef VEXTO_BENCH_ROM
  BuildBenchScene();
#else
  BuildCubeScene();
#endif
  for (;;) {
    WaitForVerticalInterrupt();
    RunGraphicsTask(MainList, (uint32_t)(Cursor - MainList) * 8);
  }
#else
  uint32_t bytes;
  uint32_t frame;
  for (frame = 0;; ++frame) {
    const int scene = (int)SCENE_AT_FRAME(frame);
    if (SceneViWidth[scene] != CurrentViWidth) SetVideoMode(SceneViWidth[scene]);
    bytes = BuildScene(scene);
    WaitForVerticalInterrupt();
    RunGraphicsTask(MainList, bytes);
  }
#endif
  return 0;
}
