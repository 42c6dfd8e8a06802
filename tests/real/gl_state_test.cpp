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
// two game-shaped frames, after the first command that matches: the watch
// names that field alone, with what GL and the plugin hold, and the command
// after which it changed.
struct Disturbance {
  const char* name;
  uint32_t w0, mask;  // the command after which GL is changed: (w0 & mask) == this w0
  // Changes GL and returns the clause the watch must give for it.
  std::string (*disturb)();
};

std::string BoxText(GLenum which) {
  GLint box[4];
  glGetIntegerv(which, box);
  char text[64];
  std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", box[0], box[1], box[2], box[3]);
  return text;
}

const Disturbance Disturbances[] = {
    {"a_light_disabled", 0x01030000, 0xFFFF0000,  // the projection's load
     [] {
       glDisable(GL_LIGHT0);
       return std::string("GL_LIGHT0 is off, the plugin holds it on");
     }},
    {"lighting_enabled", uint32_t{G_CLEARGEOMETRYMODE} << 24, 0xFF000000,  // a vertex-coloured object's
     [] {
       glEnable(GL_LIGHTING);
       return std::string("GL_LIGHTING is on, the plugin holds it off");
     }},
    {"the_matrix_mode", 0x01020000, 0xFFFF0000,  // a model-view load
     [] {
       GLint held = 0;
       glGetIntegerv(GL_MATRIX_MODE, &held);
       const GLint other = held == GL_MODELVIEW ? GL_PROJECTION : GL_MODELVIEW;
       glMatrixMode(other);
       char text[96];
       std::snprintf(text, sizeof text, "the matrix mode is 0x%X, the plugin holds it 0x%X", other, held);
       return std::string(text);
     }},
    {"the_viewport", uint32_t{G_MOVEMEM} << 24 | G_MV_VIEWPORT << 16, 0xFFFF0000,
     [] {
       const std::string held = BoxText(GL_VIEWPORT);
       glViewport(3, 5, 70, 90);
       return "the viewport is (3, 5, 70, 90), the plugin holds it " + held;
     }},
    {"the_scissor_box", uint32_t{G_SETSCISSOR} << 24, 0xFF000000,
     [] {
       const std::string held = BoxText(GL_SCISSOR_BOX);
       glScissor(7, 11, 13, 17);
       return "the scissor box is (7, 11, 13, 17), the plugin holds it " + held;
     }},
};

// Passes every command on to the watch; once armed, changes GL after the
// first command that matches and says what the watch must report.
struct Disturber {
  GLStateWatch* watch;
  const Disturbance* disturbance;
  bool armed = false, done = false;
  uint64_t commands = 0;  // in this task
  bool afterTarget = false;
  std::string expected;

  static void PLUGIN_CALL Trace(void* context, uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1) {
    Disturber& d = *static_cast<Disturber*>(context);
    if (d.afterTarget) {
      d.afterTarget = false;
      d.done = true;
      d.expected += ": " + d.disturbance->disturb();
    }
    ++d.commands;
    if (d.armed && !d.done && (w0 & d.disturbance->mask) == d.disturbance->w0) {
      char where[160];
      std::snprintf(where, sizeof where, "after command %llu of the task (level %u, at 0x%08X: %08X %08X, opcode 0x%02X)",
                    static_cast<unsigned long long>(d.commands), depth, address, w0, w1, w0 >> 24);
      d.expected = where;
      d.afterTarget = true;
    }
    GLStateWatch::OnCommand(d.watch, depth, address, w0, w1);
  }
};

class GLDrift : public PixelTest, public ::testing::WithParamInterface<Disturbance> {};

TEST_P(GLDrift, IsNamedWithTheFieldAndTheCommandAfterWhichItChanged) {
  GLStateWatch watch(Host());
  ASSERT_TRUE(watch.Usable());
  Disturber disturber{&watch, &GetParam()};
  auto setTrace = reinterpret_cast<void(PLUGIN_CALL*)(CommandTrace, void*)>(Host().Symbol("SetCommandTrace"));
  setTrace(&Disturber::Trace, &disturber);
  const Scene scene = GameFrameScene(2);
  SceneRunner runner(Host());
  runner.Run(scene.frames[0]);
  watch.TaskEnded("frame 1");
  ASSERT_EQ(watch.FirstDrift(), "");
  disturber.armed = true;
  disturber.commands = 0;
  runner.Run(scene.frames[1]);
  watch.TaskEnded("frame 2");
  setTrace(nullptr, nullptr);
  ASSERT_TRUE(disturber.done) << "no command of frame 2 matched";
  EXPECT_EQ(watch.FirstDrift(), disturber.expected);
}

INSTANTIATE_TEST_SUITE_P(InAGameFrame, GLDrift, ::testing::ValuesIn(Disturbances),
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
