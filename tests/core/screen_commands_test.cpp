#include "dlist/gbi.h"
#include "tests/core/core_fixture.h"

class ScreenCommandsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    OpenGame();
    // Width 320 gives a scale of 2 and a frame height of 240, the values behind the expected
    // numbers unless a test sets others.
    SetWidth(320);
  }
  // Scale (sx, sy) and centre (tx, ty) are in quarter pixels. For 640, 480, 640, 480 the centre is
  // (160, 120) and the half size 160 by 120, which at scale 2 fills 640 by 480 from the origin.
  void WriteViewport(uint32_t address, int16_t sx, int16_t sy, int16_t tx, int16_t ty) {
    uint32_t words[GBI_VP_WORDS];
    gbi_encode_vp(sx, sy, 511, tx, ty, 511, words);
    WriteWords(address, words, GBI_VP_WORDS);
  }
};

// Negative values wrap to their 32-bit two's complement words, the form in which recorded
// arguments are compared.
static GLCall Box(const char* name, int x, int y, int width, int height) {
  return {name, {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)}};
}

TEST_F(ScreenCommandsTest, ScissorAndViewportCoverTheWindowAtWidth320) {
  WriteViewport(0x8000, 640, 480, 640, 480);
  EXPECT_EQ(CallsOf({gbi_setscissor(0, 0, 320, 240), gbi_viewport(0x8000)}),
            (std::vector<GLCall>{Box("glScissor", 0, 0, 640, 480), Box("glViewport", 0, 0, 640, 480)}));
}

TEST_F(ScreenCommandsTest, ScissorAndViewportCountFromTheBottomAndTruncate) {
  SetWidth(368);  // s = 1.7391304, FH = 276
  // The scissor in the same list gives x = 10 s = 17.4, y = s (276 - 200) = 132.2, width = 90 s =
  // 156.5 and height = 180 s = 313.04, each cut to an integer.
  WriteViewport(0x8000, 321, 200, 701, 600);
  // x = s (701 - 321) / 4 = 165.2; y = s (276 - (600 + 200) / 4) = 132.17; w = 2 s 80.25 = 279.1; h = 2 s 50 = 173.9
  EXPECT_EQ(CallsOf({gbi_setscissor(10, 20, 100, 200), gbi_viewport(0x8000)}),
            (std::vector<GLCall>{Box("glScissor", 17, 132, 156, 313), Box("glViewport", 165, 132, 279, 173)}));
}

// The lower-right corner loses its fraction too: (320 - 1) x 2 = 638, where 320.75 - 1.25 would
// have given 639.
TEST_F(ScreenCommandsTest, ScissorUsesWholePixelsOnly) {
  // ulx field 0x005 is 1.25 pixels: the scissor takes 1.
  EXPECT_EQ(CallsOf({gbi_setscissor_fixed(5, 0, 320 * 4 + 3, 240 * 4 + 3)}),
            (std::vector<GLCall>{Box("glScissor", 2, 0, 638, 480)}));
}

// The calls of a fill rectangle, one for one: they are the plugin's drawing
// contract for it, which the Windows build must make bit for bit alike
// (windows.gl_calls_agree). It pins: the enables and the
// depth state saved by one push and restored by one pop (Debian 12's Mesa
// restores no enable after two pushes; tests/real/gl_state_test.cpp reads
// them back there); blending, the depth test and lighting off for the quad
// alone; an identity model-view and a projection of 0-639 by 479-0 (y
// downward, the right and bottom edges one unit past the window) each pushed
// and popped; the quad's corners in this order; and GL_PROJECTION left as
// the current matrix mode with the fill colour as the current colour, the
// state the plugin holds GL to after it (GetExpectedGLState) and the one
// every later matrix command starts from, as it selects its mode first.
TEST_F(ScreenCommandsTest, AFillRectangleIsAQuadBetweenSavedAndRestoredState) {
  const uint32_t zero = FloatBits(0.0f);
  const uint32_t one = FloatBits(1.0000011f);
  // The saved attributes do not include the matrix mode, so after glPopAttrib the mode is still
  // GL_MODELVIEW. That is why the modelview matrix is popped first and GL_PROJECTION is selected
  // before the second pop. The lower-right corner is inclusive: (319 + 1) x 2 = 640 and (239 + 1)
  // x 2 = 480.
  const std::vector<GLCall> expected = {
      {"glPushAttrib", {GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT}},
      {"glDisable", {GL_BLEND}},
      {"glDisable", {GL_DEPTH_TEST}},
      {"glDisable", {GL_LIGHTING}},
      {"glMatrixMode", {GL_PROJECTION}},
      {"glPushMatrix", {}},
      {"glLoadIdentity", {}},
      {"glOrtho", DoubleWords({0, 639, 479, 0, 0, 1})},
      {"glMatrixMode", {GL_MODELVIEW}},
      {"glPushMatrix", {}},
      {"glLoadIdentity", {}},
      {"glColor3f", {one, one, one}},
      {"glBegin", {GL_QUADS}},
      {"glVertex2f", {zero, zero}},
      {"glVertex2f", {zero, FloatBits(480.0f)}},
      {"glVertex2f", {FloatBits(640.0f), FloatBits(480.0f)}},
      {"glVertex2f", {FloatBits(640.0f), zero}},
      {"glEnd", {}},
      {"glPopAttrib", {}},
      {"glPopMatrix", {}},
      {"glMatrixMode", {GL_PROJECTION}},
      {"glPopMatrix", {}},
  };
  EXPECT_EQ(one, 0x3F800009u);
  EXPECT_EQ(CallsOf({gbi_setfillcolor(0xFFFF), gbi_fillrect(0, 0, 319, 239)}), expected);
}

TEST_F(ScreenCommandsTest, FillColourChannelsAndCornerFractions) {
  struct Case {
    uint16_t color;
    float red, green, blue;
  };
  // Colours hold five bits each of red, green and blue above one low bit that does not affect the
  // result. Level 31 gives 1.0000011 and level 16, as in 0x8400, gives 0.5161296, so one level is
  // about 0.0322581, slightly over 1/31.
  const Case cases[] = {{0x0001, 0, 0, 0},
                        {0xF800, 1.0000011f, 0, 0},
                        {0x07C0, 0, 1.0000011f, 0},
                        {0x003E, 0, 0, 1.0000011f},
                        {0x8400, std::bit_cast<float>(0x3F042112u), std::bit_cast<float>(0x3F042112u), 0}};
  for (const Case& c : cases) {
    const std::vector<GLCall> calls = CallsOf({gbi_setfillcolor(c.color), gbi_fillrect(1, 1, 2, 2)});
    // Index 11 is the glColor3f in the sequence of the test above; 13 and 15 below are the
    // upper-left and lower-right corners.
    EXPECT_EQ(calls[11], (GLCall{"glColor3f", {FloatBits(c.red), FloatBits(c.green), FloatBits(c.blue)}}))
        << std::hex << c.color;
  }
  // Corners at 1.25 and 2.75, lower-right inclusive: 2 x 1.25 to 2 x 3.75.
  const std::vector<GLCall> calls = CallsOf({gbi_fillrect_fixed(5, 5, 11, 11)});
  EXPECT_EQ(calls[13], (GLCall{"glVertex2f", {FloatBits(2.5f), FloatBits(2.5f)}}));
  EXPECT_EQ(calls[15], (GLCall{"glVertex2f", {FloatBits(7.5f), FloatBits(7.5f)}}));
}

TEST_F(ScreenCommandsTest, FillRectanglesAreBlackUntilAColourIsSetAndTakeTheLowHalf) {
  const uint32_t black = FloatBits(0.0f);
  EXPECT_EQ(CallsOf({gbi_fillrect(0, 0, 1, 1)})[11], (GLCall{"glColor3f", {black, black, black}}));
  // The two halves of the colour word differ on purpose: taking the high one would store 0xFFFF.
  Run({gbi_command(G_SETFILLCOLOR << 24, 0xFFFF0001), gbi_enddl()});
  EXPECT_EQ(State.FillColor, 0x0001);
}

TEST_F(ScreenCommandsTest, MoveMemCopiesLightRecordsAndIgnoresOtherIndices) {
  const uint32_t record[4] = {0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00};
  WriteWords(0x8000, record, 4);
  State.DirtyFlags = 0;
  for (uint32_t index : {0x82u, 0x84u, 0x87u, 0x96u, 0x00u}) {
    // The copy of State lets the whole light table be compared, so a write to any light would
    // show.
    const PluginState before = State;
    EXPECT_TRUE(CallsOf({gbi_movemem(index, 16, 0x8000)}).empty()) << index;
    EXPECT_EQ(std::memcmp(&before.LightTable, &State.LightTable, sizeof State.LightTable), 0);
    EXPECT_EQ(State.DirtyFlags, 0u);
  }
  // A bit that is already set must survive: loading lights adds bit 0 to 0x40 and gives 0x41.
  State.DirtyFlags = 0x40;
  Run({gbi_light(7, 0x8000), gbi_light(0, 0x8000), gbi_enddl()});
  for (int light : {0, 7}) {
    EXPECT_EQ(State.LightTable[light][0], record[0]);
    EXPECT_EQ(State.LightTable[light][1], record[1]);
    EXPECT_EQ(State.LightTable[light][2], record[2]);
  }
  EXPECT_EQ(State.DirtyFlags, 0x41u);
}

TEST_F(ScreenCommandsTest, BeforeAnyWidthBoxesAndRectanglesCollapseAtTheOrigin) {
  // SetUp has already applied a width, so the two fields are put back to zero by hand.
  State.ScreenScale = 0.0f;
  State.FrameHeight = 0;
  WriteViewport(0x8000, 640, 480, 640, 480);
  const std::vector<GLCall> calls = CallsOf({gbi_setscissor(0, 0, 320, 240), gbi_viewport(0x8000)});
  EXPECT_EQ(calls, (std::vector<GLCall>{Box("glScissor", 0, 0, 0, 0), Box("glViewport", 0, 0, 0, 0)}));
}

TEST_F(ScreenCommandsTest, AnInfiniteScaleGivesDefinedIntegers) {
  SetWidth(0);
  // The frame height is 0 here, so y is infinity x (0 - 240), held at -most. Two values of at most
  // 2^30 - 1 add up to 2^31 - 2, which still fits a signed 32-bit integer.
  const int32_t most = (1 << 30) - 1;
  // 0 x infinity is not a number and becomes 0; infinity is held at a bound
  // that keeps x + width inside a GL integer.
  EXPECT_EQ(CallsOf({gbi_setscissor(0, 0, 320, 240)}), (std::vector<GLCall>{Box("glScissor", 0, -most, most, most)}));
}
