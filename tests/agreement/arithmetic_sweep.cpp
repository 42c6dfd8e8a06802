/*
 * Builds scenes of display lists whose operands are edge values, whole ranges or random numbers,
 * for matrices, lights, vertices, viewports, scissors and fill rectangles. The Add functions place
 * records in a FrameBuilder and append the commands that point at them; Finish turns both into one
 * frame. Records and list lie at fixed addresses 1 MiB apart, which bounds the records of a frame.
 * Each scene seeds its own generator with a constant, so an added or reordered draw changes the
 * random operands after it in that scene alone.
 */
#include "tests/agreement/arithmetic_sweep.h"

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "dlist/gbi.h"

namespace {
constexpr uint32_t RecordsAddress = 0x00100000;
constexpr uint32_t ListAddress = 0x00200000;

// Records in one block from RecordsAddress, commands in one list.
struct FrameBuilder {
  std::vector<uint32_t> records;
  std::vector<GbiCommand> list;

  // The address of the record, placed at the next multiple of 16 bytes.
  uint32_t Place(const uint32_t* words, size_t count) {
    while (records.size() % 4) records.push_back(0);
    // Taken after the padding and before the insert: with 6 words held, two zeros are added and
    // the record goes to 0x00100020. Nothing here checks the space up to ListAddress, so callers
    // must bound their counts.
    const uint32_t address = RecordsAddress + static_cast<uint32_t>(4 * records.size());
    records.insert(records.end(), words, words + count);
    return address;
  }

  // To be called once, last: it appends the end command to the list itself, and commands added
  // later are not in the returned frame.
  SceneFrame Finish(uint32_t viWidth) {
    list.push_back(gbi_enddl());
    std::vector<uint32_t> words;
    for (const GbiCommand& command : list) {
      words.push_back(command.w0);
      words.push_back(command.w1);
    }
    return SceneFrame{viWidth, ListAddress, {{RecordsAddress, records}, {ListAddress, words}}, {}};
  }
};

// The values of a signed field that conversions get wrong first: zero, one,
// the extremes and their neighbours.
constexpr int EdgeInt8[] = {-128, -127, -64, -1, 0, 1, 2, 63, 64, 126, 127};
constexpr int EdgeInt16[] = {-32768, -32767, -16384, -4097, -4, -3, -1, 0, 1, 3, 4, 2047, 16384, 32766, 32767};

// Sends 54 matrices, six of one repeated word and 48 random. The target alternates and every third
// matrix is multiplied with a push, then popped, so both targets get both treatments: n = 2 pushes
// on the model-view, n = 5 on the projection.
void AddMatrices(FrameBuilder& frame, std::mt19937& random) {
  std::vector<std::vector<uint32_t>> matrices;
  for (uint32_t extreme : {0x00000000u, 0xFFFFFFFFu, 0x7FFF7FFFu, 0x80008000u, 0x0000FFFFu, 0x00010001u})
    matrices.push_back(std::vector<uint32_t>(GBI_MTX_WORDS, extreme));
  for (int i = 0; i < 48; ++i) {
    std::vector<uint32_t> words(GBI_MTX_WORDS);
    for (uint32_t& word : words) word = random();
    matrices.push_back(words);
  }
  uint32_t n = 0;
  for (const std::vector<uint32_t>& words : matrices) {
    const uint32_t address = frame.Place(words.data(), words.size());
    const uint32_t projection = n % 2 ? G_MTX_PROJECTION : G_MTX_MODELVIEW;
    if (n++ % 3 == 2) {
      frame.list.push_back(gbi_mtx(projection | G_MTX_MUL | G_MTX_PUSH, address));
      frame.list.push_back(gbi_popmtx(projection));
    } else {
      frame.list.push_back(gbi_mtx(projection | G_MTX_LOAD, address));
    }
  }
}

void AddLitVertices(FrameBuilder& frame, std::mt19937& random) {
  uint32_t vertices[16 * GBI_VTX_WORDS];
  for (int v = 0; v < 16; ++v) {
    const int16_t x = static_cast<int16_t>(random()), y = static_cast<int16_t>(random());
    const int8_t n = static_cast<int8_t>(EdgeInt8[v % std::size(EdgeInt8)]);
    // The normal is (n, random, -n). For n = -128 the negation happens in int and gives 128, whose
    // low byte is -128 again, so that vertex has the extreme in both components.
    gbi_encode_vtx(x, y, EdgeInt16[v % std::size(EdgeInt16)], uint8_t(n), uint8_t(random()), uint8_t(-n), 255,
                   vertices + GBI_VTX_WORDS * v);
  }
  frame.list.push_back(gbi_vtx(0, 16, frame.Place(vertices, std::size(vertices))));
  frame.list.push_back(gbi_setgeometrymode(G_LIGHTING));
}

// A light record in slot n with a direction from three components, then,
// once the batch's slots are filled, a lit triangle, which sends the lights.
void AddLight(FrameBuilder& frame, uint32_t n, const int8_t* direction, std::mt19937& random) {
  uint32_t light[GBI_LIGHT_WORDS];
  gbi_encode_light(uint8_t(random()), uint8_t(random()), uint8_t(random()), direction[0], direction[1], direction[2],
                   light);
  frame.list.push_back(gbi_light(n, frame.Place(light, std::size(light))));
}

void AddLitTriangle(FrameBuilder& frame, uint32_t batch) {
  // The offsets 0, 5 and 11 differ modulo 16, so the three vertices are always distinct: batch 12
  // takes 12, 1 and 7.
  frame.list.push_back(gbi_tri1(batch % 16, (batch + 5) % 16, (batch + 11) % 16, 0));
}

// Directions along, between and off the axes and at random, eight records
// at a time, the ambient one among them, under a light count that goes round
// 0 to 7 (and 8, a field of 0, taken as seven).
void AddLitTriangles(FrameBuilder& frame, std::mt19937& random) {
  std::vector<int8_t> directions;
  for (int x : EdgeInt8)
    for (int y : {-128, -1, 0, 1, 127})
      for (int z : {-128, 0, 127}) directions.insert(directions.end(), {int8_t(x), int8_t(y), int8_t(z)});
  for (int i = 0; i < 3 * 2048; ++i) directions.push_back(static_cast<int8_t>(random()));

  AddLitVertices(frame, random);
  uint32_t batch = 0;
  for (size_t d = 0; d + 3 <= directions.size(); ++batch) {
    // The field runs from 1 to 8, then 0, and stands for a count one lower: batch 0 sends
    // 0x80000020 for no directional light, batch 7 sends 0x80000100 for seven, batch 8 sends
    // 0x80000000.
    frame.list.push_back(gbi_moveword(G_MW_NUMLIGHT, 0, 0x80000000u + 32 * ((batch % 9 + 1) % 9)));
    for (uint32_t n = 0; n < 8 && d + 3 <= directions.size(); ++n, d += 3) AddLight(frame, n, &directions[d], random);
    AddLitTriangle(frame, batch);
  }
  // AddColouredTriangles follows in the same frame, and its triangles would otherwise be lit.
  frame.list.push_back(gbi_cleargeometrymode(G_LIGHTING));
}

void AddColouredTriangles(FrameBuilder& frame, std::mt19937& random) {
  uint32_t vertices[16 * GBI_VTX_WORDS];
  for (int v = 0; v < 16; ++v) {
    gbi_encode_vtx(EdgeInt16[v % std::size(EdgeInt16)], static_cast<int16_t>(random()), static_cast<int16_t>(random()),
                   uint8_t(random()), uint8_t(random()), uint8_t(v * 17), 255, vertices + GBI_VTX_WORDS * v);
  }
  frame.list.push_back(gbi_vtx(0, 16, frame.Place(vertices, std::size(vertices))));
  for (uint32_t t = 0; t < 24; ++t) frame.list.push_back(gbi_tri1(t % 16, (t + 3) % 16, (t * 7 + 1) % 16, 0));
}

void AddScreenCommands(FrameBuilder& frame, std::mt19937& random, int randomCount) {
  for (int a : EdgeInt16)
    for (int b : {-32768, -1, 0, 1, 32767}) {
      uint32_t viewport[GBI_VP_WORDS];
      gbi_encode_vp(int16_t(a), int16_t(b), 0x1FF, int16_t(b), int16_t(a), 0x1FF, viewport);
      frame.list.push_back(gbi_viewport(frame.Place(viewport, std::size(viewport))));
    }
  for (int i = 0; i < randomCount; ++i) {
    uint32_t viewport[GBI_VP_WORDS];
    gbi_encode_vp(int16_t(random()), int16_t(random()), 0x1FF, int16_t(random()), int16_t(random()), 0x1FF, viewport);
    frame.list.push_back(gbi_viewport(frame.Place(viewport, std::size(viewport))));
  }
  // Corners in 10.2 fixed point: every quarter at the edges of the range, then random.
  for (uint32_t quarter = 0; quarter < 4; ++quarter) {
    // In 10.2 fixed point 0xFFC is 1023, so quarter 3 gives 0xFFF, or 1023.75, the largest value
    // 12 bits hold.
    frame.list.push_back(gbi_setscissor_fixed(quarter, 0xFFC + quarter, 0xFFC + quarter, quarter));
    frame.list.push_back(gbi_setfillcolor(static_cast<uint16_t>(0xFFFF >> quarter)));
    frame.list.push_back(gbi_fillrect_fixed(0xFFC + quarter, quarter, quarter, 0xFFC + quarter));
    frame.list.push_back(gbi_fillrect_fixed(0x4FC + quarter, 0x3BC + quarter, 0x27C + quarter, 0x1DC + quarter));
  }
  for (int i = 0; i < randomCount; ++i) {
    // The mask keeps random bits out of the top byte, which holds the opcode; without it the
    // command could become any other.
    frame.list.push_back(gbi_command(uint32_t{G_SETSCISSOR} << 24 | (random() & 0xFFFFFF), random()));
    frame.list.push_back(gbi_setfillcolor(static_cast<uint16_t>(random())));
    frame.list.push_back(gbi_command(uint32_t{G_FILLRECT} << 24 | (random() & 0xFFFFFF), random()));
  }
}

// A frame of screen commands at each width, with randomCount random ones
// of each kind.
void AddScreenFrames(Scene& scene, std::mt19937& random, const std::vector<uint32_t>& widths, int randomCount) {
  for (uint32_t width : widths) {
    // A new builder for each width starts the records at RecordsAddress again, while the generator
    // runs on and gives each frame other operands.
    FrameBuilder frame;
    AddScreenCommands(frame, random, randomCount);
    scene.frames.push_back(frame.Finish(width));
  }
}

// Magnitudes 0 to 128 (128 only as -128, the one int8 there is), given a
// sign by their place in the triple.
int8_t Component(int magnitude, bool negative) {
  return static_cast<int8_t>(magnitude == 128 ? -128 : negative ? -magnitude : magnitude);
}
}  // namespace

Scene ArithmeticSweepScene() {
  std::mt19937 random(0x5EED);
  Scene scene{"arithmetic_sweep", {}};
  FrameBuilder first;
  AddMatrices(first, random);
  AddLitTriangles(first, random);
  AddColouredTriangles(first, random);
  AddScreenCommands(first, random, 48);
  scene.frames.push_back(first.Finish(320));
  AddScreenFrames(scene, random,
                  {0u, 1u, 2u, 3u, 7u, 160u, 239u, 319u, 321u, 333u, 512u, 640u, 641u, 1000u, 1023u, 4095u, 65535u,
                   65536u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu},
                  48);
  return scene;
}

Scene EveryLightDirectionScene() {
  std::vector<int8_t> directions;
  // With a >= b >= c each set of three magnitudes comes once, 366145 in all; other orders would
  // have the same length. For example 3, 2, 1 becomes (3, -2, -1), because a + b is odd and c % 3
  // is 1.
  for (int a = 0; a <= 128; ++a)
    for (int b = 0; b <= a; ++b)
      for (int c = 0; c <= b; ++c)
        directions.insert(directions.end(), {Component(a, false), Component(b, (a + b) % 2), Component(c, c % 3 == 1)});

  std::mt19937 random(0x11647);
  Scene scene{"every_light_direction", {}};
  // Seven directions a batch under a count of seven, so that every one is
  // sent; 8192 batches a frame fit below the list.
  constexpr size_t PerFrame = 3 * 7 * 8192;
  // A frame takes 57344 directions, at 16 bytes a record 917504 of the 1048576 bytes available, so
  // the set needs seven frames. PerFrame must stay a multiple of 21 components: the loop over n
  // does not check for the end of the frame, and a split batch would send directions twice.
  for (size_t start = 0; start < directions.size(); start += PerFrame) {
    FrameBuilder frame;
    AddLitVertices(frame, random);
    frame.list.push_back(gbi_numlights(7));
    uint32_t batch = 0;
    for (size_t d = start; d < std::min(directions.size(), start + PerFrame); ++batch) {
      for (uint32_t n = 0; n < 7 && d < directions.size(); ++n, d += 3) AddLight(frame, n, &directions[d], random);
      AddLitTriangle(frame, batch);
    }
    scene.frames.push_back(frame.Finish(320));
  }
  return scene;
}

Scene ScreenCommandsScene() {
  std::mt19937 random(0x91C7);
  Scene scene{"screen_commands", {}};
  AddScreenFrames(scene, random, {320u, 0u, 1u, 333u, 640u, 1023u, 0xFFFFFFFFu}, 16);
  return scene;
}

Scene EveryScreenWidthScene() {
  std::mt19937 random(0x3201);
  Scene scene{"every_screen_width", {}};
  std::vector<uint32_t> widths(1024);
  for (uint32_t i = 0; i < widths.size(); ++i) widths[i] = i + 1;
  AddScreenFrames(scene, random, widths, 4);
  return scene;
}

Scene EveryMatrixElementScene() {
  std::mt19937 random(0x3A7);
  // An element is 16.16 fixed point: a signed integer half and a fraction.
  std::vector<std::array<int32_t, 16>> matrices;
  // The shift is done unsigned so that a negative integer keeps its bits. The fraction must fit 16
  // bits or it would spill into the integer half. For example element(-1, 0x8000) is 0xFFFF8000,
  // or -0.5.
  auto element = [](int integer, uint32_t fraction) {
    return static_cast<int32_t>(static_cast<uint32_t>(integer) << 16 | fraction);
  };
  const uint32_t edgeFractions[] = {0, 1, 2, 0x5555, 0x7FFF, 0x8000, 0xAAAA, 0xFFFE, 0xFFFF};
  const int edgeIntegers[] = {-32768, -32767, -4097, -256, -2, -1, 0, 1, 2, 255, 256, 4096, 16383, 32767};
  for (int integer = -32768; integer <= 32767; ++integer) {
    std::array<int32_t, 16>& m = matrices.emplace_back();
    for (size_t k = 0; k < 16; ++k)
      m[k] = element(integer, k < std::size(edgeFractions) ? edgeFractions[k] : random() & 0xFFFF);
  }
  // The reverse of the loop above: every fraction, with 14 edge integers and two random ones.
  // Together the loops give 131072 matrices, which make eight frames.
  for (uint32_t fraction = 0; fraction <= 0xFFFF; ++fraction) {
    std::array<int32_t, 16>& m = matrices.emplace_back();
    for (size_t k = 0; k < 16; ++k)
      m[k] = element(k < std::size(edgeIntegers) ? edgeIntegers[k] : static_cast<int16_t>(random()), fraction);
  }

  Scene scene{"every_matrix_element", {}};
  constexpr size_t PerFrame = 16384;  // 1 MiB of records
  // 16384 matrices of 64 bytes fill the space from RecordsAddress to ListAddress exactly, so a
  // larger PerFrame would run the records into the list.
  for (size_t start = 0; start < matrices.size(); start += PerFrame) {
    FrameBuilder frame;
    for (size_t i = start; i < std::min(matrices.size(), start + PerFrame); ++i) {
      uint32_t words[GBI_MTX_WORDS];
      gbi_encode_mtx_fixed(matrices[i].data(), words);
      // Matrices come in order of value, so even integers and fractions go to the model-view
      // matrix and odd ones to the projection. All are plain loads, so no product mixes the
      // elements.
      const uint32_t projection = i % 2 ? G_MTX_PROJECTION : G_MTX_MODELVIEW;
      frame.list.push_back(gbi_mtx(projection | G_MTX_LOAD, frame.Place(words, std::size(words))));
    }
    scene.frames.push_back(frame.Finish(320));
  }
  return scene;
}
