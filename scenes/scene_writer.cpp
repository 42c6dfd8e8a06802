/*
 * Builds each display list in two forms at once: the commands a host puts into emulated memory,
 * and effects that replay the same commands on a software model. ListWriter gathers both,
 * FrameWriter lays out records and lists in memory, and SceneWriter runs the start list's effects,
 * then asks the frame's canvas what the probes must show. Records and called lists have to be
 * placed before a command can name them, because the command holds their address. Effects run only
 * in AddFrame, so they see the state left by the commands run before them, not the state when the
 * list was written.
 */
#include "scenes/scene_writer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

using reference::Canvas;
using reference::Identity;
using reference::WindowBox;

// The plugin's state and GL's, as the commands leave them.
struct ModelState {
  uint32_t viWidth = 0;
  WindowBox viewport = reference::FullWindow();
  WindowBox scissor = reference::FullWindow();
  // The back of each vector is the top of the stack. Neither stack is ever empty, as PopMatrix
  // refuses to remove the last matrix.
  std::vector<reference::Matrix> modelview{Identity()};
  std::vector<reference::Matrix> projection{Identity()};
  uint32_t geometryMode = 0;
  bool depthTest = false;  // GL_DEPTH_TEST
  bool lighting = false;   // GL_LIGHTING
  // Directional lights come first and the ambient light sits at index lightCount, so 8 entries
  // hold at most 7 directional ones.
  std::array<reference::Light, 8> lights{};
  uint32_t lightCount = 0;
  // The largest load starts at slot 15 and holds 16 vertices, reaching slot 30.
  std::array<Vertex, 32> vertexBuffer{};
  uint16_t fillColor = 0;
  std::array<uint32_t, 16> segments{};
  int depth = 0;  // nesting level of display lists
  // Set only while AddFrame runs a list; the drawing effects dereference it unchecked.
  Canvas* canvas = nullptr;

  uint32_t Resolve(uint32_t segmented) const { return gbi_resolve_segmented(segments.data(), segmented); }
  // Called from effects, since the segment bases in force are known only when the list runs.
  void Expect(uint32_t segmented, uint32_t address, const char* what) const {
    if (Resolve(segmented) != address) {
      throw std::logic_error(std::string("scene: the segmented address of a ") + what +
                             " does not resolve to it under the segments set");
    }
  }
};

// op is set for Op alone, target for Call and Branch alone. The shared target keeps a called
// list's effects alive after its PlacedList is gone.
struct ListEffect {
  enum Kind { Op, Call, Branch, End } kind = Op;
  std::function<void(ModelState&)> op;
  std::shared_ptr<const ListEffects> target;
};

struct ListEffects {
  std::vector<ListEffect> effects;
};

static void RunEffects(const ListEffects& list, ModelState& state) {
  for (const ListEffect& effect : list.effects) {
    switch (effect.kind) {
      case ListEffect::Op:
        effect.op(state);
        break;
      case ListEffect::Call:
        // depth is 0 in the start list and counts the calls in progress, so at most
        // GBI_LIST_LEVELS lists are open at once, the start list included.
        if (state.depth + 1 >= GBI_LIST_LEVELS) {
          throw std::logic_error("scene: display lists nested deeper than " + std::to_string(GBI_LIST_LEVELS) + " levels");
        }
        ++state.depth;
        RunEffects(*effect.target, state);
        --state.depth;
        break;
      // The target takes this list's place: depth stays the same, nothing after the branch runs,
      // and the target's end returns to whoever called this list.
      case ListEffect::Branch:
        RunEffects(*effect.target, state);
        return;
      case ListEffect::End:
        return;
    }
  }
  throw std::logic_error("scene: a display list without G_ENDDL");
}

ListWriter::ListWriter() : effects_(std::make_shared<ListEffects>()) {}

// Without an effect only the command is stored, so commands and effects do not match index by
// index.
ListWriter& ListWriter::Add(GbiCommand command, std::function<void(ModelState&)> effect) {
  commands_.push_back(command);
  if (effect) effects_->effects.push_back(ListEffect{ListEffect::Op, std::move(effect), nullptr});
  return *this;
}

ListWriter& ListWriter::SetScissor(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
  return SetScissorQuarters(ulx * 4, uly * 4, lrx * 4, lry * 4);
}

ListWriter& ListWriter::SetScissorQuarters(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
  return Add(gbi_setscissor_fixed(ulx, uly, lrx, lry), [=](ModelState& s) {
    // The model drops the quarters: 41 becomes pixel 10. A box of negative size leaves the
    // previous scissor in force.
    const WindowBox box = reference::ScissorBox(s.viWidth, ulx >> 2, uly >> 2, lrx >> 2, lry >> 2);
    if (box.width >= 0 && box.height >= 0) s.scissor = box;  // GL refuses a negative size
  });
}

ListWriter& ListWriter::SetFillColor(uint16_t color) {
  return Add(gbi_setfillcolor(color), [=](ModelState& s) { s.fillColor = color; });
}

ListWriter& ListWriter::FillRect(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
  return FillRectQuarters(ulx * 4, uly * 4, lrx * 4, lry * 4);
}

ListWriter& ListWriter::FillRectQuarters(uint32_t ulx, uint32_t uly, uint32_t lrx, uint32_t lry) {
  return Add(gbi_fillrect_fixed(ulx, uly, lrx, lry), [=](ModelState& s) {
    // Coverage is worked out with the viewport, scissor and fill colour of this moment; later
    // changes do not touch a rectangle already added.
    const reference::FillCoverage coverage =
        reference::FillRectCoverage(s.viWidth, ulx, uly, lrx, lry, s.viewport, s.scissor);
    s.canvas->AddFill(coverage, reference::FillColorPixel(s.fillColor), 1);
  });
}

ListWriter& ListWriter::Viewport(const PlacedViewport& viewport) { return Viewport(viewport, viewport.address); }

ListWriter& ListWriter::Viewport(const PlacedViewport& viewport, uint32_t segmented) {
  // The command carries the address, while the model uses the values kept in the PlacedViewport;
  // Expect ties the two together.
  return Add(gbi_viewport(segmented), [=](ModelState& s) {
    s.Expect(segmented, viewport.address, "viewport");
    const WindowBox box =
        reference::ViewportBox(s.viWidth, viewport.scaleX, viewport.scaleY, viewport.transX, viewport.transY);
    if (box.width >= 0 && box.height >= 0) s.viewport = box;
  });
}

ListWriter& ListWriter::Matrix(uint32_t parameters, const PlacedMatrix& matrix) {
  return Matrix(parameters, matrix, matrix.address);
}

ListWriter& ListWriter::Matrix(uint32_t parameters, const PlacedMatrix& matrix, uint32_t segmented) {
  return Add(gbi_mtx(parameters, segmented), [=](ModelState& s) {
    s.Expect(segmented, matrix.address, "matrix");
    std::vector<reference::Matrix>& stack = (parameters & G_MTX_PROJECTION) ? s.projection : s.modelview;
    const size_t limit = (parameters & G_MTX_PROJECTION) ? 2 : 32;  // GL 1.1's least stack depths
    // A push copies the top first, so the load or multiplication below changes only the copy and a
    // later pop brings the old matrix back.
    if (parameters & G_MTX_PUSH) {
      if (stack.size() >= limit) throw std::logic_error("scene: a push onto a full matrix stack");
      stack.push_back(stack.back());
    }
    // GL multiplies the top by the record on the right, in column form: in
    // the display list's row form the record comes first.
    stack.back() = (parameters & G_MTX_LOAD) ? matrix.value : reference::Multiply(matrix.value, stack.back());
  });
}

ListWriter& ListWriter::PopMatrix(bool projection) {
  return Add(gbi_popmtx(projection), [=](ModelState& s) {
    std::vector<reference::Matrix>& stack = projection ? s.projection : s.modelview;
    if (stack.size() < 2) throw std::logic_error("scene: a pop from a matrix stack of one");
    stack.pop_back();
  });
}

ListWriter& ListWriter::SetGeometryMode(uint32_t mask) {
  return Add(gbi_setgeometrymode(mask), [=](ModelState& s) {
    s.geometryMode |= mask;
    // Each GL flag moves only when its own bit is in the mask; a mask without G_ZBUFFER leaves the
    // depth test as it was.
    if (mask & G_ZBUFFER) s.depthTest = true;
    if (mask & G_LIGHTING) s.lighting = true;
  });
}

ListWriter& ListWriter::ClearGeometryMode(uint32_t mask) {
  return Add(gbi_cleargeometrymode(mask), [=](ModelState& s) {
    s.geometryMode &= ~mask;
    if (mask & G_ZBUFFER) s.depthTest = false;
    if (mask & G_LIGHTING) s.lighting = false;
  });
}

ListWriter& ListWriter::Light(uint32_t n, const PlacedLight& light) { return Light(n, light, light.address); }

ListWriter& ListWriter::Light(uint32_t n, const PlacedLight& light, uint32_t segmented) {
  return Add(gbi_light(n, segmented), [=](ModelState& s) {
    s.Expect(segmented, light.address, "light");
    // at() throws for n above 7, but only when the list runs.
    s.lights.at(n) = light.light;
  });
}

ListWriter& ListWriter::NumLights(uint32_t n) {
  return Add(gbi_numlights(n), [=](ModelState& s) { s.lightCount = n; });
}

ListWriter& ListWriter::Vertices(uint32_t first, const PlacedVertices& block, uint32_t index, uint32_t count) {
  // A vertex record takes 16 bytes, so index 3 lies 48 bytes into the block.
  return Vertices(first, block, index, count, block.address + 16 * index);
}

ListWriter& ListWriter::Vertices(uint32_t first, const PlacedVertices& block, uint32_t index, uint32_t count,
                                 uint32_t segmented) {
  // The command keeps count - 1 and first in 4 bits each, so larger values would wrap. Of a block
  // of 8 vertices, index 6 with count 3 is refused, because 9 exceeds 8.
  if (count < 1 || count > 16 || first > 15 || index + count > block.vertices.size()) {
    throw std::logic_error("scene: a vertex load outside its block or the command's fields");
  }
  return Add(gbi_vtx(first, count, segmented), [=](ModelState& s) {
    s.Expect(segmented, block.address + 16 * index, "vertex block");
    for (uint32_t i = 0; i < count; ++i) s.vertexBuffer[first + i] = block.vertices[index + i];
  });
}

ListWriter& ListWriter::Triangle(uint32_t v0, uint32_t v1, uint32_t v2) {
  // The command stores slot x 10 in one byte: 25 gives 250, while 26 would give 260 and lose its
  // top bit.
  if (v0 > 25 || v1 > 25 || v2 > 25) throw std::logic_error("scene: a triangle names a slot above 25");
  return Add(gbi_tri1(v0, v1, v2, 0), [=](ModelState& s) {
    // The set and clear effects above move both together, so this guards against an effect that
    // changes just one of them.
    if (((s.geometryMode & G_LIGHTING) != 0) != s.lighting) {
      throw std::logic_error("scene: G_LIGHTING in the geometry mode differs from GL's lighting; not modelled");
    }
    const bool lit = s.lighting;
    // Capping at 7 keeps the ambient index inside the array. With a light count of 2, lights 0 and
    // 1 are directional and light 2 is ambient.
    const uint32_t count = std::min<uint32_t>(s.lightCount, 7);
    std::vector<reference::Light> lights(s.lights.begin(), s.lights.begin() + count);
    const reference::Light& ambient = s.lights[count];
    const uint8_t ambientColor[3] = {ambient.r, ambient.g, ambient.b};
    std::array<reference::WindowPoint, 3> points;
    std::array<std::array<double, 3>, 3> colors;
    const uint32_t slots[3] = {v0, v1, v2};
    for (int i = 0; i < 3; ++i) {
      const Vertex& v = s.vertexBuffer[slots[i]];
      // Vertices are transformed when the triangle is drawn, so a matrix changed after the vertex
      // load still applies to them.
      const reference::Vec4 eye = reference::Transform(reference::Vec4{double(v.x), double(v.y), double(v.z), 1.0},
                                                       s.modelview.back());
      points[i] = reference::ToWindow(reference::Transform(eye, s.projection.back()), s.viewport);
      if (lit) {
        // Under lighting the three colour bytes are the normal, read as signed: 0xFF is -1.
        const int8_t normal[3] = {static_cast<int8_t>(v.r), static_cast<int8_t>(v.g), static_cast<int8_t>(v.b)};
        colors[i] = reference::LitColor(normal, s.modelview.back(), ambientColor, lights);
      } else {
        // The channel scale is slightly more than 1/255, so 255 comes out just above 1 and needs
        // the clamp.
        colors[i] = {std::min(1.0, double(reference::ColorChannel(v.r))),
                     std::min(1.0, double(reference::ColorChannel(v.g))),
                     std::min(1.0, double(reference::ColorChannel(v.b)))};
      }
    }
    // One rounding of the expected value against llvmpipe's own: 1 for a
    // flat colour, 2 where colours are interpolated or lit in float.
    const bool flat = colors[0] == colors[1] && colors[1] == colors[2];
    s.canvas->AddTriangle(points, colors, s.viewport, s.scissor, s.depthTest, flat && !lit ? 1 : 2);
  });
}

ListWriter& ListWriter::Segment(uint32_t segment, uint32_t base) {
  return Add(gbi_segment(segment, base), [=](ModelState& s) { s.segments[segment & 0xF] = gbi_segment_base(base); });
}

ListWriter& ListWriter::Call(const PlacedList& list) { return Call(list, list.address); }

ListWriter& ListWriter::Call(const PlacedList& list, uint32_t segmented) {
  // The address check is an effect of its own ahead of the call, so it uses the segments in force
  // before the called list can change them.
  Add(gbi_dl_call(segmented), [=](ModelState& s) { s.Expect(segmented, list.address, "display list"); });
  effects_->effects.push_back(ListEffect{ListEffect::Call, nullptr, list.effects});
  return *this;
}

ListWriter& ListWriter::Branch(const PlacedList& list) { return Branch(list, list.address); }

ListWriter& ListWriter::Branch(const PlacedList& list, uint32_t segmented) {
  Add(gbi_dl_branch(segmented), [=](ModelState& s) { s.Expect(segmented, list.address, "display list"); });
  effects_->effects.push_back(ListEffect{ListEffect::Branch, nullptr, list.effects});
  return *this;
}

// Goes into memory but leaves the model untouched, so it suits only commands that do not alter
// what the model tracks.
ListWriter& ListWriter::Skipped(GbiCommand command) { return Add(command, nullptr); }

ListWriter& ListWriter::End() {
  commands_.push_back(gbi_enddl());
  // Pushed directly, because Add can only make effects of kind Op.
  effects_->effects.push_back(ListEffect{ListEffect::End, nullptr, nullptr});
  return *this;
}

FrameWriter::FrameWriter(uint32_t viWidth, uint32_t firstAddress) : viWidth_(viWidth), next_(firstAddress) {}

uint32_t FrameWriter::PlaceWords(const std::vector<uint32_t>& words) {
  const uint32_t address = next_;
  blocks_.push_back(MemoryBlock{address, words});
  next_ = address + static_cast<uint32_t>(words.size()) * 4;
  // Rounds the next address up to a multiple of 8: five words placed at 0x1000 end at 0x1014, and
  // the next block starts at 0x1018. The first address is used as given.
  next_ = (next_ + 7) & ~7u;
  return address;
}

PlacedMatrix FrameWriter::PlaceMatrixFixed(const std::array<int32_t, 16>& fixed) {
  std::vector<uint32_t> words(GBI_MTX_WORDS);
  gbi_encode_mtx_fixed(fixed.data(), words.data());
  PlacedMatrix placed;
  // The model takes the matrix decoded from the encoded words, not the caller's numbers, so it has
  // the same rounding as the record in memory.
  placed.value = reference::DecodeMtx(words.data());
  placed.address = PlaceWords(words);
  return placed;
}

PlacedMatrix FrameWriter::PlaceMatrix(const std::array<double, 16>& values) {
  std::array<int32_t, 16> fixed;
  // Rounds to nearest, unlike gbi_encode_mtx, which rounds down: 0.1 x 65536 is 6553.6 and becomes
  // 6554. Values must fit 16.16 fixed point, from -32768 to just below 32768.
  for (int k = 0; k < 16; ++k) fixed[k] = static_cast<int32_t>(std::lround(values[k] * 65536.0));
  return PlaceMatrixFixed(fixed);
}

PlacedVertices FrameWriter::PlaceVertices(const std::vector<Vertex>& vertices) {
  std::vector<uint32_t> words;
  for (const Vertex& v : vertices) {
    uint32_t record[GBI_VTX_WORDS];
    gbi_encode_vtx(v.x, v.y, v.z, v.r, v.g, v.b, v.a, record);
    words.insert(words.end(), record, record + GBI_VTX_WORDS);
  }
  return PlacedVertices{PlaceWords(words), vertices};
}

PlacedLight FrameWriter::PlaceLight(const reference::Light& light) {
  std::vector<uint32_t> words(GBI_LIGHT_WORDS);
  gbi_encode_light(light.r, light.g, light.b, light.dx, light.dy, light.dz, words.data());
  return PlacedLight{PlaceWords(words), light};
}

PlacedViewport FrameWriter::PlaceViewport(int16_t scaleX, int16_t scaleY, int16_t transX, int16_t transY) {
  std::vector<uint32_t> words(GBI_VP_WORDS);
  // Both z values are fixed and not kept in the result, as the model's viewport box is made from x
  // and y alone.
  gbi_encode_vp(scaleX, scaleY, 0x1FF, transX, transY, 0x1FF, words.data());
  return PlacedViewport{PlaceWords(words), scaleX, scaleY, transX, transY};
}

PlacedList FrameWriter::PlaceList(const ListWriter& list) {
  if (list.commands_.empty() || list.commands_.back().w0 >> 24 != G_ENDDL) {
    // A list may also end in a branch; anything else runs off its end.
    if (list.commands_.empty() || list.commands_.back().w0 >> 24 != G_DL ||
        ((list.commands_.back().w0 >> 16) & 0xFF) != G_DL_NOPUSH) {
      throw std::logic_error("scene: a display list must end in G_ENDDL or a branch");
    }
  }
  std::vector<uint32_t> words;
  for (const GbiCommand& command : list.commands_) {
    words.push_back(command.w0);
    words.push_back(command.w1);
  }
  // A copy, so commands added to the writer afterwards do not reach the list already placed.
  auto effects = std::make_shared<ListEffects>(*list.effects_);
  // RunEffects leaves at a Branch effect before reaching this End. It matters when the closing
  // branch was added through Skipped and so has no effect of its own.
  if (list.commands_.back().w0 >> 24 != G_ENDDL) effects->effects.push_back(ListEffect{ListEffect::End, nullptr, nullptr});
  return PlacedList{PlaceWords(words), effects};
}

// A point asked for by itself must be decided: AddFrame throws if the canvas cannot tell its
// colour.
void FrameWriter::Probe(uint32_t x, uint32_t y) { probes_.push_back({x, y}); }

// Undecided grid points are left out silently. step must be above 0, as AddFrame advances by it;
// step 100 with offset 50 tries 6 columns and 5 rows.
void FrameWriter::ProbeGrid(uint32_t step, uint32_t offset) { grids_.push_back({step, offset, 0}); }

SceneWriter::SceneWriter(std::string name) : state_(std::make_unique<ModelState>()) { scene_.name = std::move(name); }

// Defined here because the unique_ptr needs the complete ModelState to delete it.
SceneWriter::~SceneWriter() = default;

// Each frame gets a fresh canvas, but the model state carries over: matrices, lights, segments,
// modes and vertices stay as the previous frame left them. Frames must therefore be added in the
// order they will run.
void SceneWriter::AddFrame(FrameWriter frame, const PlacedList& start) {
  canvases_.emplace_back();
  Canvas& canvas = canvases_.back();
  state_->viWidth = frame.viWidth_;
  state_->canvas = &canvas;
  // Reset because an exception inside a called list leaves the depth raised.
  state_->depth = 0;
  RunEffects(*start.effects, *state_);
  state_->canvas = nullptr;

  SceneFrame out;
  out.viWidth = frame.viWidth_;
  out.taskStart = start.address;
  out.blocks = std::move(frame.blocks_);
  auto probe = [&](uint32_t x, uint32_t y, bool required) {
    const std::optional<reference::ExpectedPixel> expected = canvas.Evaluate(x, y);
    if (!expected) {
      if (required) {
        throw std::logic_error("scene " + scene_.name + ": the probe at (" + std::to_string(x) + ", " +
                               std::to_string(y) + ") is not decided by the scene");
      }
      return;
    }
    out.probes.push_back(PixelProbe{x, y, {expected->rgba.r, expected->rgba.g, expected->rgba.b, expected->rgba.a},
                                    expected->tolerance});
  };
  for (const auto& [x, y] : frame.probes_) probe(x, y, true);
  for (const auto& grid : frame.grids_) {
    for (uint32_t y = grid[1]; y < reference::WindowHeight; y += grid[0]) {
      for (uint32_t x = grid[1]; x < reference::WindowWidth; x += grid[0]) probe(x, y, false);
    }
  }
  scene_.frames.push_back(std::move(out));
}

void Prologue(FrameWriter& frame, ListWriter& list, uint16_t background) {
  const uint32_t width = frame.ViWidth(), height = frame.EmulatedHeight();
  // Half the size in quarter pixels is width x 2, and the centre is the same number: a width of
  // 320 gives 640, which is 160 pixels.
  const PlacedViewport full = frame.PlaceViewport(static_cast<int16_t>(width * 2), static_cast<int16_t>(height * 2),
                                                  static_cast<int16_t>(width * 2), static_cast<int16_t>(height * 2));
  // The modes are cleared because they may carry over from an earlier frame. The scissor, viewport
  // and colour must come before the rectangle, which uses them as it is drawn. Its lower-right
  // corner is inclusive, hence width - 1, while the scissor takes the full width.
  list.Segment(0, 0)
      .SetScissor(0, 0, width, height)
      .Viewport(full)
      .ClearGeometryMode(G_ZBUFFER | G_LIGHTING)
      .SetFillColor(background)
      .FillRect(0, 0, width - 1, height - 1);
}

