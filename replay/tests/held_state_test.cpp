// What GL holds, as the frame debugger reads and judges it, with the built
// plugin on real Mesa, in game-shaped frames: a sound build leaves nothing
// marked at any command, and each fact that GL is made to hold otherwise
// behind the plugin's back is marked, alone.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <functional>
#include <sstream>

#include "replay/analysis/draw_steps.h"
#include "replay/analysis/frame_state.h"
#include "replay/analysis/gl_facts.h"
#include "replay/analysis/state_watch.h"
#include "replay/inputs/scene_text.h"
#include "replay/playback/replay.h"
#include "replay/tests/game_frames.h"
#include "scenes/scenes.h"

namespace {
// The state's lines that carry a drift mark.
std::vector<std::string> Drifting(const std::string& state) {
  std::vector<std::string> lines;
  std::istringstream stream(state);
  for (std::string line; std::getline(stream, line);) {
    if (line.find(DriftMark) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// Replays the scene with the built plugin; at calls each command boundary
// of every frame, with the state there, while the plugin's context is
// current. lit tells whether a lit batch has taken the lights by then.
using AtBoundary = std::function<void(size_t frame, uint32_t command, const StateWatch& state)>;
void AtEveryCommand(const Scene& scene, const AtBoundary& at) {
  ReplayHooks hooks;
  const std::shared_ptr<StateWatch> watch = WatchState(&hooks);
  DrawStepHooks steps;
  steps.stateAfterCommand = [&](size_t frame, uint32_t command) { at(frame, command, *watch); };
  FollowDraws(&hooks, std::move(steps));
  std::string error;
  ASSERT_EQ(ReplayScene(scene, VEXTO_PLUGIN_PATH, hooks, &error), ReplayResult::Done) << error;
}

Scene DemoScene() {
  Scene scene;
  std::string error;
  EXPECT_TRUE(LoadSceneFile(VEXTO_DEMO_SCENE, &scene, &error)) << error;
  return scene;
}

TEST(HeldState, ASoundBuildMarksNothingAtAnyCommandOfAGameShapedFrame) {
  const std::pair<const char*, Scene> scenes[] = {
      {"game frames", GameFrameScene(3)},
      {"planted-fault frames", PlantedFaultFrames()},
      {"mixed frames", MixedFrameScene(2)},
      {"demo", DemoScene()},
      {"three batches over one pixel", ThreeBatchesOverOnePixel()},
      {"triangles kept from one pixel", TrianglesKeptFromOnePixel()},
      {"coplanar batches", CoplanarBatchesOverOnePixel()},
  };
  uint32_t litBoundaries = 0;  // where the lights are judged too
  for (const auto& [name, scene] : scenes) {
    SCOPED_TRACE(name);
    uint32_t boundaries = 0;
    std::string marked;
    AtEveryCommand(scene, [&](size_t frame, uint32_t command, const StateWatch& watch) {
      const FrameState state = watch.Read();
      ++boundaries;
      if (!state.sent.lightsPending && state.plugin.LightCount > 0) ++litBoundaries;
      const std::vector<std::string> drifting = Drifting(FrameStateText(state));
      if (!drifting.empty() && marked.empty()) {
        marked = "frame " + std::to_string(frame + 1) + ", after command " + std::to_string(command) + ":\n";
        for (const std::string& line : drifting) marked += line + "\n";
      }
    });
    EXPECT_GT(boundaries, 20u);
    EXPECT_EQ(marked, "");
  }
  EXPECT_GT(litBoundaries, 100u);
}

// A change of GL behind the plugin's back, and the line it must mark.
struct Change {
  std::string line;  // the start of the line, "  GL_DEPTH_FUNC: "
  std::function<void()> make;
  std::vector<std::string> also{};  // the lines GL changes with it
};

// Each fact of the table set to its other value, for the first light it
// names; then the facts the records make GL hold, each changed by a little
// more than the state forgives.
std::vector<Change> Changes() {
  std::vector<Change> changes;
  for (const GLFact& fact : GLFacts()) {
    uint32_t light = 0;
    while (fact.read == GLRead::Light && !(fact.lights >> light & 1)) ++light;
    const std::string name = HeldFactName(HeldFact{&fact, light, {}});
    changes.push_back({"  " + name + ": ", [&fact, light] { SetGLFact(fact, light, fact.other); }});
    // GL copies the current colour into the material as colour material is
    // turned on.
    if (fact.what == GL_COLOR_MATERIAL) changes.back().also = {"  material GL_AMBIENT: ", "  material GL_DIFFUSE: "};
  }
  auto nudged = [](GLenum light, GLenum what, float by) {
    GLfloat values[4];
    glGetLightfv(light, what, values);
    values[0] += by;
    values[3] = 0;  // a direction
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glLightfv(light, what, values);
    glPopMatrix();
  };
  changes.push_back({"  GL_LIGHTING: ", [] { glDisable(GL_LIGHTING); }});
  changes.push_back({"  GL_DEPTH_TEST: ", [] { glDisable(GL_DEPTH_TEST); }});
  changes.push_back({"  GL_LIGHT0: ", [=] { nudged(GL_LIGHT0, GL_DIFFUSE, 0.003f); }});
  changes.push_back({"  GL_LIGHT1: ", [=] { nudged(GL_LIGHT1, GL_POSITION, 0.003f); }});
  changes.push_back({"  GL_LIGHT0: ", [] { glDisable(GL_LIGHT0); }});
  changes.push_back({"  GL_LIGHT2: ", [] { glEnable(GL_LIGHT2); }});
  changes.push_back({"  light model ambient: ", [] {
                       const GLfloat ambient[4] = {0.5f, 0.2f, 0.2f, 1};
                       glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
                     }});
  changes.push_back({"  colour sent: ", [] {
                       GLfloat colour[4];
                       glGetFloatv(GL_CURRENT_COLOR, colour);
                       glColor4f(colour[0] + 0.003f, colour[1], colour[2], colour[3]);
                     }});
  changes.push_back({"  normal sent: ", [] {
                       GLfloat normal[3];
                       glGetFloatv(GL_CURRENT_NORMAL, normal);
                       glNormal3f(normal[0] + 0.003f, normal[1], normal[2]);
                     }});
  changes.push_back({"  viewport: ", [] { glViewport(1, 0, 640, 480); }});
  changes.push_back({"  scissor box: ", [] { glScissor(0, 0, 319, 240); }});
  return changes;
}

// In the second game-shaped frame, once its first lit batch has taken the
// lights (two of them) and a fill rectangle has set the colour: each change
// in turn, the state read, GL put back.
TEST(HeldState, EachFactGLIsMadeToHoldOtherwiseIsMarkedAlone) {
  const std::vector<Change> changes = Changes();
  bool done = false;
  AtEveryCommand(GameFrameScene(2), [&](size_t frame, uint32_t, const StateWatch& watch) {
    const FrameState before = watch.Read();
    if (done || frame != 1 || before.sent.lightsPending || !before.sent.normal ||
        before.sent.colourFrom == SentRecords::ColourFrom::Nothing) {
      return;
    }
    done = true;
    ASSERT_EQ(before.plugin.LightCount, 2u);
    ASSERT_EQ(Drifting(FrameStateText(before)), std::vector<std::string>{});
    for (const Change& change : changes) {
      SCOPED_TRACE(change.line);
      glPushAttrib(GL_ALL_ATTRIB_BITS);
      change.make();
      const std::vector<std::string> drifting = Drifting(FrameStateText(watch.Read()));
      glPopAttrib();
      std::vector<std::string> expected = {change.line};
      expected.insert(expected.end(), change.also.begin(), change.also.end());
      EXPECT_EQ(drifting.size(), expected.size()) << testing::PrintToString(drifting);
      for (size_t i = 0; i < std::min(drifting.size(), expected.size()); ++i) {
        EXPECT_EQ(drifting[i].rfind(expected[i], 0), 0u) << drifting[i];
      }
      EXPECT_EQ(Drifting(FrameStateText(watch.Read())), std::vector<std::string>{}) << "put back";
    }
  });
  EXPECT_TRUE(done);
}
}  // namespace
