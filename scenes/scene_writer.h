// Writes scenes: the data records and display lists of each frame, encoded
// through dlist/gbi.h, and, alongside every command, what it
// does to the plugin's state and GL 1.1's, so that each frame's probes
// come from a model of the frame (reference.h), never from the plugin.
//
//   SceneWriter scene("example");
//   FrameWriter frame(320);
//   ListWriter list;
//   Prologue(frame, list, gbi_rgba5551(0, 0, 8, 1));
//   list.SetFillColor(gbi_rgba5551(31, 0, 0, 1)).FillRect(10, 10, 49, 29);
//   list.End();
//   PlacedList start = frame.PlaceList(list);
//   frame.Probe(30, 30);
//   scene.AddFrame(std::move(frame), start);
//   Scene result = scene.Finish();
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dlist/gbi.h"
#include "scenes/reference.h"
#include "scenes/scene.h"

// Where a frame's records and lists start in RDRAM unless a FrameWriter is
// told otherwise: above the first MiB, well inside the 4 MiB of the smallest
// console.
inline constexpr uint32_t DefaultSceneAddress = 0x00100000;

// A vertex record: position, then colour bytes, or normal bytes (read as
// signed) when lit.
struct Vertex {
  int16_t x = 0, y = 0, z = 0;
  uint8_t r = 0, g = 0, b = 0, a = 255;
};

inline Vertex ColoredVertex(int16_t x, int16_t y, int16_t z, uint8_t r, uint8_t g, uint8_t b) {
  return Vertex{x, y, z, r, g, b, 255};
}

// Normal bytes for a lit vertex.
inline Vertex LitVertex(int16_t x, int16_t y, int16_t z, int8_t nx, int8_t ny, int8_t nz) {
  return Vertex{x, y, z, static_cast<uint8_t>(nx), static_cast<uint8_t>(ny), static_cast<uint8_t>(nz), 255};
}

struct PlacedMatrix {
  uint32_t address = 0;
  reference::Matrix value;  // as the plugin converts the record
};
struct PlacedVertices {
  uint32_t address = 0;
  std::vector<Vertex> vertices;
};
struct PlacedLight {
  uint32_t address = 0;
  reference::Light light;
};
struct PlacedViewport {
  uint32_t address = 0;
  int16_t scaleX = 0, scaleY = 0, transX = 0, transY = 0;  // quarter pixels
};

struct ModelState;
struct ListEffects;

// A display list placed in RDRAM.
struct PlacedList {
  uint32_t address = 0;
  std::shared_ptr<const ListEffects> effects;
};

// One display list being written. Every record argument may be given with
// the segmented address the command is to carry (by default the record's
// own RDRAM address, segment 0); the model checks that it resolves to the
// record through the segments the list has set.
class ListWriter {
 public:
  ListWriter();
  // A list is written once; PlaceList takes a copy of what it does.
  ListWriter(const ListWriter&) = delete;
  ListWriter& operator=(const ListWriter&) = delete;
  ListWriter(ListWriter&&) = default;
  ListWriter& operator=(ListWriter&&) = default;

  ListWriter& SetScissor(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry);  // whole pixels
  // Corners in quarter pixels; the box takes only their whole pixels.
  ListWriter& SetScissorQuarters(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry);
  ListWriter& SetFillColor(uint16_t color);
  ListWriter& FillRect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry);  // whole pixels, inclusive
  ListWriter& FillRectQuarters(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry);
  ListWriter& Viewport(const PlacedViewport& viewport);
  ListWriter& Viewport(const PlacedViewport& viewport, uint32_t segmented);
  // parameters: G_MTX_PROJECTION, G_MTX_LOAD, G_MTX_PUSH or'ed.
  ListWriter& Matrix(uint32_t parameters, const PlacedMatrix& matrix);
  ListWriter& Matrix(uint32_t parameters, const PlacedMatrix& matrix, uint32_t segmented);
  ListWriter& PopMatrix(bool projection);
  ListWriter& SetGeometryMode(uint32_t mask);
  ListWriter& ClearGeometryMode(uint32_t mask);
  ListWriter& Light(uint32_t n, const PlacedLight& light);
  ListWriter& Light(uint32_t n, const PlacedLight& light, uint32_t segmented);
  ListWriter& NumLights(uint32_t n);
  // count records of the block from index, into slots from first.
  ListWriter& Vertices(uint32_t first, const PlacedVertices& block, uint32_t index, uint32_t count);
  ListWriter& Vertices(uint32_t first, const PlacedVertices& block, uint32_t index, uint32_t count,
                       uint32_t segmented);
  ListWriter& Triangle(uint32_t v0, uint32_t v1, uint32_t v2);
  ListWriter& Segment(uint32_t segment, uint32_t base);
  ListWriter& Call(const PlacedList& list);
  ListWriter& Call(const PlacedList& list, uint32_t segmented);
  ListWriter& Branch(const PlacedList& list);
  ListWriter& Branch(const PlacedList& list, uint32_t segmented);
  // A command whose effect on the picture is none (a sync, a texture or
  // combiner command, which the plugin skips).
  ListWriter& Skipped(GbiCommand command);
  ListWriter& End();

 private:
  friend class FrameWriter;
  ListWriter& Add(GbiCommand command, std::function<void(ModelState&)> effect);
  std::vector<GbiCommand> commands_;
  std::shared_ptr<ListEffects> effects_;
};

// One frame: its memory blocks, lists and probes.
class FrameWriter {
 public:
  explicit FrameWriter(uint32_t viWidth, uint32_t firstAddress = DefaultSceneAddress);

  uint32_t ViWidth() const { return viWidth_; }
  // The emulated frame: viWidth x viWidth * 3 / 4 pixels.
  uint32_t EmulatedHeight() const { return reference::FrameHeight(viWidth_); }

  // Each record goes to the next free multiple of 8.
  uint32_t PlaceWords(const std::vector<uint32_t>& words);
  // A matrix of 16 values in 16.16 fixed point, element k row k / 4, column k % 4.
  PlacedMatrix PlaceMatrixFixed(const std::array<int32_t, 16>& fixed);
  // The same from values, each taken to the nearest 16.16 fixed-point value.
  PlacedMatrix PlaceMatrix(const std::array<double, 16>& values);
  PlacedVertices PlaceVertices(const std::vector<Vertex>& vertices);
  PlacedLight PlaceLight(const reference::Light& light);
  PlacedViewport PlaceViewport(int16_t scaleX, int16_t scaleY, int16_t transX, int16_t transY);
  PlacedList PlaceList(const ListWriter& list);

  // A probe at a pixel whose expected colour the model decides; a scene that
  // asks for an undecided one is a fault of the scene (std::logic_error).
  // Fill rectangles leave undecided the pixels along an edge that falls
  // within 1/32 pixel of their centres: at width 320 the 640 / 639 stretch
  // puts whole-pixel edges there near x 160 and y 120.
  void Probe(uint32_t x, uint32_t y);
  // Probes at every step-th pixel of the window that the model decides.
  void ProbeGrid(uint32_t step, uint32_t offset = 0);

 private:
  friend class SceneWriter;
  uint32_t viWidth_;
  uint32_t next_;
  std::vector<MemoryBlock> blocks_;
  std::vector<std::array<uint32_t, 2>> probes_;
  std::vector<std::array<uint32_t, 3>> grids_;
};

// The frames of one scene, modelled one after another: the plugin's state
// and GL's carry from frame to frame, the colour buffer too, and the depth
// buffer is cleared at the start of each.
class SceneWriter {
 public:
  explicit SceneWriter(std::string name);
  ~SceneWriter();
  // Models the frame's task from start and computes its probes.
  void AddFrame(FrameWriter frame, const PlacedList& start);
  // The model of each added frame, for a full expected picture.
  const std::vector<reference::Canvas>& Canvases() const { return canvases_; }
  Scene Finish() const { return scene_; }

 private:
  Scene scene_;
  std::unique_ptr<ModelState> state_;
  std::vector<reference::Canvas> canvases_;
};

// What every frame of the library's scenes starts with: segment 0 at 0, the
// scissor box and the viewport over the whole frame, depth test and lighting
// off, and a fill rectangle over the whole frame (the plugin never clears the
// colour buffer).
void Prologue(FrameWriter& frame, ListWriter& list, uint16_t background);
