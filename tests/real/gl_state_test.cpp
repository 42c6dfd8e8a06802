// The GL state that the plugin leaves to GL, read back from Mesa: after every
// command of every library scene and fuzz input, GL holds what the plugin
// holds it to; and each place where the plugin relies on GL to restore or
// keep state does so on this driver.
#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/fuzz_input.h"
#include "host/gl_state_watch.h"
#include "host/scene_runner.h"
#include "scenes/scenes.h"
#include "tests/real/pixel_test.h"
#include "test_support/gl_disturbance.h"

namespace {

using GLStateTest = PixelTest;

TEST_F(GLStateTest, NeverDriftsOverTheLibraryScenes) {
  GLStateWatch watch(Host());
  ASSERT_TRUE(watch.Usable());
  for (const Scene& scene : LibraryScenes()) {
    SceneRunner runner(Host());
    for (size_t f = 0; f < scene.frames.size(); ++f) {
      runner.Run(scene.frames[f]);
      watch.TaskEnded(scene.name + " frame " + std::to_string(f + 1));
    }
  }
  EXPECT_EQ(watch.FirstDrift(), "");
  EXPECT_GT(watch.Checks(), 1000u);  // the trace ran
}

// GL changed behind the plugin's back, one field at a time, in the second of
// two game-shaped frames: the watch names that field alone, with what GL and
// the plugin hold, and the command after which it changed.
class GLDrift : public PixelTest, public ::testing::WithParamInterface<Disturbance> {};

TEST_P(GLDrift, IsNamedWithTheFieldAndTheCommandAfterWhichItChanged) {
  const DisturbedGameFrames run = DisturbGameFrames(Host(), GetParam());
  EXPECT_EQ(run.drift, run.expected);
}

INSTANTIATE_TEST_SUITE_P(InAGameFrame, GLDrift, ::testing::ValuesIn(GLDisturbances),
                         [](const ::testing::TestParamInfo<Disturbance>& info) { return std::string(info.param.name); });

// The fuzz inputs as the fuzzer runs them (fuzz/fuzz_input.h): bytes laid
// into RDRAM, which holds G_ENDDL elsewhere, the segments set, two tasks.
std::vector<std::filesystem::path> FuzzInputs() {
  std::vector<std::filesystem::path> inputs;
  for (const char* folder : {"corpus", "regressions"}) {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(VEXTO_SOURCE_DIR) / "fuzz" / folder)) {
      if (entry.path().extension() != ".md") inputs.push_back(entry.path());
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

void RunFuzzInputOnHost(BundledHost& host, GLStateWatch& watch, const std::vector<uint8_t>& input,
                        const std::string& name) {
  FuzzHeader header;
  ASSERT_GE(input.size(), sizeof header) << name;
  std::memcpy(&header, input.data(), sizeof header);
  const uint32_t size = static_cast<uint32_t>(host.Rdram().size());
  for (uint32_t at = 0; at < size; at += 8) {
    host.WriteWord(at, uint32_t{G_ENDDL} << 24);
    host.WriteWord(at + 4, 0);
  }
  // The segments are set by a list of their own in the last bytes of RDRAM,
  // or the first where the input lies there.
  const uint32_t load = header.LoadAddress % size;
  const uint32_t length = static_cast<uint32_t>(std::min<size_t>(input.size() - sizeof header, size - load));
  std::vector<GbiCommand> setup;
  for (uint32_t segment = 0; segment < 16; ++segment) setup.push_back(gbi_segment(segment, header.Segments[segment]));
  setup.push_back(gbi_enddl());
  const uint32_t setupBytes = static_cast<uint32_t>(8 * setup.size());
  const uint32_t setupAt = load + length > size - setupBytes ? 0 : size - setupBytes;
  host.WriteCommands(setupAt, setup);
  host.RunTask(setupAt);
  watch.TaskEnded(name + ", the segments' task");
  for (uint32_t at = setupAt; at < setupAt + setupBytes; at += 4) host.WriteWord(at, at % 8 ? 0 : uint32_t{G_ENDDL} << 24);
  std::memcpy(host.Rdram().data() + load, input.data() + sizeof header, length);
  host.SetViWidth(header.ViWidth);
  for (int task = 1; task <= 2; ++task) {
    host.RunTask(header.Start);
    watch.TaskEnded(name + ", task " + std::to_string(task));
  }
}

TEST_F(GLStateTest, NeverDriftsOverTheFuzzInputs) {
  GLStateWatch watch(Host());
  ASSERT_TRUE(watch.Usable());
  const std::vector<std::filesystem::path> inputs = FuzzInputs();
  ASSERT_FALSE(inputs.empty());
  for (const std::filesystem::path& path : inputs) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    RunFuzzInputOnHost(Host(), watch, input, path.filename().string());
    EXPECT_EQ(watch.FirstDrift(), "") << path;
  }
}

// Each place where the plugin leaves state to GL, in a game-shaped list: the
// geometry mode set once with lighting on, the lights sent by a lit batch, a
// projection pushed, then the command under test. GL is read after the task.
struct Reliance {
  const char* name;
  std::vector<GbiCommand> commands;  // after the common start
};

class GLKeeps : public PixelTest, public ::testing::WithParamInterface<Reliance> {};

std::array<float, 16> Floats(GLenum what) {
  std::array<float, 16> values{};
  glGetFloatv(what, values.data());
  return values;
}

TEST_P(GLKeeps, WhatThePluginLeavesToIt) {
  const uint32_t matrix = 0x10000, light = 0x10100, vertices = 0x10200, list = 0x20000;
  // A projection of 2 x on every axis, 16.16 fixed point: the integer halves, then the fractions.
  std::vector<uint32_t> words(32, 0);
  for (int k = 0; k < 16; k += 5) words[k / 2] |= (k == 15 ? 1u : 2u) << (k % 2 ? 0 : 16);
  Host().WriteWords(matrix, words.data(), 32);
  const uint32_t lightWords[4] = {0xC8643200, 0xC8643200, 0x00007F00, 0};
  Host().WriteWords(light, lightWords, 4);
  Host().WriteWords(light + 16, lightWords, 4);
  const uint32_t vertexWords[12] = {0, 0, 0, 0x00007F00, 0x00100000, 0, 0, 0x00007F00, 0x00000010, 0, 0, 0x00007F00};
  Host().WriteWords(vertices, vertexWords, 12);
  std::vector<GbiCommand> commands = {
      gbi_setgeometrymode(0x00000004 | 0x00000200 | 0x00002000 | G_ZBUFFER | G_LIGHTING),
      gbi_numlights(1),
      gbi_light(0, light),
      gbi_light(1, light + 16),
      gbi_other(G_RDPPIPESYNC, 0, 0),
      gbi_mtx(G_MTX_PROJECTION | G_MTX_LOAD | G_MTX_PUSH, matrix),
      gbi_vtx(0, 3, vertices),
      gbi_tri1(0, 1, 2, 0),
      gbi_other(G_SETCOMBINE, 0x127E24, 0xFFFFF9FC),
  };
  const Reliance& reliance = GetParam();
  commands.insert(commands.end(), reliance.commands.begin(), reliance.commands.end());
  commands.push_back(gbi_enddl());
  Host().WriteCommands(list, commands);
  Host().SetViWidth(320);
  GLStateWatch watch(Host());
  Host().RunTask(list);
  watch.TaskEnded(reliance.name);
  EXPECT_EQ(watch.FirstDrift(), "");

  const GLStateReading gl = ReadGLState();
  EXPECT_TRUE(gl.lighting);
  EXPECT_TRUE(gl.depthTest);
  EXPECT_TRUE(gl.scissorTest);
  EXPECT_TRUE(gl.lights[0]);
  EXPECT_FALSE(gl.lights[1]);
  // Set when the context was made, and never changed: the white material and
  // normalized normals.
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  for (GLenum face : {GL_FRONT, GL_BACK}) {
    for (GLenum part : {GL_AMBIENT, GL_DIFFUSE}) {
      GLfloat colour[4];
      glGetMaterialfv(face, part, colour);
      EXPECT_EQ(std::vector<float>(colour, colour + 4), std::vector<float>({1, 1, 1, 1})) << face << " " << part;
    }
  }
  // The projection pushed and loaded stays, one above the identity; the
  // model-view stack holds one matrix.
  GLint depth = 0;
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 2);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
  EXPECT_EQ(depth, 1);
  const std::array<float, 16> projection = Floats(GL_PROJECTION_MATRIX);
  EXPECT_EQ(projection, (std::array<float, 16>{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}));
  EXPECT_EQ(Floats(GL_MODELVIEW_MATRIX), (std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
  GLfloat ambient[4];
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
  EXPECT_FLOAT_EQ(ambient[0], 200 * 0.00392157f);
}

const Reliance Reliances[] = {
    {"nothing_more", {}},
    {"a_fill_rectangle", {gbi_setfillcolor(0xFFFC), gbi_fillrect(0, 0, 319, 239)}},
    {"two_fill_rectangles_and_a_scissor_box",
     {gbi_setfillcolor(0xFFFC), gbi_fillrect(0, 0, 319, 239), gbi_setscissor(10, 10, 300, 200),
      gbi_setfillcolor(0x0001), gbi_fillrect(0, 0, 319, 239)}},
    {"a_lit_batch_after_a_fill_rectangle",
     {gbi_fillrect(0, 0, 319, 239), gbi_vtx(0, 3, 0x10200), gbi_tri1(0, 2, 1, 0)}},
    {"the_geometry_mode_set_again", {gbi_fillrect(0, 0, 10, 10), gbi_setgeometrymode(G_ZBUFFER | G_LIGHTING)}},
};

INSTANTIATE_TEST_SUITE_P(After, GLKeeps, ::testing::ValuesIn(Reliances),
                         [](const ::testing::TestParamInfo<Reliance>& info) { return std::string(info.param.name); });

// A new game's context starts from GL's defaults, whatever the geometry mode
// the plugin carries over: lighting and depth test off until the list sets
// them, the matrix mode model-view, the boxes over the window.
TEST_F(GLStateTest, ANewGameStartsFromGLsDefaults) {
  Host().WriteCommands(0x20000, {gbi_setgeometrymode(G_ZBUFFER | G_LIGHTING), gbi_fillrect(0, 0, 10, 10), gbi_enddl()});
  Host().SetViWidth(320);
  Host().RunTask(0x20000);
  Host().CloseGame();
  Host().StartGame();
  GLStateWatch watch(Host());
  watch.TaskEnded("the new game, before its first task");
  EXPECT_EQ(watch.FirstDrift(), "");
  const GLStateReading gl = ReadGLState();
  EXPECT_FALSE(gl.lighting);
  EXPECT_FALSE(gl.depthTest);
  EXPECT_EQ(gl.matrixMode, GL_MODELVIEW);
  EXPECT_EQ(std::vector<int32_t>(gl.viewport, gl.viewport + 4), std::vector<int32_t>({0, 0, 640, 480}));
}

}  // namespace
