// The picture inside a window larger than the console's: where it lies, the
// scales that map emulated pixels onto it, and the exact GL calls that put
// the screen commands there and keep the bars black.
#include "dlist/gbi.h"
#include "output/render_context.h"
#include "tests/core/core_fixture.h"

namespace {

GLCall Box(const char* name, int x, int y, int width, int height) {
  return {name, {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)}};
}

class PictureTest : public CoreTest {
 protected:
  void WriteFullViewport(uint32_t address) {
    uint32_t words[GBI_VP_WORDS];
    gbi_encode_vp(640, 480, 511, 640, 480, 511, words);
    WriteWords(address, words, GBI_VP_WORDS);
  }
};

TEST_F(PictureTest, TheLargest43RectangleThatFitsIsCentredOrTheWholeWindowStretched) {
  struct Case {
    uint16_t width, height;
    bool stretch;
    PictureArea picture;       // y from the bottom
    float scale, stretchDown;  // at a VI width of 320
  };
  const Case cases[] = {
      {640, 480, false, {0, 0, 640, 480}, 2.0f, 1.0f},           {1280, 960, false, {0, 0, 1280, 960}, 4.0f, 1.0f},
      {1920, 1080, false, {240, 0, 1440, 1080}, 4.5f, 1.0f},      // wider: bars beside
      {640, 960, false, {0, 240, 640, 480}, 2.0f, 1.0f},          // taller: bars above and below
      {1001, 700, false, {34, 0, 933, 700}, 933 / 320.0f, 1.0f},  // whole pixels, rounded down
      {640, 481, false, {0, 0, 640, 480}, 2.0f, 1.0f},            // the odd line goes to the top bar
      {1920, 1080, true, {0, 0, 1920, 1080}, 6.0f, 0.75f},       {640, 960, true, {0, 0, 640, 960}, 2.0f, 2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.stretch ? " stretched" : ""));
    ReloadPlugin();
    InitiateGFX(HostRecord());
    SetWidth(320);
    PlacePicture(c.width, c.height, c.stretch);
    EXPECT_EQ(State.WindowWidth, c.width);
    EXPECT_EQ(State.WindowHeight, c.height);
    EXPECT_EQ(State.Picture.X, c.picture.X);
    EXPECT_EQ(State.Picture.Y, c.picture.Y);
    EXPECT_EQ(State.Picture.Width, c.picture.Width);
    EXPECT_EQ(State.Picture.Height, c.picture.Height);
    EXPECT_EQ(State.ScreenScale, c.scale) << "the width reported before is mapped onto the new picture";
    EXPECT_EQ(State.PictureStretch, c.stretchDown);
  }
}

TEST_F(PictureTest, BeforeAnyWidthAPlacementLeavesTheMappingAtZero) {
  PlacePicture(1920, 1080, false);
  EXPECT_EQ(State.ScreenScale, 0.0f);
  EXPECT_EQ(State.FrameHeight, 0);
}

// 1920 x 1080 at a VI width of 320: the picture is 1440 x 1080 at x 240,
// 4.5 window pixels to an emulated one.
TEST_F(PictureTest, BetweenBarsTheScreenCommandsLandInThePictureAndTheBarsAreClearedEachFrame) {
  PlacePicture(1920, 1080, false);
  InitiateGFX(HostRecord());
  RomOpen();
  const std::vector<GLCall> creation(Calls().end() - 2, Calls().end());
  EXPECT_EQ(creation,
            (std::vector<GLCall>{Box("glViewport", 240, 0, 1440, 1080), Box("glScissor", 240, 0, 1440, 1080)}));
  SetWidth(320);

  ClearRecordedGLCalls();
  WriteFullViewport(0x8000);
  Run({gbi_setscissor(10, 20, 100, 200), gbi_viewport(0x8000), gbi_enddl()});
  std::vector<GLCall> expected = DepthClear();
  const std::vector<GLCall> bars = {{"glPushAttrib", {GL_SCISSOR_BIT}}, Box("glScissor", 0, 0, 240, 1080),
                                    {"glClear", {GL_COLOR_BUFFER_BIT}}, Box("glScissor", 1680, 0, 240, 1080),
                                    {"glClear", {GL_COLOR_BUFFER_BIT}}, {"glPopAttrib", {}}};
  expected.insert(expected.end(), bars.begin(), bars.end());
  // Scissor: x = 240 + 4.5 x 10, y = 4.5 x (240 - 200), 4.5 x 90 by 4.5 x 180.
  expected.push_back(Box("glScissor", 285, 180, 405, 810));
  expected.push_back(Box("glViewport", 240, 0, 1440, 1080));
  EXPECT_EQ(Calls(), expected);
}

TEST_F(PictureTest, StretchedTheVerticalScaleFollowsTheWindowsHeight) {
  PlacePicture(1920, 1080, true);
  InitiateGFX(HostRecord());
  RomOpen();
  EXPECT_EQ(Calls().back(), (GLCall{"glEnable", {GL_SCISSOR_TEST}})) << "the picture is the window: nothing to set";
  SetWidth(320);
  WriteFullViewport(0x8000);
  EXPECT_EQ(CallsOf({gbi_setscissor(10, 20, 100, 200), gbi_viewport(0x8000)}),
            (std::vector<GLCall>{Box("glScissor", 60, 180, 540, 810), Box("glViewport", 0, 0, 1920, 1080)}));
}

// The quad is laid out in the picture's pixels and reaches the window
// through the viewport, which the display list puts on the picture.
TEST_F(PictureTest, AFillRectangleIsLaidOutInThePicturesPixels) {
  PlacePicture(1920, 1080, true);
  OpenGame();
  SetWidth(320);
  const std::vector<GLCall> calls = CallsOf({gbi_fillrect(0, 0, 319, 239)});
  const uint32_t zero = FloatBits(0.0f);
  ASSERT_EQ(calls.size(), 22u);
  EXPECT_EQ(calls[7], (GLCall{"glOrtho", DoubleWords({0, 1919, 1079, 0, 0, 1})}));
  EXPECT_EQ(calls[14], (GLCall{"glVertex2f", {zero, FloatBits(1080.0f)}}));
  EXPECT_EQ(calls[15], (GLCall{"glVertex2f", {FloatBits(1920.0f), FloatBits(1080.0f)}}));
}

TEST_F(PictureTest, AResizeUnderALiveContextPutsViewportAndScissorOnTheNewPicture) {
  PlacePicture(1920, 1080, false);
  OpenGame();
  SetWidth(320);
  ResizeRenderContext(1280, 960, false);
  EXPECT_EQ(Calls(), (std::vector<GLCall>{Box("glViewport", 0, 0, 1280, 960), Box("glScissor", 0, 0, 1280, 960)}));
  EXPECT_EQ(State.ScreenScale, 4.0f);

  RomClosed();
  ClearRecordedGLCalls();
  ResizeRenderContext(640, 480, false);
  EXPECT_TRUE(Calls().empty()) << "no context, no calls";
}

}  // namespace
