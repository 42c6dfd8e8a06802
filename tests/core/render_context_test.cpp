/*
 * Checks how the OpenGL context is created, replaced and torn down, and how the screen scale and
 * frame height follow from a width. The tests make named window steps fail through
 * FakeWindow().failingSteps, then compare the recorded steps, message boxes and GL calls with
 * exact lists. The code under test keeps its results in the global State, whose two context
 * handles must be zero after a failed creation or a teardown. Recordings pile up, so a test that
 * needs a live context first has to reset them before the part it measures.
 */
#include "output/render_context.h"

#include <limits>

#include "tests/core/core_fixture.h"

class RenderContextTest : public CoreTest {
 protected:
  // Creating the context is left to the tests: the first one expects ResizeClientArea as the first
  // recorded step, and the depth and swap test must start without a context.
  void SetUp() override {
    CoreTest::SetUp();
    InitiateGFX(HostRecord());
  }
  // The error boxes expected here differ in their text alone; the other three fields are fixed and
  // are compared along with it.
  static ShownMessage Error(const char* text) {
    return {text, "Vexto's OpenGL v0.01a", 0x10, reinterpret_cast<void*>(0x1234)};
  }
};

TEST_F(RenderContextTest, CreationRunsEveryStepInOrderThenSetsTheThreeDefaults) {
  EXPECT_TRUE(CreateRenderContext());
  EXPECT_EQ(FakeWindow().steps, (std::vector<std::string>{"ResizeClientArea", "GetDeviceContext",
                                                          "ChooseSurfaceFormat", "SetSurfaceFormat",
                                                          "CreateGLContext", "MakeCurrent"}));
  // Recorded GL arguments are 32-bit words, so floats are compared by bit pattern, with no
  // tolerance.
  const uint32_t one = FloatBits(1.0f);
  const std::vector<GLCall> expected = {
      {"glMaterialfv", {GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, one, one, one, one}},
      {"glEnable", {GL_NORMALIZE}},
      {"glEnable", {GL_SCISSOR_TEST}}};
  EXPECT_EQ(Calls(), expected);
  EXPECT_TRUE(FakeWindow().messages.empty());
}

// Each failing step: its message, then the teardown of what was acquired.
TEST_F(RenderContextTest, AFailingStepShowsItsMessageAndTearsDownWhatWasAcquired) {
  struct Case {
    const char* step;
    const char* message;
    std::vector<std::string> after;  // steps after the failing one
  };
  // The teardown depends on how far creation got. Without a device context there is nothing to
  // release. When CreateGLContext fails there is a device context but no GL context, so one
  // release is enough. When MakeCurrent fails both exist and are undone in reverse order.
  const std::vector<Case> cases = {
      {"GetDeviceContext", "Error while getting a device context!", {"MessageBox"}},
      {"ChooseSurfaceFormat", "Unable to find a suitable pixel format!", {"MessageBox", "ReleaseDeviceContext"}},
      {"SetSurfaceFormat", "Error while setting pixel format!", {"MessageBox", "ReleaseDeviceContext"}},
      {"CreateGLContext", "Error while creating OpenGL context!", {"MessageBox", "ReleaseDeviceContext"}},
      {"MakeCurrent",
       "Error while making OpenGL context current!",
       {"MessageBox", "MakeCurrent(0,0)", "DeleteGLContext", "ReleaseDeviceContext"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // Without these resets the steps, messages and calls of the previous case would mix with this
    // one's.
    ResetFakeWindow();
    ClearRecordedGLCalls();
    FakeWindow().failingSteps = {c.step};
    EXPECT_FALSE(CreateRenderContext());
    std::vector<std::string>& steps = FakeWindow().steps;
    const auto failed = std::find(steps.begin(), steps.end(), c.step);
    // The failing step is itself recorded. If it is missing the test must stop here, because
    // failed + 1 would step past the end of the vector.
    ASSERT_NE(failed, steps.end());
    EXPECT_EQ(std::vector<std::string>(failed + 1, steps.end()), c.after);
    EXPECT_EQ(FakeWindow().messages, std::vector<ShownMessage>{Error(c.message)});
    EXPECT_EQ(State.RenderContext.DeviceContext, 0u);
    EXPECT_EQ(State.RenderContext.GLContext, 0u);
    EXPECT_TRUE(Calls().empty()) << "no GL defaults without a context";
  }
}

TEST_F(RenderContextTest, FailingTeardownStepsAreEachReportedAndTheTeardownGoesOn) {
  struct Case {
    const char* step;
    const char* message;
  };
  const Case cases[] = {{"MakeCurrent(0,0)", "Error while uncurrentizing the OpenGL context!"},
                        {"DeleteGLContext", "Error while deleting the OpenGL context!"},
                        {"ReleaseDeviceContext", "Error while releasing the device context!"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // From the second pass on, the failing step of the pass before is still set here. It has no
    // effect, because the handles are zero and creation finds no old context to tear down.
    CreateRenderContext();
    ResetFakeWindow();
    FakeWindow().failingSteps = {c.step};
    DestroyRenderContext();
    EXPECT_EQ(FakeWindow().messages, std::vector<ShownMessage>{Error(c.message)});
    std::vector<std::string> steps;
    for (const std::string& step : FakeWindow().steps) {
      // The box comes right after whichever step failed, so it is dropped to leave one expected
      // order for the three cases.
      if (step != "MessageBox") steps.push_back(step);
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"MakeCurrent(0,0)", "DeleteGLContext", "ReleaseDeviceContext"}));
    EXPECT_EQ(State.RenderContext.DeviceContext, 0u);
    EXPECT_EQ(State.RenderContext.GLContext, 0u);
  }
}

TEST_F(RenderContextTest, AFailedMakeCurrentWithAFailingTeardownShowsEveryMessageInOrder) {
  // Step names are matched whole: "MakeCurrent" does not cover "MakeCurrent(0,0)", so
  // uncurrentizing succeeds and three messages are expected, not four.
  FakeWindow().failingSteps = {"MakeCurrent", "DeleteGLContext", "ReleaseDeviceContext"};
  EXPECT_FALSE(CreateRenderContext());
  EXPECT_EQ(FakeWindow().messages, (std::vector<ShownMessage>{Error("Error while making OpenGL context current!"),
                                                              Error("Error while deleting the OpenGL context!"),
                                                              Error("Error while releasing the device context!")}));
  EXPECT_EQ(State.RenderContext.DeviceContext, 0u);
  EXPECT_EQ(State.RenderContext.GLContext, 0u);
}

TEST_F(RenderContextTest, ReplacingAContextWhoseTeardownFailsStillCreatesTheNewOne) {
  CreateRenderContext();
  ResetFakeWindow();
  FakeWindow().failingSteps = {"DeleteGLContext"};
  // Creating over a live context tears the old one down first. Its failure is reported but does
  // not change the result, which is that of the new context.
  EXPECT_TRUE(CreateRenderContext());
  EXPECT_EQ(FakeWindow().messages, std::vector<ShownMessage>{Error("Error while deleting the OpenGL context!")});
}

TEST_F(RenderContextTest, DepthClearAndSwapOnlyWithALiveContext) {
  ClearFrameDepth();
  PresentFrame();
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(FakeWindow().steps.empty());
  CreateRenderContext();
  ClearRecordedGLCalls();
  ResetFakeWindow();
  ClearFrameDepth();
  PresentFrame();
  EXPECT_EQ(Calls(), DepthClear());
  EXPECT_EQ(FakeWindow().steps, std::vector<std::string>{"SwapBuffers"});
}

TEST_F(RenderContextTest, TheScreenMappingFollowsTheWidthBitForBit) {
  EXPECT_EQ(State.ScreenScale, 0.0f);
  EXPECT_EQ(State.FrameHeight, 0);
  struct Case {
    uint32_t width;
    uint16_t frameHeight;
    uint32_t scaleBits;
  };
  // The frame height is three quarters of the width cut to 16 bits: 368 gives 276, and 1 << 30
  // gives 0x30000000, whose low half is 0. The scale is 640 divided by the width taken as signed,
  // so 0xFFFFFFFF counts as -1 and gives -640, while width 0 gives infinity.
  const Case cases[] = {
      {256, 192, FloatBits(2.5f)},
      {320, 240, FloatBits(2.0f)},
      {368, 276, FloatBits(static_cast<float>(640.0 / 368))},
      {512, 384, FloatBits(1.25f)},
      {640, 480, FloatBits(1.0f)},
      {0, 0, FloatBits(std::numeric_limits<float>::infinity())},
      {1u << 30, 0, FloatBits(static_cast<float>(640.0 / (1 << 30)))},
      {0xFFFFFFFF, 0xFFFF, FloatBits(-640.0f)},
  };
  for (const Case& c : cases) {
    SetWidth(c.width);
    EXPECT_EQ(State.FrameHeight, c.frameHeight) << c.width;
    EXPECT_EQ(FloatBits(State.ScreenScale), c.scaleBits) << c.width;
  }
  // A literal bit pattern pins the result without relying on the division used in the table.
  SetWidth(368);
  EXPECT_EQ(FloatBits(State.ScreenScale), 0x3FDE9BD3u) << "1.7391304";
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(FakeWindow().messages.empty());
}
