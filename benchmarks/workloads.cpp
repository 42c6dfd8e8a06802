/*
 * Builds synthetic one-frame scenes, each of which stresses one kind of display-list work. A
 * builder collects GBI commands in a vector, turns them into a memory block at ListAddress and
 * hands it to OneFrame, together with whatever matrices, lights, vertices or nested lists the
 * commands point at. The triangle and matrix scenes share one set of records at fixed addresses,
 * so commands and data agree only through the constants below. Each display list has to end in
 * G_ENDDL.
 */
#include "benchmarks/workloads.h"

#include <vector>

#include "dlist/gbi.h"

namespace {
constexpr uint32_t ViWidth = 320;
constexpr uint32_t ListAddress = 0x200000;
constexpr uint32_t NestedAddress = 0x300000;
constexpr uint32_t ProjectionAddress = 0x100000;
constexpr uint32_t ModelViewAddress = 0x100040;
constexpr uint32_t ViewportAddress = 0x100080;
constexpr uint32_t LightAddress = 0x1000A0;
constexpr uint32_t AmbientAddress = 0x1000B0;
constexpr uint32_t VertexAddress = 0x101000;

// Each command takes two words, w0 first, so command i lies at address + 8 * i.
MemoryBlock ListBlock(uint32_t address, const std::vector<GbiCommand>& commands) {
  MemoryBlock block{address, {}};
  for (const GbiCommand& command : commands) {
    block.words.push_back(command.w0);
    block.words.push_back(command.w1);
  }
  return block;
}

// The task starts at ListAddress, so blocks must include one placed there.
Scene OneFrame(const char* name, std::vector<MemoryBlock> blocks) {
  return Scene{name, {SceneFrame{ViWidth, ListAddress, std::move(blocks), {}}}};
}

// An orthographic projection of 320 x 240 units, a model-view that moves
// the scene back, the full-screen viewport, one light and its ambient
// light, and 16 vertices on a 4 x 4 grid.
std::vector<MemoryBlock> Records(bool lit) {
  std::vector<MemoryBlock> blocks;
  const float projection[16] = {1.0f / 160, 0, 0, 0, 0, 1.0f / 120, 0, 0, 0, 0, -1.0f / 1000, 0, 0, 0, 0, 1};
  const float modelView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -100, 1};
  // Scratch for every record in turn: each push_back copies the words out before the next encode
  // overwrites them. A matrix is the largest record it has to hold.
  uint32_t words[GBI_MTX_WORDS];
  gbi_encode_mtx(projection, words);
  blocks.push_back({ProjectionAddress, {words, words + GBI_MTX_WORDS}});
  gbi_encode_mtx(modelView, words);
  blocks.push_back({ModelViewAddress, {words, words + GBI_MTX_WORDS}});
  gbi_encode_vp(640, 480, 511, 640, 480, 511, words);
  blocks.push_back({ViewportAddress, {words, words + GBI_VP_WORDS}});
  gbi_encode_light(255, 240, 200, 40, 60, 80, words);
  blocks.push_back({LightAddress, {words, words + GBI_LIGHT_WORDS}});
  gbi_encode_light(40, 40, 60, 0, 0, 0, words);
  blocks.push_back({AmbientAddress, {words, words + GBI_LIGHT_WORDS}});
  MemoryBlock vertices{VertexAddress, {}};
  for (int i = 0; i < 16; ++i) {
    // Vertex 6 is column 2, row 1: x = -120 + 160 = 40, y = -90 + 60 = -30. The grid reaches 120
    // by 90, inside the projection's 160 by 120.
    const int16_t x = static_cast<int16_t>(-120 + 80 * (i % 4));
    const int16_t y = static_cast<int16_t>(-90 + 60 * (i / 4));
    if (lit) {
      // With lighting on, these bytes are a signed normal instead of a colour, so the casts wrap
      // on purpose: for i = 1, -20 becomes 236, which reads back as -20.
      gbi_encode_vtx(x, y, static_cast<int16_t>(i), static_cast<uint8_t>(10 * i), static_cast<uint8_t>(-20 * i), 100,
                     255, words);
    } else {
      gbi_encode_vtx(x, y, static_cast<int16_t>(i), static_cast<uint8_t>(16 * i), static_cast<uint8_t>(255 - 16 * i),
                     128, 255, words);
    }
    vertices.words.insert(vertices.words.end(), words, words + GBI_VTX_WORDS);
  }
  blocks.push_back(std::move(vertices));
  return blocks;
}

// Takes the same lit flag as Records, since the vertex bytes mean different things in the two
// modes.
std::vector<GbiCommand> Prologue(bool lit) {
  std::vector<GbiCommand> commands = {
      gbi_viewport(ViewportAddress),
      gbi_mtx(G_MTX_PROJECTION | G_MTX_LOAD | G_MTX_NOPUSH, ProjectionAddress),
      gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_NOPUSH, ModelViewAddress),
  };
  if (lit) {
    commands.push_back(gbi_numlights(1));
    commands.push_back(gbi_light(0, LightAddress));
    // The ambient light takes the slot after the last directional one, here slot 1 because the
    // light count is 1.
    commands.push_back(gbi_light(1, AmbientAddress));
    commands.push_back(gbi_setgeometrymode(G_ZBUFFER | G_LIGHTING));
  } else {
    // Setting a mode only adds bits, so lighting left on by an earlier lit list has to be cleared
    // explicitly.
    commands.push_back(gbi_cleargeometrymode(G_LIGHTING));
    commands.push_back(gbi_setgeometrymode(G_ZBUFFER));
  }
  return commands;
}
}  // namespace

Scene NoHandlerCommands(uint32_t count) {
  static const uint32_t opcodes[] = {G_RDPPIPESYNC, G_SETOTHERMODE_L, G_SETOTHERMODE_H, G_TEXTURE, G_SETCOMBINE,
                                     G_SETZIMG,     G_SETCIMG,        G_RDPFULLSYNC,    0x00,      0xE4,
                                     0xE6,          0xE8,             0xF5,             0xFD,      0xBE,
                                     0xC0};
  std::vector<GbiCommand> commands;
  // The index cycles through the 16 opcodes, and the unsigned product wraps, which gives varied
  // operands. The end command comes on top of count.
  for (uint32_t i = 0; i < count; ++i) commands.push_back(gbi_other(opcodes[i % 16], i, 0x12345678u * i));
  commands.push_back(gbi_enddl());
  return OneFrame("NoHandlerCommands", {ListBlock(ListAddress, commands)});
}

Scene NestedDisplayLists(uint32_t calls) {
  // Level n's list: one command, a call to level n + 1, G_ENDDL; the deepest
  // list just ends.
  std::vector<MemoryBlock> blocks;
  // Lists sit 0x100 bytes apart, from 0x300100 to 0x300700. Levels 1 to 6 hold three commands and
  // level 7 one, so each call from the top list adds 1 + 6 * 3 + 1 = 20 commands.
  for (uint32_t level = 1; level <= 7; ++level) {
    const uint32_t address = NestedAddress + 0x100 * level;
    if (level < 7) {
      blocks.push_back(ListBlock(address, {gbi_other(G_RDPPIPESYNC, 0, 0), gbi_dl_call(address + 0x100), gbi_enddl()}));
    } else {
      blocks.push_back(ListBlock(address, {gbi_enddl()}));
    }
  }
  std::vector<GbiCommand> top(calls, gbi_dl_call(NestedAddress + 0x100));
  top.push_back(gbi_enddl());
  blocks.push_back(ListBlock(ListAddress, top));
  return OneFrame("NestedDisplayLists", std::move(blocks));
}

Scene SegmentChanges(uint32_t count) {
  std::vector<GbiCommand> commands;
  // For i = 17 this sets segment 1 to 0x10000 + 136 = 0x10088.
  for (uint32_t i = 0; i < count; ++i) commands.push_back(gbi_segment(i % 16, 0x10000u * (i % 16) + 8 * i));
  // The loop leaves segment 0 with a nonzero base once count exceeds 16. The addresses in this
  // file's commands all use segment 0, so its base must be zero again before another list runs.
  commands.push_back(gbi_segment(0, 0));
  commands.push_back(gbi_enddl());
  return OneFrame("SegmentChanges", {ListBlock(ListAddress, commands)});
}

Scene TriangleRuns(uint32_t runLength, bool lit) {
  constexpr uint32_t triangles = 1024;
  std::vector<GbiCommand> commands = Prologue(lit);
  // runLength must be at least 1, or the loop never advances. The total is exactly 1024 only when
  // runLength divides it: 16 gives 64 vertex loads, while 30 would give 35 runs and 1050
  // triangles.
  for (uint32_t drawn = 0; drawn < triangles; drawn += runLength) {
    commands.push_back(gbi_vtx(0, 16, VertexAddress));
    for (uint32_t i = 0; i < runLength; ++i) {
      // Corners run from 0 to 10, so the highest index used is 10 + 4 = 14, within the 16 loaded
      // vertices.
      const uint32_t corner = (drawn + i) % 11;
      commands.push_back(gbi_tri1(corner, corner + 1, corner + 4, 0));
    }
  }
  commands.push_back(gbi_enddl());
  std::vector<MemoryBlock> blocks = Records(lit);
  blocks.push_back(ListBlock(ListAddress, commands));
  return OneFrame(lit ? "LitTriangleRuns" : "UnlitTriangleRuns", std::move(blocks));
}

Scene MatrixLoads(uint32_t count) {
  std::vector<GbiCommand> commands;
  // Each pass emits four commands, so count is rounded up to a multiple of 4: 5 gives 8. The pop
  // undoes the push in the same pass, which keeps the matrix stack from growing.
  for (uint32_t i = 0; i < count; i += 4) {
    commands.push_back(gbi_mtx(G_MTX_PROJECTION | G_MTX_LOAD | G_MTX_NOPUSH, ProjectionAddress));
    commands.push_back(gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_NOPUSH, ModelViewAddress));
    commands.push_back(gbi_mtx(G_MTX_MODELVIEW | G_MTX_MUL | G_MTX_PUSH, ModelViewAddress));
    commands.push_back(gbi_popmtx(0));
  }
  commands.push_back(gbi_enddl());
  std::vector<MemoryBlock> blocks = Records(false);
  blocks.push_back(ListBlock(ListAddress, commands));
  return OneFrame("MatrixLoads", std::move(blocks));
}
