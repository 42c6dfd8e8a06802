// Game-shaped frames for the replay tool's tests, and the writing of a
// frame's memory as an RDRAM image.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dlist/gbi.h"
#include "scenes/scene_writer.h"

// The frame's memory as an RDRAM image; the tool's arguments that replay it.
inline std::string WriteRawImage(const SceneFrame& frame, const std::filesystem::path& path, std::vector<uint8_t>* kept = nullptr) {
  std::vector<uint8_t> image(8u << 20, 0);
  for (const MemoryBlock& block : frame.blocks) {
    for (size_t i = 0; i < block.words.size(); ++i) {
      for (int byte = 0; byte < 4; ++byte) {
        image[block.address + 4 * i + byte] = static_cast<uint8_t>(block.words[i] >> (24 - 8 * byte));
      }
    }
  }
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (kept) *kept = std::move(image);
  char arguments[160];
  std::snprintf(arguments, sizeof arguments, "--raw '%s' --start 0x%X --vi-width %u", path.c_str(), frame.taskStart,
                frame.viWidth);
  return arguments;
}

// Two game-shaped frames, each rebuilt at another address: lighting on, a
// light and the ambient, a fill-rectangle clear, texture, sync and combiner
// commands between the draws, and three objects called through segment 6:
// A lit by a red light, B lit after the light turns blue (its record alone
// sent again), C in vertex colours with lighting cleared around it; then a
// run of 40 triangles, which the plugin draws as batches of 32 and 8, and
// the HUD's panel.
inline Scene PlantedFaultFrames() {
  SceneWriter scene("planted_faults");
  for (uint32_t f = 0; f < 2; ++f) {
    const uint32_t base = DefaultSceneAddress + f * 0x40000;
    FrameWriter frame(320, base);
    const PlacedMatrix projection = frame.PlaceMatrix({0.01, 0, 0, 0, 0, 0.01, 0, 0, 0, 0, 0.01, 0, 0, 0, 0, 1});
    const PlacedMatrix identity = frame.PlaceMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const PlacedViewport full = frame.PlaceViewport(640, 480, 640, 480);
    const PlacedLight red = frame.PlaceLight({230, 40, 30, 40, 60, 100});
    const PlacedLight blue = frame.PlaceLight({30, 60, 230, -50, 30, 100});
    const PlacedLight ambient = frame.PlaceLight({40, 40, 50, 0, 0, 0});
    auto quad = [](int16_t left, int16_t bottom, int16_t size, bool lit) {
      std::vector<Vertex> corners;
      const int16_t xs[4] = {left, static_cast<int16_t>(left + size), static_cast<int16_t>(left + size), left};
      const int16_t ys[4] = {bottom, bottom, static_cast<int16_t>(bottom + size), static_cast<int16_t>(bottom + size)};
      const uint8_t colours[4][3] = {{230, 60, 40}, {40, 200, 60}, {50, 80, 230}, {220, 200, 40}};
      for (int i = 0; i < 4; ++i) {
        corners.push_back(lit ? LitVertex(xs[i], ys[i], 0, 10, 20, 120)
                              : ColoredVertex(xs[i], ys[i], 0, colours[i][0], colours[i][1], colours[i][2]));
      }
      return corners;
    };
    auto object = [&](const PlacedVertices& block, bool lit) {
      ListWriter list;
      if (!lit) list.ClearGeometryMode(G_LIGHTING);
      list.Vertices(0, block, 0, 4).Triangle(0, 1, 2).Skipped(gbi_other(G_RDPPIPESYNC, 0, 0)).Triangle(0, 2, 3);
      if (!lit) list.SetGeometryMode(G_LIGHTING);
      list.End();
      return frame.PlaceList(list);
    };
    const PlacedList a = object(frame.PlaceVertices(quad(-90, -20, 50, true)), true);
    const PlacedList b = object(frame.PlaceVertices(quad(-25, -20, 50, true)), true);
    const PlacedList c = object(frame.PlaceVertices(quad(40, -20, 50, false)), false);
    // The run: a strip of 40 thin triangles along the bottom.
    std::vector<Vertex> strip;
    for (int16_t i = 0; i < 8; ++i) {
      const auto x = static_cast<int16_t>(-90 + 25 * i);
      strip.push_back(ColoredVertex(x, -80, 0, 200, static_cast<uint8_t>(10 * i), 90));
      strip.push_back(ColoredVertex(x, -60, 0, 90, static_cast<uint8_t>(10 * i), 200));
    }
    ListWriter run;
    run.ClearGeometryMode(G_LIGHTING).Vertices(0, frame.PlaceVertices(strip), 0, 16);
    for (uint32_t i = 0; i < 40; ++i) run.Triangle(i % 14, i % 14 + 1, i % 14 + 2);
    run.SetGeometryMode(G_LIGHTING).End();
    const PlacedList strips = frame.PlaceList(run);
    auto segmented = [&](const PlacedList& list) { return 0x06000000 | (list.address - base); };

    ListWriter main;
    main.Segment(0, 0)
        .Segment(6, base)
        .Skipped(gbi_other(G_RDPPIPESYNC, 0, 0))
        .SetGeometryMode(G_SHADE | G_ZBUFFER | G_LIGHTING)
        .NumLights(1)
        .Light(0, red)
        .Light(1, ambient)
        .SetScissor(0, 0, 320, 240)
        .Viewport(full)
        .Skipped(gbi_other(G_SETOTHERMODE_H, 0x001402, 0x00300000))
        .SetFillColor(gbi_rgba5551(20, 24, 28, 1))
        .FillRect(0, 0, 319, 239)
        .Skipped(gbi_other(G_RDPPIPESYNC, 0, 0))
        .Matrix(G_MTX_PROJECTION | G_MTX_LOAD, projection)
        .Matrix(G_MTX_MODELVIEW | G_MTX_LOAD, identity);
    main.Skipped(gbi_other(G_SETCOMBINE, 0xFFFFFF, 0xFFFE793C)).Call(a, segmented(a));
    main.Light(0, blue).Skipped(gbi_other(G_RDPPIPESYNC, 0, 0)).Call(b, segmented(b));
    main.Skipped(gbi_other(G_SETCOMBINE, 0xFFFFFF, 0xFFFE793C)).Call(c, segmented(c)).Call(strips, segmented(strips));
    main.Skipped(gbi_other(G_RDPPIPESYNC, 0, 0)).SetFillColor(gbi_rgba5551(2, 2, 6, 1)).FillRect(16, 200, 303, 227).End();
    const PlacedList start = frame.PlaceList(main);
    scene.AddFrame(std::move(frame), start);
  }
  return scene.Finish();
}

// The start of a lit frame over the whole screen, as a game begins one: the
// geometry mode with lighting, a light and the ambient, the boxes, a
// fill-rectangle clear, a projection that scales by 1/100, the identity.
inline ListWriter LitFrameStart(FrameWriter& frame) {
  const PlacedMatrix projection =
      frame.PlaceMatrix({0.01, 0, 0, 0, 0, 0.01, 0, 0, 0, 0, 0.01, 0, 0, 0, 0, 1});
  const PlacedMatrix identity = frame.PlaceMatrix({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  const PlacedViewport full = frame.PlaceViewport(640, 480, 640, 480);
  const PlacedLight sun = frame.PlaceLight({220, 200, 160, 0, 0, 127});
  const PlacedLight ambient = frame.PlaceLight({30, 30, 40, 0, 0, 0});
  ListWriter list;
  list.Segment(0, 0)
      .SetGeometryMode(G_ZBUFFER | G_SHADE | G_LIGHTING)
      .NumLights(1)
      .Light(0, sun)
      .Light(1, ambient)
      .SetScissor(0, 0, 320, 240)
      .Viewport(full)
      .SetFillColor(gbi_rgba5551(2, 4, 8, 1))
      .FillRect(0, 0, 319, 239)
      .Matrix(G_MTX_PROJECTION | G_MTX_LOAD, projection)
      .Matrix(G_MTX_MODELVIEW | G_MTX_LOAD, identity);
  return list;
}

// A game-shaped frame whose middle pixel three lit triangles write, each in
// a batch of its own, each nearer than the one before, with a sync and a
// combiner command between them.
inline Scene ThreeBatchesOverOnePixel() {
  SceneWriter scene("three_batches");
  FrameWriter frame(320);
  ListWriter list = LitFrameStart(frame);
  std::vector<Vertex> corners;
  const int8_t normals[3][3] = {{0, 0, 127}, {90, 0, 90}, {0, 40, 120}};
  for (int i = 0; i < 3; ++i) {
    const int16_t z = static_cast<int16_t>(50 - 50 * i);
    const int8_t* n = normals[i];
    corners.push_back(LitVertex(-80, -60, z, n[0], n[1], n[2]));
    corners.push_back(LitVertex(80, -60, z, n[0], n[1], n[2]));
    corners.push_back(LitVertex(static_cast<int16_t>(-20 + 20 * i), 80, z, n[0], n[1], n[2]));
  }
  const PlacedVertices block = frame.PlaceVertices(corners);
  for (uint32_t i = 0; i < 3; ++i) {
    list.Skipped(gbi_other(G_RDPPIPESYNC, 0, 0))
        .Skipped(gbi_other(G_SETCOMBINE, 0xFFFFFF, 0xFFFE793C))
        .Vertices(0, block, 3 * i, 3)
        .Triangle(0, 1, 2);
  }
  list.End();
  const PlacedList start = frame.PlaceList(list);
  scene.AddFrame(std::move(frame), start);
  return scene.Finish();
}

// A lit frame whose triangles all lie over one pixel, each in a batch of its
// own, each kept from it in another way: a scissor box beside it, a viewport
// beside it, the near plane, the far plane; then one drawn and later
// covered by a fill rectangle, one behind it that fails the depth test, and
// one nearer that the pixel shows.
inline Scene TrianglesKeptFromOnePixel() {
  SceneWriter scene("kept_from_one_pixel");
  FrameWriter frame(320);
  ListWriter list = LitFrameStart(frame);
  const PlacedViewport leftHalf = frame.PlaceViewport(320, 480, 320, 480);
  const PlacedViewport full = frame.PlaceViewport(640, 480, 640, 480);
  std::vector<Vertex> corners;
  auto triangle = [&](int16_t left, int16_t right, int16_t z, int8_t nx) {
    corners.push_back(LitVertex(left, -60, z, nx, 0, 90));
    corners.push_back(LitVertex(right, -60, z, nx, 0, 90));
    corners.push_back(LitVertex(static_cast<int16_t>((left + right) / 2 + (right > 100 ? 150 : 0)), 80, z, nx, 0, 90));
  };
  triangle(-80, 80, 0, 0);     // 0: beside the scissor box
  triangle(0, 300, 0, 0);      // 1: reaching out of a viewport of the left half
  triangle(-80, 80, -150, 0);  // 2: before the near plane
  triangle(-80, 80, 150, 0);   // 3: beyond the far plane
  triangle(-80, 80, 0, 0);     // 4: drawn, then covered
  triangle(-80, 80, 50, 60);   // 5: behind it
  triangle(-80, 80, -20, 90);  // 6: nearest, shown
  const PlacedVertices block = frame.PlaceVertices(corners);
  auto batch = [&](uint32_t i) {
    list.Skipped(gbi_other(G_RDPPIPESYNC, 0, 0)).Vertices(0, block, 3 * i, 3).Triangle(0, 1, 2);
  };
  list.SetScissor(0, 0, 160, 240);
  batch(0);
  list.SetScissor(0, 0, 320, 240).Viewport(leftHalf);
  batch(1);
  list.Viewport(full);
  for (uint32_t i = 2; i <= 5; ++i) batch(i);
  list.Skipped(gbi_other(G_RDPPIPESYNC, 0, 0)).SetFillColor(gbi_rgba5551(31, 0, 31, 1)).FillRect(180, 100, 220, 140);
  batch(6);
  list.End();
  const PlacedList start = frame.PlaceList(list);
  scene.AddFrame(std::move(frame), start);
  return scene.Finish();
}

// A lit frame's pixel that a panel in the clear's colour covers, then three
// unlit batches: red at z 6, then green at z 5, in the same step of the
// 16-bit depth buffer under a projection that scales z by 1/65536, then red
// again, nearer (unless only the first two are asked for).
inline Scene CoplanarBatchesOverOnePixel(uint32_t batches = 3) {
  SceneWriter scene("coplanar");
  FrameWriter frame(320);
  ListWriter list = LitFrameStart(frame);
  // 0.01 across and down, z by 1 / 65536: one unit of the fixed point.
  const PlacedMatrix flat = frame.PlaceMatrixFixed({655, 0, 0, 0, 0, 655, 0, 0, 0, 0, 1, 0, 0, 0, 0, 65536});
  std::vector<Vertex> corners;
  const int16_t depths[3] = {6, 5, -2000};
  const uint8_t colours[3][3] = {{220, 30, 30}, {30, 220, 30}, {220, 30, 30}};
  for (int i = 0; i < 3; ++i) {
    for (auto [x, y] : {std::pair{-80, -60}, {80, -60}, {0, 80}}) {
      corners.push_back(ColoredVertex(static_cast<int16_t>(x), static_cast<int16_t>(y), depths[i], colours[i][0],
                                      colours[i][1], colours[i][2]));
    }
  }
  const PlacedVertices block = frame.PlaceVertices(corners);
  // A panel over the pixel in the clear's own colour: a write that leaves it.
  list.SetFillColor(gbi_rgba5551(2, 4, 8, 1)).FillRect(150, 110, 170, 130);
  list.Matrix(G_MTX_PROJECTION | G_MTX_LOAD, flat).ClearGeometryMode(G_LIGHTING);
  for (uint32_t i = 0; i < batches; ++i) {
    list.Skipped(gbi_other(G_RDPPIPESYNC, 0, 0)).Vertices(0, block, 3 * i, 3).Triangle(0, 1, 2);
  }
  list.SetGeometryMode(G_LIGHTING).End();
  const PlacedList start = frame.PlaceList(list);
  scene.AddFrame(std::move(frame), start);
  return scene.Finish();
}
