// Writes the fuzzer's seed corpus: a few real scenes, each a header and the
// RDRAM bytes that its display lists and records occupy.
//   fuzz_seed_generator DIRECTORY
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "host/swapped_memory.h"
#include "dlist/gbi.h"

namespace {
// One seed: RDRAM bytes from a load address on, and the header for them.
class Seed {
 public:
  Seed(uint32_t load, uint32_t start, uint32_t viWidth) : header_{load, start, viWidth, {}} {}

  void Segment(uint32_t segment, uint32_t base) { header_.Segments[segment] = base; }

  // Bytes skipped between records stay zero, since resize clears what it adds. The address must
  // not lie below the load address, because the unsigned offset would wrap. Records may come in
  // any order: in LitCube the matrix at 0x200800 lands at offset 0x800, and the list at offset 0
  // is filled in last.
  void Words(uint32_t address, const uint32_t* words, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t offset = address + 4 * i - header_.LoadAddress;
      if (bytes_.size() < offset + 4) bytes_.resize(offset + 4);
      StoreEmulatedWord(bytes_.data(), offset, words[i]);
    }
  }

  void List(uint32_t address, const std::vector<GbiCommand>& commands) {
    for (const GbiCommand& command : commands) {
      const uint32_t words[2] = {command.w0, command.w1};
      Words(address, words, 2);
      address += 8;
    }
  }

  bool Write(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // The header goes out as the struct lies in memory, which is how RunFuzzInput copies it back.
    const bool written = std::fwrite(&header_, sizeof header_, 1, file) == 1 &&
                         std::fwrite(bytes_.data(), 1, bytes_.size(), file) == bytes_.size();
    // fclose runs first so that the file is closed even after a failed write, and because buffered
    // bytes may fail only when they are flushed here.
    return std::fclose(file) == 0 && written;
  }

 private:
  FuzzHeader header_;
  std::vector<uint8_t> bytes_;
};

// The colour image is set last, to the address of this very list, so the fills of the second task
// in RunFuzzInput run with it in force.
Seed FilledScreen() {
  Seed seed(0x100000, 0x100000, 320);
  seed.List(0x100000, {gbi_setscissor(0, 0, 320, 240), gbi_setfillcolor(gbi_rgba5551(0, 0, 8, 1)),
                       gbi_fillrect(0, 0, 319, 239), gbi_setscissor(20, 20, 300, 220),
                       gbi_setfillcolor(gbi_rgba5551(31, 16, 0, 1)), gbi_fillrect_fixed(41, 42, 401, 303),
                       gbi_other(G_RDPPIPESYNC, 0, 0), gbi_other(G_SETCIMG, 0x10013F, 0x100000), gbi_enddl()});
  return seed;
}

// A lit cube through segment 2: matrices, viewport, two lights and ambient.
Seed LitCube() {
  const uint32_t base = 0x200000;
  Seed seed(base, base, 320);
  // The list's first command sets the same base, so segmented addresses still resolve if a
  // mutation removes that command.
  seed.Segment(2, base);
  // Near plane 10 and far plane 10000: -10010/9990 is -1.002 and -200000/9990 is -20.02. The
  // model-view matrix moves the cube 300 units away, and its corners are about 87 from its centre,
  // so all of it lies between the planes.
  const float projection[16] = {1.8f, 0, 0, 0, 0, 2.4f, 0, 0, 0, 0, -1.002f, -1, 0, 0, -20.02f, 0};
  const float modelView[16] = {0.7071f, 0, -0.7071f, 0, 0.4082f, 0.8165f, 0.4082f, 0, 0.5774f, -0.5774f, 0.5774f, 0,
                               0, 0, -300, 1};
  uint32_t words[GBI_MTX_WORDS];
  gbi_encode_mtx(projection, words);
  seed.Words(base + 0x800, words, GBI_MTX_WORDS);
  gbi_encode_mtx(modelView, words);
  seed.Words(base + 0x840, words, GBI_MTX_WORDS);
  gbi_encode_vp(640, 480, 511, 640, 480, 511, words);
  seed.Words(base + 0x900, words, GBI_VP_WORDS);
  gbi_encode_light(255, 200, 160, 40, 80, 100, words);
  seed.Words(base + 0xA00, words, GBI_LIGHT_WORDS);
  gbi_encode_light(0, 60, 120, -90, 0, 20, words);
  seed.Words(base + 0xA10, words, GBI_LIGHT_WORDS);
  gbi_encode_light(30, 30, 40, 0, 0, 0, words);
  seed.Words(base + 0xA20, words, GBI_LIGHT_WORDS);
  // Bits 0, 1 and 2 of v choose the signs of x, y and z, so vertex 5 is (50, -50, 50). Its normal
  // points out through the corner; 73 is about 127 / sqrt(3), which gives the three components
  // together a length near 127.
  for (uint32_t v = 0; v < 8; ++v) {
    const int16_t x = v & 1 ? 50 : -50, y = v & 2 ? 50 : -50, z = v & 4 ? 50 : -50;
    gbi_encode_vtx(x, y, z, static_cast<uint8_t>(x > 0 ? 73 : -73), static_cast<uint8_t>(y > 0 ? 73 : -73),
                   static_cast<uint8_t>(z > 0 ? 73 : -73), 255, words);
    seed.Words(base + 0xB00 + 16 * v, words, GBI_VTX_WORDS);
  }
  // Light record 2 is the ambient one: with a count of two, UpdateLights reads the record just
  // after the directional lights. The whole list is 25 commands, 200 bytes, and so ends well
  // before the matrix at 0x800.
  std::vector<GbiCommand> list{gbi_segment(2, base),
                               gbi_viewport(gbi_segmented(2, 0x900)),
                               gbi_mtx(G_MTX_PROJECTION | G_MTX_LOAD, gbi_segmented(2, 0x800)),
                               gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_PUSH, gbi_segmented(2, 0x840)),
                               gbi_light(0, gbi_segmented(2, 0xA00)),
                               gbi_light(1, gbi_segmented(2, 0xA10)),
                               gbi_light(2, gbi_segmented(2, 0xA20)),
                               gbi_numlights(2),
                               gbi_setgeometrymode(G_ZBUFFER | G_LIGHTING),
                               gbi_vtx(0, 8, gbi_segmented(2, 0xB00))};
  // Two triangles to a side, in the corner numbering above: the first pair has bit 2 clear, which
  // is the side at z = -50.
  const uint32_t faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                 {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
  for (const auto& face : faces) list.push_back(gbi_tri1(face[0], face[1], face[2], 0));
  // The pop matches the G_MTX_PUSH above, so the second task starts at the same model-view stack
  // depth as the first.
  list.insert(list.end(), {gbi_popmtx(0), gbi_cleargeometrymode(G_LIGHTING | G_ZBUFFER), gbi_enddl()});
  seed.List(base, list);
  return seed;
}

// Nested calls and a branch through segments, and a run of 40 coloured
// triangles that takes a second batch.
Seed NestedLists() {
  const uint32_t base = 0x300000;
  Seed seed(base, base, 640);
  seed.Segment(1, base + 0x400);
  seed.Segment(3, base + 0x800);
  uint32_t words[GBI_VTX_WORDS];
  for (uint32_t v = 0; v < 16; ++v) {
    // v is unsigned, so v * 20 - 160 wraps for small v and the cast to int16_t brings back the
    // negative value: -160 for vertex 0, up to 140 for vertex 15. The scale matrix then puts x
    // between -0.8 and 0.7.
    gbi_encode_vtx(static_cast<int16_t>(v * 20 - 160), static_cast<int16_t>((v % 4) * 40 - 80), 0,
                   static_cast<uint8_t>(v * 16), static_cast<uint8_t>(255 - v * 16), 128, 255, words);
    seed.Words(base + 0xC00 + 16 * v, words, GBI_VTX_WORDS);
  }
  const float scale[16] = {1 / 200.0f, 0, 0, 0, 0, 1 / 120.0f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  uint32_t matrix[GBI_MTX_WORDS];
  gbi_encode_mtx(scale, matrix);
  seed.Words(base + 0xE00, matrix, GBI_MTX_WORDS);
  gbi_encode_mtx(identity, matrix);
  seed.Words(base + 0xE40, matrix, GBI_MTX_WORDS);
  std::vector<GbiCommand> triangles{gbi_mtx(G_MTX_PROJECTION | G_MTX_LOAD, base + 0xE00),
                                    gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD, base + 0xE40), gbi_vtx(0, 16, base + 0xC00)};
  // The modulus keeps the highest slot at 15, the last vertex loaded: t = 13 uses 13, 14 and 15,
  // and t = 14 starts again at 0. G_TRI1_Handler draws the 40 as batches of 32 and 8.
  for (uint32_t t = 0; t < 40; ++t) triangles.push_back(gbi_tri1(t % 14, t % 14 + 1, t % 14 + 2, t % 3));
  triangles.push_back(gbi_enddl());
  seed.List(base + 0x400, triangles);
  seed.List(base + 0x800, {gbi_setscissor(0, 0, 640, 480), gbi_setfillcolor(gbi_rgba5551(4, 20, 4, 1)),
                           gbi_fillrect(600, 440, 639, 479), gbi_enddl()});
  // The call returns here, but the branch does not, so the task ends at the G_ENDDL of the segment
  // 3 list, still at depth 0, and the last command of this list is not reached.
  seed.List(base, {gbi_dl_call(gbi_segmented(1, 0)), gbi_dl_branch(gbi_segmented(3, 0)), gbi_enddl()});
  return seed;
}

// Seven calls deep, then a call one level too deep, which ends the task.
Seed DeepNesting() {
  const uint32_t base = 0x400000;
  Seed seed(base, base, 256);
  // Each list fills 0x20 bytes of its 0x40 slot. The one for level 7 starts at 0x4001C0, and its
  // call at 0x4001D0 is the command ReportHolds expects to find at depth 7. That call's target,
  // 0x400200, lies past the seed's bytes and is never entered.
  for (uint32_t level = 0; level < 8; ++level) {
    seed.List(base + 0x40 * level, {gbi_setfillcolor(static_cast<uint16_t>(level)), gbi_fillrect(level, level, 200, 150),
                                    gbi_dl_call(base + 0x40 * (level + 1)), gbi_enddl()});
  }
  return seed;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 2;
  }
  const std::string directory = argv[1];
  const struct {
    const char* name;
    Seed seed;
  } seeds[] = {{"filled_screen", FilledScreen()}, {"lit_cube", LitCube()}, {"nested_lists", NestedLists()},
               {"deep_nesting", DeepNesting()}};
  // The directory must already exist, as fopen does not create it. The first failure stops the run
  // and leaves the seeds written before it in place.
  for (const auto& entry : seeds) {
    if (!entry.seed.Write(directory + "/" + entry.name)) {
      std::perror(entry.name);
      return 1;
    }
  }
  return 0;
}
