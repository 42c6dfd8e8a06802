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

// A capture's recorded place: the whole window is the stretched picture,
// the 4:3 fit (or no size) the fitted one, as live; any other place inside
// the window is taken as it stands, the frame stretched over it.
TEST_F(PictureTest, ARecordedPlaceIsTakenAsItStands) {
  struct Case {
    const char* what;
    uint16_t width, height;
    PictureArea asked, picture;
    float scale, stretchDown;  // at a VI width of 320
  };
  const Case cases[] = {
      {"whole window", 933, 700, {0, 0, 933, 700}, {0, 0, 933, 700}, 933 / 320.0f,
       static_cast<float>(700 * 4.0 / (933 * 3.0))},
      {"the 4:3 fit", 1920, 1080, {240, 0, 1440, 1080}, {240, 0, 1440, 1080}, 4.5f, 1.0f},
      {"no size", 1920, 1080, {0, 0, 0, 0}, {240, 0, 1440, 1080}, 4.5f, 1.0f},
      {"square, off centre", 640, 480, {80, 0, 480, 480}, {80, 0, 480, 480}, 1.5f, static_cast<float>(4.0 / 3.0)},
      {"from the bottom", 640, 480, {100, 40, 400, 300}, {100, 40, 400, 300}, 1.25f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReloadPlugin();
    InitiateGFX(HostRecord());
    SetWidth(320);
    PlacePictureAs(c.width, c.height, c.asked);
    EXPECT_EQ(State.WindowWidth, c.width);
    EXPECT_EQ(State.WindowHeight, c.height);
    EXPECT_EQ(std::vector<uint16_t>({State.Picture.X, State.Picture.Y, State.Picture.Width, State.Picture.Height}),
              std::vector<uint16_t>({c.picture.X, c.picture.Y, c.picture.Width, c.picture.Height}));
    EXPECT_EQ(State.ScreenScale, c.scale);
    EXPECT_EQ(State.PictureStretch, c.stretchDown);
  }
}

// The picture at 80,0 in 640 x 480: the new context's boxes and each
// frame's bars lie around it.
TEST_F(PictureTest, AtARecordedPlaceTheBoxesAndBarsLieAroundIt) {
  PlacePictureAs(640, 480, {80, 0, 480, 480});
  InitiateGFX(HostRecord());
  RomOpen();
  const std::vector<GLCall> creation(Calls().end() - 2, Calls().end());
  EXPECT_EQ(creation, (std::vector<GLCall>{Box("glViewport", 80, 0, 480, 480), Box("glScissor", 80, 0, 480, 480)}));
  SetWidth(320);
  ClearRecordedGLCalls();
  Run({gbi_enddl()});
  std::vector<GLCall> expected = DepthClear();
  const std::vector<GLCall> bars = {{"glPushAttrib", {GL_SCISSOR_BIT}}, Box("glScissor", 0, 0, 80, 480),
                                    {"glClear", {GL_COLOR_BUFFER_BIT}}, Box("glScissor", 560, 0, 80, 480),
                                    {"glClear", {GL_COLOR_BUFFER_BIT}}, {"glPopAttrib", {}}};
  expected.insert(expected.end(), bars.begin(), bars.end());
  EXPECT_EQ(Calls(), expected);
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
