/*
 * Drives light and geometry-mode commands through display lists and checks the exact GL calls they
 * cause. Light commands fill a table in the plugin state and mark it changed; the GL light calls
 * come later, at the next lit triangle batch, and clear that mark. Most tests write light records
 * to emulated memory, load them by command and read back the calls that precede glBegin. State
 * such as the geometry mode, light table and dirty flags carries over from one Run to the next
 * within a test, and several tests depend on that.
 */
#include "dlist/gbi.h"
#include "tests/core/core_fixture.h"

class LightingTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    OpenGame();
  }
  void WriteLight(uint32_t address, uint8_t r, uint8_t g, uint8_t b, int8_t dx, int8_t dy, int8_t dz) {
    uint32_t words[GBI_LIGHT_WORDS];
    gbi_encode_light(r, g, b, dx, dy, dz, words);
    WriteWords(address, words, GBI_LIGHT_WORDS);
  }
  // The GL calls of one lit triangle after the given commands, up to its glBegin.
  std::vector<GLCall> LightCallsOf(const std::vector<GbiCommand>& commands) {
    // Triangles come after the lighting switch because lights are only sent when a lit batch is
    // drawn; without the triangle the result would hold no light calls.
    std::vector<GbiCommand> list = commands;
    list.push_back(gbi_setgeometrymode(G_LIGHTING));
    list.push_back(gbi_tri1(0, 1, 2, 0));
    list.push_back(gbi_enddl());
    ClearRecordedGLCalls();
    Run(list);
    std::vector<GLCall> calls;
    const std::vector<GLCall> task = TaskCalls();
    // Index 0 is the glEnable of GL_LIGHTING, which is sent even if lighting was already on, so
    // repeated use in one test still skips the right call. The given commands must cause no GL
    // calls themselves, or the wrong one is dropped.
    for (size_t i = 1; i < task.size() && task[i].name != "glBegin"; ++i) calls.push_back(task[i]);
    return calls;
  }
  static GLCall Color(const char* name, uint32_t light, uint32_t parameter, float r, float g, float b, float a) {
    // Floats are kept as their bit patterns, so comparisons are exact, with no tolerance.
    return {name, {light, parameter, FloatBits(r), FloatBits(g), FloatBits(b), FloatBits(a)}};
  }
};

TEST_F(LightingTest, GeometryModeSwitchesDepthFirstThenLightingAndKeepsOtherBits) {
  ClearRecordedGLCalls();
  // Bit 0x4 changes the stored mode but has no GL call of its own.
  Run({gbi_setgeometrymode(G_ZBUFFER | G_LIGHTING | 0x4), gbi_cleargeometrymode(0x4), gbi_enddl()});
  EXPECT_EQ(State.GeometryMode, uint32_t{G_ZBUFFER | G_LIGHTING});
  EXPECT_EQ(TaskCalls(),
            (std::vector<GLCall>{{"glEnable", {GL_DEPTH_TEST}}, {"glEnable", {GL_LIGHTING}}}));
  ClearRecordedGLCalls();
  // Depth testing is still on from the first list, yet glEnable is expected again: the calls
  // follow the bits named in the command, not a change of state.
  Run({gbi_setgeometrymode(G_ZBUFFER), gbi_cleargeometrymode(G_ZBUFFER | G_LIGHTING), gbi_enddl()});
  EXPECT_EQ(State.GeometryMode, 0u);
  EXPECT_EQ(TaskCalls(),
            (std::vector<GLCall>{{"glEnable", {GL_DEPTH_TEST}},
                                 {"glDisable", {GL_DEPTH_TEST}},
                                 {"glDisable", {GL_LIGHTING}}}));
}

TEST_F(LightingTest, TwoLightsAreSentInOrderWithTheAmbientAfterThem) {
  WriteLight(0x8000, 255, 128, 1, 127, 0, 0);
  WriteLight(0x8010, 0, 255, 0, 1, 1, 0);
  WriteLight(0x8020, 10, 20, 30, 0, 0, 0);
  const float c255 = 1.0000002f, c128 = 0.50196093f, c1 = 0.0039215698f;
  // This factor is slightly above 1/255, so a full channel of 255 gives 1.0000002 rather than 1.
  const float s = std::bit_cast<float>(0x3B808083u);
  // GL transforms a light position by the current model-view matrix, so each one is sent under a
  // temporary identity. With a count of 2, entries 0 and 1 become lights and entry 2 supplies the
  // ambient.
  const std::vector<GLCall> expected = {
      {"glLightModelfv", {GL_LIGHT_MODEL_AMBIENT, FloatBits(10 * s), FloatBits(20 * s), FloatBits(30 * s), FloatBits(1.0f)}},
      {"glMatrixMode", {GL_MODELVIEW}},
      {"glPushMatrix", {}},
      {"glLoadIdentity", {}},
      {"glEnable", {GL_LIGHT0}},
      Color("glLightfv", GL_LIGHT0, GL_POSITION, 1.0f, 0.0f, 0.0f, 0.0f),
      Color("glLightfv", GL_LIGHT0, GL_DIFFUSE, c255, c128, c1, 0.0f),
      {"glPopMatrix", {}},
      {"glMatrixMode", {GL_MODELVIEW}},
      {"glPushMatrix", {}},
      {"glLoadIdentity", {}},
      {"glEnable", {GL_LIGHT1}},
      Color("glLightfv", GL_LIGHT1, GL_POSITION, 0.70710677f, 0.70710677f, 0.0f, 0.0f),
      Color("glLightfv", GL_LIGHT1, GL_DIFFUSE, 0.0f, c255, 0.0f, 0.0f),
      {"glPopMatrix", {}},
      {"glDisable", {GL_LIGHT2}},
      {"glDisable", {GL_LIGHT3}},
      {"glDisable", {GL_LIGHT4}},
      {"glDisable", {GL_LIGHT5}},
      {"glDisable", {GL_LIGHT6}},
      {"glDisable", {GL_LIGHT7}},
  };
  EXPECT_EQ(FloatBits(c255), 0x3F800002u);
  EXPECT_EQ(FloatBits(c128), 0x3F008083u);
  EXPECT_EQ(FloatBits(c1), 0x3B808083u);
  EXPECT_EQ(LightCallsOf({gbi_light(0, 0x8000), gbi_light(1, 0x8010), gbi_light(2, 0x8020), gbi_numlights(2)}),
            expected);
  // Sending clears only the lowest bit, the one for changed lights; the other flags stay set.
  EXPECT_EQ(State.DirtyFlags, 0xFFFFFFFEu);
}

TEST_F(LightingTest, TheCountDecidesTheAmbientEntryAndWhichLightsAreEnabled) {
  // Red equals the entry number, so the ambient colour reveals which entry was used.
  for (uint32_t entry = 0; entry < 8; ++entry) WriteLight(0x8000 + 16 * entry, uint8_t(entry), 0, 0, 0, 0, 100);
  std::vector<GbiCommand> loads;
  for (uint32_t entry = 0; entry < 8; ++entry) loads.push_back(gbi_light(entry, 0x8000 + 16 * entry));
  struct Case {
    uint32_t lightField;  // bits 5-9 of w1: count + 1
    uint32_t enabled;
  };
  // 0 and 9 and above are beyond the eight entries: taken as seven lights.
  const Case cases[] = {{1, 0}, {3, 2}, {8, 7}, {0, 7}, {9, 7}, {31, 7}};
  const float s = std::bit_cast<float>(0x3B808083u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lightField);
    std::vector<GbiCommand> list = loads;
    list.push_back(gbi_moveword(G_MW_NUMLIGHT, 0, c.lightField << 5));
    const std::vector<GLCall> calls = LightCallsOf(list);
    EXPECT_EQ(calls[0].args[1], FloatBits(c.enabled * s)) << "ambient from entry " << c.enabled;
    std::vector<uint32_t> enabled, disabled;
    for (const GLCall& call : calls) {
      // The slice holds no other enables, so subtracting GL_LIGHT0 yields the light's index.
      if (call.name == "glEnable") enabled.push_back(call.args[0] - GL_LIGHT0);
      if (call.name == "glDisable") disabled.push_back(call.args[0] - GL_LIGHT0);
    }
    EXPECT_EQ(enabled.size(), c.enabled);
    // At most seven lights are enabled, since one of the eight entries is the ambient, so
    // GL_LIGHT7 is disabled in each case.
    ASSERT_EQ(disabled.size(), 8 - c.enabled);
    for (uint32_t i = 0; i < disabled.size(); ++i) EXPECT_EQ(disabled[i], c.enabled + i);
  }
}

TEST_F(LightingTest, DirectionsAreNormalisedBitForBit) {
  struct Case {
    int8_t x, y, z;
    uint32_t bits[3];
  };
  // For 100, -50, 25 the length is the root of 13125, about 114.56, giving 0.8729, -0.4364 and
  // 0.2182. The zero vector must stay zero instead of becoming a division by zero.
  const Case cases[] = {
      {127, 0, 0, {0x3F800000, 0, 0}},
      {-128, 0, 0, {0xBF800000, 0, 0}},
      {1, 1, 0, {0x3F3504F3, 0x3F3504F3, 0}},
      {100, -50, 25, {0x3F5F7483, 0xBEDF7483, 0x3E5F7483}},
      {0, 0, 0, {0, 0, 0}},  // no direction: no diffuse light
  };
  for (const Case& c : cases) {
    WriteLight(0x8000, 1, 2, 3, c.x, c.y, c.z);
    const std::vector<GLCall> calls = LightCallsOf({gbi_light(0, 0x8000), gbi_numlights(1)});
    // Call 5 follows the ambient, matrix mode, push, identity and enable. The final 0 is w, which
    // makes the light directional.
    EXPECT_EQ(calls[5], (GLCall{"glLightfv", {GL_LIGHT0, GL_POSITION, c.bits[0], c.bits[1], c.bits[2], 0}}))
        << int(c.x) << " " << int(c.y) << " " << int(c.z);
  }
}

TEST_F(LightingTest, TheFirstColourCopyLights) {
  // The two colour copies differ, red in the first word and green in the second, so the diffuse
  // colour shows which one is used.
  const uint32_t record[3] = {0xFF000000, 0x00FF0000, 0x007F0000};
  WriteWords(0x8000, record, 3);
  const std::vector<GLCall> calls = LightCallsOf({gbi_light(0, 0x8000), gbi_numlights(1)});
  EXPECT_EQ(calls[6], Color("glLightfv", GL_LIGHT0, GL_DIFFUSE, 1.0000002f, 0, 0, 0));
}

TEST_F(LightingTest, LightsAreSentOnlyAtLitBatchesAndOnlyWhenChanged) {
  WriteLight(0x8000, 100, 100, 100, 0, 127, 0);
  ClearRecordedGLCalls();
  // Lights change while lighting is off: nothing is sent.
  Run({gbi_light(0, 0x8000), gbi_numlights(1), gbi_tri1(0, 1, 2, 0), gbi_enddl()});
  for (const GLCall& call : Calls()) EXPECT_NE(call.name, "glLightfv");
  // The flag must survive an unlit batch, or the next list, which loads no lights, would have
  // nothing to send.
  EXPECT_EQ(State.DirtyFlags & LightsChanged, LightsChanged);

  // The first lit batch sends them before its glBegin; the next one sends nothing.
  ClearRecordedGLCalls();
  Run({gbi_setgeometrymode(G_LIGHTING), gbi_tri1(0, 1, 2, 0), gbi_enddl()});
  int sendings = 0, begins = 0;
  for (const GLCall& call : Calls()) {
    // Each sending has one glLightModelfv, so counting it counts sendings.
    if (call.name == "glLightModelfv") {
      EXPECT_EQ(begins, 0);
      ++sendings;
    }
    if (call.name == "glBegin") ++begins;
  }
  EXPECT_EQ(sendings, 1);
  ClearRecordedGLCalls();
  // Lighting is still on from the previous list, so this batch is lit too.
  Run({gbi_tri1(0, 1, 2, 0), gbi_enddl()});
  for (const GLCall& call : Calls()) EXPECT_NE(call.name, "glLightModelfv");
}

TEST_F(LightingTest, ALightCommandBetweenTwoLitRunsSendsTheLightsAgain) {
  WriteLight(0x8000, 100, 100, 100, 0, 127, 0);
  ClearRecordedGLCalls();
  // The second load brings identical data, yet the lights go out again: the command itself marks
  // them changed, with no comparison of contents. It also splits the triangles into two batches.
  Run({gbi_setgeometrymode(G_LIGHTING), gbi_light(0, 0x8000), gbi_numlights(1), gbi_tri1(0, 1, 2, 0),
       gbi_light(0, 0x8000), gbi_tri1(0, 1, 2, 0), gbi_enddl()});
  std::vector<std::string> order;
  for (const GLCall& call : Calls()) {
    if (call.name == "glLightModelfv" || call.name == "glBegin") order.push_back(call.name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"glLightModelfv", "glBegin", "glLightModelfv", "glBegin"}));
}

TEST_F(LightingTest, SendingTheLightsLeavesTheModelViewStackAsItWas) {
  for (uint32_t entry = 0; entry < 8; ++entry) WriteLight(0x8000 + 16 * entry, 50, 50, 50, 1, 2, 3);
  std::vector<GbiCommand> list;
  for (uint32_t entry = 0; entry < 8; ++entry) list.push_back(gbi_light(entry, 0x8000 + 16 * entry));
  list.push_back(gbi_numlights(7));
  // Each light's direction is sent inside a push and its pop, so that the
  // identity loaded for it leaves the game's matrix as it was.
  int depth = 0, pushes = 0, positionsPushed = 0;
  for (const GLCall& call : LightCallsOf(list)) {
    if (call.name == "glPushMatrix") ++depth, ++pushes;
    if (call.name == "glPopMatrix") --depth;
    // Adds one only when the position is sent inside exactly one push.
    if (call.name == "glLightfv" && call.args[1] == GL_POSITION) positionsPushed += depth == 1;
    EXPECT_GE(depth, 0);
    EXPECT_LE(depth, 1);
  }
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(pushes, 7);
  EXPECT_EQ(positionsPushed, 7);
}
