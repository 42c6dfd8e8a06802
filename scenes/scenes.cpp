#include "scenes/scenes.h"

#include <cmath>

#include "scenes/scene_writer.h"
#include "scenes/transforms.h"

using namespace transforms;

namespace {

uint16_t Fill(uint32_t r, uint32_t g, uint32_t b) { return gbi_rgba5551(r, g, b, 1); }

// Four vertices of one colour as an axis-aligned square, loaded into slots 0
// to 3 and drawn as two triangles.
void Square(FrameWriter& frame, ListWriter& list, int x, int y, int size, uint8_t r, uint8_t g, uint8_t b) {
  const PlacedVertices square = frame.PlaceVertices(
      {ColoredVertex(x, y, 0, r, g, b), ColoredVertex(x + size, y, 0, r, g, b), ColoredVertex(x + size, y + size, 0, r, g, b),
       ColoredVertex(x, y + size, 0, r, g, b)});
  list.Vertices(0, square, 0, 4).Triangle(0, 1, 2).Triangle(0, 2, 3);
}

// Probes at the corners of a covered block and just outside the middle of
// each of its edges.
void ProbeEdges(FrameWriter& frame, const reference::FillCoverage& coverage) {
  const reference::Span& c = coverage.columns;
  const reference::Span& r = coverage.rows;
  for (int32_t x : {c.first, c.last})
    for (int32_t y : {r.first, r.last}) frame.Probe(x, y);
  const int32_t midX = (c.first + c.last) / 2, midY = (r.first + r.last) / 2;
  const int32_t w = reference::WindowWidth, h = reference::WindowHeight;
  if (c.first > 0) frame.Probe(c.first - 1, midY);
  if (c.last + 1 < w) frame.Probe(c.last + 1, midY);
  if (r.first > 0) frame.Probe(midX, r.first - 1);
  if (r.last + 1 < h) frame.Probe(midX, r.last + 1);
}

}  // namespace

Scene FillScissorScene() {
  SceneWriter scene("fill_scissor");
  // The same list at two widths: the second frame reports a new width.
  for (uint32_t width : {320u, 640u}) {
    FrameWriter frame(width);
    ListWriter list;
    Prologue(frame, list, Fill(0, 0, 8));
    const reference::WindowBox full = reference::FullWindow();
    const reference::WindowBox scissor = reference::ScissorBox(width, 100, 80, 220, 200);
    // A: whole pixels, no scissor.
    list.SetFillColor(Fill(31, 0, 0)).FillRect(10, 12, 59, 41);
    ProbeEdges(frame, reference::FillRectCoverage(width, 40, 48, 236, 164, full, full));
    // B: larger than the scissor box on every side.
    list.SetScissor(100, 80, 220, 200).SetFillColor(Fill(0, 31, 0)).FillRect(90, 70, 239, 209);
    ProbeEdges(frame, reference::FillRectCoverage(width, 360, 280, 956, 836, full, scissor));
    // C: quarter-pixel corners (205.25, 180.5) to (229.75, 219.25), clipped on
    // its right and bottom by the box; its fraction bits count.
    list.SetFillColor(Fill(31, 31, 0)).FillRectQuarters(821, 722, 919, 877);
    ProbeEdges(frame, reference::FillRectCoverage(width, 821, 722, 919, 877, full, scissor));
    // D: a scissor box with fraction bits in its corners, which do not count,
    // and a grey rectangle over all of it.
    list.SetScissorQuarters(20 * 4 + 3, 150 * 4 + 2, 60 * 4 + 1, 200 * 4 + 3)
        .SetFillColor(Fill(16, 16, 16))
        .FillRect(0, 100, 319, 239);
    ProbeEdges(frame, reference::FillRectCoverage(width, 0, 400, 1276, 956, full,
                                                  reference::ScissorBox(width, 20, 150, 60, 200)));
    list.End();
    frame.ProbeGrid(23, 5);
    const PlacedList start = frame.PlaceList(list);
    scene.AddFrame(std::move(frame), start);
  }
  return scene.Finish();
}

Scene ViewportScene() {
  SceneWriter scene("viewport");
  FrameWriter frame(320);
  ListWriter list;
  Prologue(frame, list, Fill(0, 0, 8));
  const PlacedMatrix identity = frame.PlaceMatrix(Translate(0, 0, 0));
  // Centre (100, 140), half size (60, 40) emulated pixels: window columns 80
  // to 319, rows 200 to 359.
  const PlacedViewport small = frame.PlaceViewport(240, 160, 400, 560);
  const PlacedVertices big =
      frame.PlaceVertices({ColoredVertex(-1, -1, 0, 0, 200, 80), ColoredVertex(3, -1, 0, 0, 200, 80), ColoredVertex(-1, 3, 0, 0, 200, 80)});
  const PlacedVertices half = frame.PlaceVertices({ColoredVertex(-1, -1, 0, 255, 128, 0), ColoredVertex(0, -1, 0, 255, 128, 0),
                                                   ColoredVertex(0, 1, 0, 255, 128, 0), ColoredVertex(-1, 1, 0, 255, 128, 0)});
  list.Matrix(G_MTX_PROJECTION | G_MTX_LOAD, identity)
      .Matrix(G_MTX_MODELVIEW | G_MTX_LOAD, identity)
      .Viewport(small)
      // Reaches far beyond the viewport: clipped, it covers the viewport.
      .Vertices(0, big, 0, 3)
      .Triangle(0, 1, 2)
      .Vertices(0, half, 0, 4)
      .Triangle(0, 1, 2)
      .Triangle(0, 2, 3)
      // A fill rectangle of a quarter of the frame, through the viewport.
      .SetFillColor(Fill(31, 31, 31))
      .FillRect(0, 0, 159, 119);
  // The viewport back over the whole frame.
  const PlacedViewport full = frame.PlaceViewport(640, 480, 640, 480);
  list.Viewport(full);
  list.End();
  for (uint32_t y : {199u, 200u, 279u, 280u, 359u, 360u})
    for (uint32_t x : {79u, 80u, 150u, 199u, 200u, 260u, 319u, 320u}) frame.Probe(x, y);
  frame.ProbeGrid(20, 7);
  const PlacedList start = frame.PlaceList(list);
  scene.AddFrame(std::move(frame), start);
  return scene.Finish();
}

Scene MatrixStackScene() {
  SceneWriter scene("matrix_stack");
  FrameWriter frame(320);
  ListWriter list;
  Prologue(frame, list, Fill(2, 2, 6));
  const PlacedMatrix ortho = frame.PlaceMatrix(PixelOrtho());
  const PlacedMatrix t100 = frame.PlaceMatrix(Translate(100, 60, 0));
  const PlacedMatrix t200 = frame.PlaceMatrix(Translate(200, 0, 0));
  const PlacedMatrix doubleAndLower = frame.PlaceMatrix(Then(Scale(2, 2, 1), Translate(0, 100, 0)));
  const PlacedMatrix half = frame.PlaceMatrix(Scale(0.5, 0.5, 1));
  list.Matrix(G_MTX_PROJECTION | G_MTX_LOAD, ortho).Matrix(G_MTX_MODELVIEW | G_MTX_LOAD, t100);
  Square(frame, list, 0, 0, 40, 255, 0, 0);  // at (100, 60)
  list.Matrix(G_MTX_MODELVIEW | G_MTX_MUL | G_MTX_PUSH, t200);
  Square(frame, list, 0, 0, 40, 0, 255, 0);  // at (300, 60), soon covered
  list.Matrix(G_MTX_MODELVIEW | G_MTX_MUL | G_MTX_PUSH, doubleAndLower);
  Square(frame, list, 0, 0, 40, 0, 0, 255);  // doubled, at (300, 160) to (380, 240)
  list.PopMatrix(false);
  Square(frame, list, 0, 0, 40, 255, 255, 0);  // over the green one: the pop restored T200 T100
  list.PopMatrix(false);
  Square(frame, list, 0, 300, 40, 255, 0, 255);  // at (100, 360): T100 alone
  // The projection pushed and multiplied by a half scale (applied before it).
  list.Matrix(G_MTX_PROJECTION | G_MTX_MUL | G_MTX_PUSH, half);
  Square(frame, list, 500, 600, 40, 255, 128, 0);  // (600, 660) halved: at (300, 330), 20 wide
  list.PopMatrix(true);
  Square(frame, list, 400, 300, 40, 0, 255, 255);  // at (500, 360): the projection popped
  list.End();
  for (auto [x, y] : {std::pair{120, 80}, {320, 80}, {340, 200}, {120, 380}, {310, 340}, {520, 380}, {200, 200}})
    frame.Probe(x, y);
  frame.ProbeGrid(10, 3);
  const PlacedList start = frame.PlaceList(list);
  scene.AddFrame(std::move(frame), start);
  return scene.Finish();
}

Scene UnlitDepthScene() {
  SceneWriter scene("unlit_depth");
  for (int withDepth = 1; withDepth >= 0; --withDepth) {
    FrameWriter frame(320);
    ListWriter list;
    Prologue(frame, list, Fill(0, 4, 4));
    const PlacedMatrix ortho = frame.PlaceMatrix(PixelOrtho());
    const PlacedMatrix identity = frame.PlaceMatrix(Translate(0, 0, 0));
    // A 4 x 4 grid of vertices from (120, 100) to (360, 340), in front (z 200).
    std::vector<Vertex> grid;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i)
        grid.push_back(ColoredVertex(120 + 80 * i, 100 + 80 * j, 200, static_cast<uint8_t>(85 * i),
                               static_cast<uint8_t>(85 * j), 128));
    const PlacedVertices near = frame.PlaceVertices(grid);
    // A far triangle (z -300) over the grid's right part.
    const PlacedVertices far = frame.PlaceVertices(
        {ColoredVertex(200, 60, -300, 40, 200, 255), ColoredVertex(580, 200, -300, 40, 200, 255), ColoredVertex(260, 430, -300, 255, 40, 90)});
    list.Matrix(G_MTX_PROJECTION | G_MTX_LOAD, ortho).Matrix(G_MTX_MODELVIEW | G_MTX_LOAD, identity);
    if (withDepth) {
      list.SetGeometryMode(G_ZBUFFER);
    } else {
      list.ClearGeometryMode(G_ZBUFFER);
    }
    list.Vertices(0, near, 0, 16);
    for (uint32_t j = 0; j < 3; ++j)
      for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t a = j * 4 + i;
        list.Triangle(a, a + 1, a + 5).Triangle(a, a + 5, a + 4);
      }
    list.Vertices(0, far, 0, 3).Triangle(0, 1, 2).ClearGeometryMode(G_ZBUFFER);
    list.End();
    frame.Probe(300, 250);  // where both overlap
    frame.Probe(150, 130);  // the mesh alone
    frame.Probe(450, 220);  // the far triangle alone
    frame.ProbeGrid(20, 9);
    const PlacedList start = frame.PlaceList(list);
    scene.AddFrame(std::move(frame), start);
  }
  return scene.Finish();
}

Scene LitMeshScene() {
  SceneWriter scene("lit_mesh");
  FrameWriter frame(320);
  ListWriter list;
  Prologue(frame, list, Fill(1, 1, 3));
  const PlacedMatrix ortho = frame.PlaceMatrix(PixelOrtho());
  // A gem of eight flat facets around (0, 0), turned by 30 degrees about the
  // view axis and moved to (220, 240); each facet tilts outward by 35
  // degrees, so the turn changes what the lights, fixed in eye space, make of
  // it.
  const PlacedMatrix place = frame.PlaceMatrix(Then(RotateZ(30), Translate(220, 240, 0)));
  std::vector<Vertex> facets;
  for (int k = 0; k < 8; ++k) {
    const double a0 = k * Pi / 4, a1 = (k + 1) * Pi / 4, mid = (k + 0.5) * Pi / 4;
    const double tilt = 35 * Pi / 180;
    const auto nx = static_cast<int8_t>(std::lround(127 * std::sin(tilt) * std::cos(mid)));
    const auto ny = static_cast<int8_t>(std::lround(127 * std::sin(tilt) * std::sin(mid)));
    const auto nz = static_cast<int8_t>(std::lround(127 * std::cos(tilt)));
    facets.push_back(LitVertex(0, 0, 0, nx, ny, nz));
    facets.push_back(LitVertex(static_cast<int16_t>(std::lround(150 * std::cos(a0))),
                               static_cast<int16_t>(std::lround(150 * std::sin(a0))), 0, nx, ny, nz));
    facets.push_back(LitVertex(static_cast<int16_t>(std::lround(150 * std::cos(a1))),
                               static_cast<int16_t>(std::lround(150 * std::sin(a1))), 0, nx, ny, nz));
  }
  const PlacedVertices gem = frame.PlaceVertices(facets);
  // A strip shaded smoothly: normals from left to right across it.
  const PlacedVertices strip = frame.PlaceVertices({LitVertex(420, 100, 0, -90, 0, 90), LitVertex(600, 100, 0, 90, 0, 90),
                                                    LitVertex(600, 380, 0, 90, -40, 80), LitVertex(420, 380, 0, -90, -40, 80)});
  const PlacedLight key = frame.PlaceLight({200, 170, 150, 40, -50, 100});
  const PlacedLight fill = frame.PlaceLight({40, 70, 120, -100, 60, 30});
  const PlacedLight ambient = frame.PlaceLight({40, 36, 48, 0, 0, 0});
  list.Matrix(G_MTX_PROJECTION | G_MTX_LOAD, ortho)
      .Matrix(G_MTX_MODELVIEW | G_MTX_LOAD, place)
      .NumLights(2)
      .Light(0, key)
      .Light(1, fill)
      .Light(2, ambient)
      .SetGeometryMode(G_LIGHTING)
      .Vertices(0, gem, 0, 12)
      .Triangle(0, 1, 2)
      .Triangle(3, 4, 5)
      .Triangle(6, 7, 8)
      .Triangle(9, 10, 11)
      .Vertices(0, gem, 12, 12)
      .Triangle(0, 1, 2)
      .Triangle(3, 4, 5)
      .Triangle(6, 7, 8)
      .Triangle(9, 10, 11);
  const PlacedMatrix identity = frame.PlaceMatrix(Translate(0, 0, 0));
  list.Matrix(G_MTX_MODELVIEW | G_MTX_LOAD, identity)
      .Vertices(0, strip, 0, 4)
      .Triangle(0, 1, 2)
      .Triangle(0, 2, 3)
      .ClearGeometryMode(G_LIGHTING);
  list.End();
  for (int k = 0; k < 8; ++k) {
    const double a = (k + 0.5) * Pi / 4 + 30 * Pi / 180;
    frame.Probe(static_cast<uint32_t>(220 + 90 * std::cos(a)), static_cast<uint32_t>(240 + 90 * std::sin(a)));
  }
  frame.Probe(440, 120);
  frame.Probe(580, 360);
  frame.ProbeGrid(12, 5);
  const PlacedList start = frame.PlaceList(list);
  scene.AddFrame(std::move(frame), start);
  return scene.Finish();
}

Scene NestedListsScene() {
  SceneWriter scene("nested_lists");
  FrameWriter frame(320);
  const PlacedMatrix ortho = frame.PlaceMatrix(PixelOrtho());
  const PlacedMatrix identity = frame.PlaceMatrix(Translate(0, 0, 0));
  // Vertices reached through segment 6, whose base lies 0x100 bytes below
  // them.
  const PlacedVertices shapes = frame.PlaceVertices(
      {ColoredVertex(60, 300, 0, 255, 255, 255), ColoredVertex(260, 300, 0, 255, 0, 0), ColoredVertex(160, 440, 0, 0, 0, 255),
       ColoredVertex(380, 300, 0, 250, 200, 0), ColoredVertex(580, 300, 0, 0, 200, 250), ColoredVertex(480, 440, 0, 200, 0, 250)});
  const uint32_t vertexBase = shapes.address - 0x100;

  // The lists of segment 5, placed before the lists that call them so that
  // every address is known when it is encoded. Level 2: a triangle through
  // segment 6.
  ListWriter level2;
  level2.Vertices(0, shapes, 0, 3, gbi_segmented(6, 0x100)).Triangle(0, 1, 2).End();
  const PlacedList level2List = frame.PlaceList(level2);
  const uint32_t listBase = level2List.address;
  auto seg5 = [&](const PlacedList& list) { return gbi_segmented(5, list.address - listBase); };

  // Level 1: a fill rectangle, a call into level 2, a rectangle after the
  // return.
  ListWriter level1;
  level1.SetFillColor(Fill(31, 16, 0))
      .FillRect(20, 20, 139, 99)
      .Call(level2List, seg5(level2List))
      .SetFillColor(Fill(20, 31, 20))
      .FillRect(60, 40, 99, 79)
      .End();
  const PlacedList level1List = frame.PlaceList(level1);

  // The list the main one branches to: its G_ENDDL at level 0 ends the task.
  ListWriter tail;
  tail.Vertices(0, shapes, 3, 3, gbi_segmented(6, 0x100 + 48))
      .Triangle(0, 1, 2)
      .SetFillColor(Fill(0, 20, 31))
      .FillRect(180, 20, 299, 99);
  tail.End();
  const PlacedList tailList = frame.PlaceList(tail);

  ListWriter main;
  Prologue(frame, main, Fill(3, 3, 3));
  main.Segment(5, listBase)
      .Segment(6, vertexBase)
      .Matrix(G_MTX_PROJECTION | G_MTX_LOAD, ortho)
      .Matrix(G_MTX_MODELVIEW | G_MTX_LOAD, identity)
      .Call(level1List, seg5(level1List))
      // After the return: a rectangle over part of the first.
      .SetFillColor(Fill(8, 8, 31))
      .FillRect(120, 60, 145, 105)
      .Branch(tailList, seg5(tailList));
  const PlacedList start = frame.PlaceList(main);
  for (auto [x, y] : {std::pair{60, 60}, {150, 100}, {160, 320}, {480, 320}, {200, 60}, {150, 140}, {500, 100}, {260, 150}})
    frame.Probe(x, y);
  frame.ProbeGrid(16, 4);
  scene.AddFrame(std::move(frame), start);
  return scene.Finish();
}

namespace {

// The state commands a game sends before drawing an object, which the
// plugin skips.
void GameNoise(ListWriter& list, uint32_t seed) {
  list.Skipped(gbi_other(G_RDPPIPESYNC, 0, 0))
      .Skipped(gbi_other(G_SETCOMBINE, 0xFFFFFF & (0x127E03 + seed), 0xFFFFF3F8))
      .Skipped(gbi_other(G_SETOTHERMODE_H, 0x000C02, 0x2000))
      .Skipped(gbi_other(G_SETOTHERMODE_L, 0x000302, 0x0C184240))
      .Skipped(gbi_other(G_TEXTURE, 0x000000, 0xFFFFFFFF))
      .Skipped(gbi_other(G_RDPPIPESYNC, 0, 0));
}

// A cube of side 2 x half with flat faces: 24 vertices, lit (normals) or in
// one colour per face.
std::vector<Vertex> Cube(int half, bool lit) {
  const int faces[6][3][3] = {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
                              {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                              {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  const uint8_t colours[6][3] = {{230, 60, 40}, {40, 200, 60}, {50, 80, 230}, {220, 200, 40}, {200, 60, 220}, {40, 210, 210}};
  std::vector<Vertex> cube;
  for (int f = 0; f < 6; ++f) {
    const int* n = faces[f][0];
    const int* u = faces[f][1];
    const int* v = faces[f][2];
    for (auto [a, b] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}) {
      const auto x = static_cast<int16_t>(half * (n[0] + a * u[0] + b * v[0]));
      const auto y = static_cast<int16_t>(half * (n[1] + a * u[1] + b * v[1]));
      const auto z = static_cast<int16_t>(half * (n[2] + a * u[2] + b * v[2]));
      cube.push_back(lit ? LitVertex(x, y, z, static_cast<int8_t>(127 * n[0]), static_cast<int8_t>(127 * n[1]),
                                     static_cast<int8_t>(127 * n[2]))
                         : ColoredVertex(x, y, z, colours[f][0], colours[f][1], colours[f][2]));
    }
  }
  return cube;
}

}  // namespace

Scene MixedFrameScene(unsigned frames) {
  SceneWriter scene("mixed_frame");
  for (unsigned f = 0; f < frames; ++f) {
    FrameWriter frame(320);
    const uint32_t segmentBase = DefaultSceneAddress;  // segments 1, 2 and 3 all start at the frame's data

    // A lit cube of side 40 with flat faces: 24 vertices, 12 triangles.
    const PlacedVertices cubeVertices = frame.PlaceVertices(Cube(20, true));
    // A vertex-coloured disc of radius 30: a fan of 24 triangles.
    std::vector<Vertex> disc = {ColoredVertex(0, 0, 0, 255, 255, 255)};
    for (int k = 0; k <= 24; ++k) {
      const double a = k * 2 * Pi / 24;
      disc.push_back(ColoredVertex(static_cast<int>(std::lround(30 * std::cos(a))), 0,
                             static_cast<int>(std::lround(30 * std::sin(a))), static_cast<uint8_t>(std::lround(128 + 120 * std::cos(a))),
                             static_cast<uint8_t>(std::lround(128 + 120 * std::sin(a))), 60));
    }
    const PlacedVertices discVertices = frame.PlaceVertices(disc);
    // Terrain: 10 strips of 2 x 8 vertices, vertex-coloured, 14 triangles each.
    std::vector<Vertex> terrain;
    for (int s = 0; s < 10; ++s)
      for (int row = 0; row < 2; ++row)
        for (int i = 0; i < 8; ++i) {
          const int z = -60 * (s + row);
          const int x = -420 + 120 * i;
          const int height = static_cast<int>(std::lround(12 * std::sin(0.7 * i + 0.9 * (s + row))));
          terrain.push_back(ColoredVertex(x, -80 + height, z, static_cast<uint8_t>(40 + 12 * i),
                                    static_cast<uint8_t>(110 + 8 * (s + row)), 50));
        }
    const PlacedVertices terrainVertices = frame.PlaceVertices(terrain);
    auto seg2 = [&](const PlacedVertices& block, uint32_t index) {
      return gbi_segmented(2, block.address + 16 * index - segmentBase);
    };

    ListWriter cubeList;
    GameNoise(cubeList, 1);
    cubeList.Vertices(0, cubeVertices, 0, 16, seg2(cubeVertices, 0));
    for (uint32_t face = 0; face < 4; ++face) cubeList.Triangle(4 * face, 4 * face + 1, 4 * face + 2).Triangle(4 * face, 4 * face + 2, 4 * face + 3);
    cubeList.Vertices(0, cubeVertices, 16, 8, seg2(cubeVertices, 16));
    for (uint32_t face = 0; face < 2; ++face) cubeList.Triangle(4 * face, 4 * face + 1, 4 * face + 2).Triangle(4 * face, 4 * face + 2, 4 * face + 3);
    cubeList.End();
    const PlacedList cubeCall = frame.PlaceList(cubeList);

    ListWriter discList;
    GameNoise(discList, 2);
    discList.Vertices(0, discVertices, 0, 16, seg2(discVertices, 0)).Vertices(15, discVertices, 15, 11, seg2(discVertices, 15));
    for (uint32_t k = 1; k <= 24; ++k) discList.Triangle(0, k, k + 1);
    discList.End();
    const PlacedList discCall = frame.PlaceList(discList);

    ListWriter terrainList;
    GameNoise(terrainList, 3);
    for (uint32_t s = 0; s < 10; ++s) {
      terrainList.Vertices(0, terrainVertices, 16 * s, 16, seg2(terrainVertices, 16 * s));
      for (uint32_t i = 0; i < 7; ++i) terrainList.Triangle(i, i + 1, i + 9).Triangle(i, i + 9, i + 8);
      terrainList.Skipped(gbi_other(G_RDPPIPESYNC, 0, 0));
    }
    terrainList.End();
    const PlacedList terrainCall = frame.PlaceList(terrainList);
    auto seg1 = [&](const PlacedList& list) { return gbi_segmented(1, list.address - segmentBase); };

    // Camera: a perspective projection and a view that turns with the frame.
    const PlacedMatrix projection = frame.PlaceMatrix(Perspective(60, 4.0 / 3.0, 20, 2000));
    const PlacedMatrix view = frame.PlaceMatrix(Then(Then(RotateY(8.0 * f - 4), RotateX(12)), Translate(0, -30, -420)));
    auto seg3 = [&](const PlacedMatrix& m) { return gbi_segmented(3, m.address - segmentBase); };
    std::vector<PlacedMatrix> objects;
    for (int k = 0; k < 64; ++k) {
      const int column = k % 8, row = k / 8;
      objects.push_back(frame.PlaceMatrix(
          Then(Then(RotateY(15.0 * k + 10.0 * f), RotateX(10.0 * (k % 3))),
               Translate(-350 + 100 * column, -20 + 10 * (k % 2), -60 - 90 * row))));
    }
    const PlacedLight sun = frame.PlaceLight({170, 150, 120, 50, 90, 60});
    const PlacedLight sky = frame.PlaceLight({40, 60, 110, -60, 20, 90});
    const PlacedLight ambient = frame.PlaceLight({40, 40, 52, 0, 0, 0});
    const PlacedLight dusk = frame.PlaceLight({200, 120, 90, -80, 70, 40});

    ListWriter main;
    Prologue(frame, main, Fill(4, 8, 20));
    // A sky of 24 bands, 4 rows each (clear of rows 118 to 122, whose
    // window edges lie near pixel centres at this width).
    for (uint32_t band = 0; band < 24; ++band) {
      main.SetFillColor(Fill(4 + band / 3, 8 + band / 2, 20 + band / 4)).FillRect(0, 4 * band, 319, 4 * band + 3);
    }
    main.Segment(1, segmentBase).Segment(2, segmentBase).Segment(3, segmentBase);
    main.Matrix(G_MTX_PROJECTION | G_MTX_LOAD, projection, seg3(projection))
        .Matrix(G_MTX_MODELVIEW | G_MTX_LOAD, view, seg3(view))
        .SetGeometryMode(G_ZBUFFER)
        .Call(terrainCall, seg1(terrainCall))
        .NumLights(2)
        .Light(0, sun)
        .Light(1, sky)
        .Light(2, ambient);
    for (int k = 0; k < 64; ++k) {
      const bool disc = k % 4 == 3;
      GameNoise(main, static_cast<uint32_t>(k));
      if (disc) {
        main.ClearGeometryMode(G_LIGHTING);
      } else {
        main.SetGeometryMode(G_LIGHTING);
      }
      if (k == 32) main.Light(0, dusk);  // a light changed mid-frame
      main.Matrix(G_MTX_MODELVIEW | G_MTX_MUL | G_MTX_PUSH, objects[k], seg3(objects[k]));
      main.Call(disc ? discCall : cubeCall, seg1(disc ? discCall : cubeCall)).PopMatrix(false);
    }
    main.ClearGeometryMode(G_LIGHTING | G_ZBUFFER);
    // The HUD: a panel, a scissored bar, and 160 small blocks of text.
    main.SetFillColor(Fill(2, 2, 4)).FillRect(8, 200, 311, 231);
    main.SetScissor(16, 206, 16 + 40 + 10 * (f % 10), 214).SetFillColor(Fill(31, 6, 4)).FillRect(16, 206, 215, 213);
    main.SetScissor(0, 0, 320, 240);
    for (uint32_t i = 0; i < 160; ++i) {
      const uint32_t x = 12 + (i % 40) * 7, y = 218 + (i / 40) * 3;
      main.Skipped(gbi_other(G_RDPPIPESYNC, 0, 0))
          .SetFillColor(Fill(20 + i % 12, 20 + i % 12, 31))
          .FillRect(x, y, x + 4, y + 1);
    }
    main.End();
    const PlacedList start = frame.PlaceList(main);
    frame.ProbeGrid(16, 8);
    scene.AddFrame(std::move(frame), start);
  }
  return scene.Finish();
}

namespace {

// What a game sends before an object's triangles: a texture loaded into the
// tile memory, the combiner and the other modes set, the texture turned on.
void TextureAndModes(ListWriter& list, uint32_t texture, uint32_t seed) {
  list.Skipped(gbi_other(G_SETTIMG, 0x100000, texture))              // RGBA 16-bit, width 1
      .Skipped(gbi_other(G_SETTILE, 0x100000, 0x07000000))            // the load tile
      .Skipped(gbi_other(G_RDPLOADSYNC, 0, 0))
      .Skipped(gbi_other(G_LOADBLOCK, 0x000000, 0x073FF100))          // 1024 texels
      .Skipped(gbi_other(G_RDPPIPESYNC, 0, 0))
      .Skipped(gbi_other(G_SETTILE, 0x101000, 0x00094250))            // the render tile, 32 x 32, wrapped
      .Skipped(gbi_other(G_SETTILESIZE, 0x000000, 0x0007C07C))
      .Skipped(gbi_other(G_RDPTILESYNC, 0, 0))
      .Skipped(gbi_other(G_SETCOMBINE, 0xFFFFFF & (0x127E24 + seed), 0xFFFFF9FC))
      .Skipped(gbi_other(G_SETOTHERMODE_H, 0x001402, 0x00000000))    // one cycle
      .Skipped(gbi_other(G_SETOTHERMODE_L, 0x00031D, 0x00552078))    // a render mode
      .Skipped(gbi_other(G_TEXTURE, 0x000001, 0x80008000))
      .Skipped(gbi_other(G_SETENVCOLOR, 0, 0xFFFFFF00 | seed))
      .Skipped(gbi_other(G_RDPHALF_1, 0, 0))
      .Skipped(gbi_other(G_SETFOGCOLOR, 0, 0x8090A0FF));
}

}  // namespace

Scene GameFrameScene(unsigned frames) {
  SceneWriter scene("game_frame");
  for (unsigned f = 0; f < frames; ++f) {
    // Double-buffered: each frame's lists and records at the other address.
    const uint32_t base = DefaultSceneAddress + (f % 2) * 0x40000;
    FrameWriter frame(320, base);
    const uint32_t colourImage = 0x00300000, depthImage = 0x00340000, texture = base + 0x30000;

    const PlacedVertices litCube = frame.PlaceVertices(Cube(40, true));
    const PlacedVertices colouredCube = frame.PlaceVertices(Cube(30, false));
    auto cubeList = [&](const PlacedVertices& cube, bool lit) {
      ListWriter list;
      if (!lit) list.ClearGeometryMode(G_LIGHTING);
      list.Vertices(0, cube, 0, 16);
      for (uint32_t face = 0; face < 4; ++face) list.Triangle(4 * face, 4 * face + 1, 4 * face + 2).Triangle(4 * face, 4 * face + 2, 4 * face + 3);
      list.Skipped(gbi_other(G_RDPPIPESYNC, 0, 0)).Vertices(0, cube, 16, 8);
      for (uint32_t face = 0; face < 2; ++face) list.Triangle(4 * face, 4 * face + 1, 4 * face + 2).Triangle(4 * face, 4 * face + 2, 4 * face + 3);
      if (!lit) list.SetGeometryMode(G_LIGHTING);
      list.End();
      return frame.PlaceList(list);
    };
    const PlacedList litCall = cubeList(litCube, true);
    const PlacedList colouredCall = cubeList(colouredCube, false);

    const PlacedMatrix projection = frame.PlaceMatrix(Perspective(50, 4.0 / 3.0, 50, 2000));
    struct Object {
      double x, y, z;
      bool lit;
    };
    const Object objects[] = {{-150, 60, -500, true}, {0, 70, -560, false}, {150, 60, -500, true},
                              {-90, -70, -450, false}, {90, -70, -450, true}};
    std::vector<PlacedMatrix> placements;
    for (size_t k = 0; k < std::size(objects); ++k) {
      const Object& o = objects[k];
      placements.push_back(frame.PlaceMatrix(Then(Then(RotateY(25.0 + 17 * k + 9.0 * f), RotateX(20.0 + 11 * k)),
                                                  Translate(o.x, o.y, o.z))));
    }
    const PlacedViewport full = frame.PlaceViewport(640, 480, 640, 480);
    const PlacedLight sun = frame.PlaceLight({200, 180, 150, 60, 80, 70});
    const PlacedLight sky = frame.PlaceLight({50, 70, 120, -70, 30, 80});
    const PlacedLight ambient = frame.PlaceLight({45, 45, 55, 0, 0, 0});

    ListWriter main;
    main.Segment(0, 0)
        .Skipped(gbi_other(G_RDPPIPESYNC, 0, 0))
        .SetGeometryMode(G_SHADE | G_SHADING_SMOOTH | G_CULL_BACK | G_ZBUFFER | G_LIGHTING)
        .NumLights(2)
        .Light(0, sun)
        .Light(1, sky)
        .Light(2, ambient)
        .Skipped(gbi_other(G_SETZIMG, 0, depthImage))
        // The depth image cleared as a colour image filled with the far depth.
        .Skipped(gbi_other(G_SETCIMG, 0x10013F, depthImage))
        .Skipped(gbi_other(G_SETOTHERMODE_H, 0x001402, 0x00300000))  // fill mode
        .SetFillColor(0xFFFC)
        .FillRect(0, 0, 319, 239)
        .Skipped(gbi_other(G_RDPPIPESYNC, 0, 0))
        .Skipped(gbi_other(G_SETCIMG, 0x10013F, colourImage))
        .SetFillColor(Fill(3, 6, 12))
        .FillRect(0, 0, 319, 239)
        .Skipped(gbi_other(G_RDPPIPESYNC, 0, 0))
        .Viewport(full)
        .SetScissor(0, 0, 320, 240)
        .Matrix(G_MTX_PROJECTION | G_MTX_LOAD, projection);
    for (size_t k = 0; k < std::size(objects); ++k) {
      TextureAndModes(main, texture, static_cast<uint32_t>(k));
      main.Matrix(G_MTX_MODELVIEW | G_MTX_LOAD, placements[k]).Call(objects[k].lit ? litCall : colouredCall);
    }
    // The HUD, lighting still on: a panel and a bar that grows.
    main.Skipped(gbi_other(G_RDPPIPESYNC, 0, 0))
        .Skipped(gbi_other(G_SETOTHERMODE_H, 0x001402, 0x00300000))
        .SetFillColor(Fill(2, 2, 6))
        .FillRect(16, 200, 303, 227)
        .SetFillColor(Fill(31, 24, 4))
        .FillRect(24, 208, 24 + 60 + 20 * f, 219)
        .Skipped(gbi_other(G_RDPFULLSYNC, 0, 0));
    main.End();
    const PlacedList start = frame.PlaceList(main);
    frame.ProbeGrid(8, 4);
    scene.AddFrame(std::move(frame), start);
  }
  return scene.Finish();
}

std::vector<std::string> LibrarySceneNames() {
  return {"fill_scissor", "viewport", "matrix_stack", "unlit_depth", "lit_mesh", "nested_lists", "mixed_frame",
          "game_frame"};
}

Scene LibraryScene(const std::string& name) {
  if (name == "fill_scissor") return FillScissorScene();
  if (name == "viewport") return ViewportScene();
  if (name == "matrix_stack") return MatrixStackScene();
  if (name == "unlit_depth") return UnlitDepthScene();
  if (name == "lit_mesh") return LitMeshScene();
  if (name == "nested_lists") return NestedListsScene();
  if (name == "mixed_frame") return MixedFrameScene();
  if (name == "game_frame") return GameFrameScene();
  return Scene{name, {}};
}

std::vector<Scene> LibraryScenes() {
  std::vector<Scene> scenes;
  for (const std::string& name : LibrarySceneNames()) scenes.push_back(LibraryScene(name));
  return scenes;
}
