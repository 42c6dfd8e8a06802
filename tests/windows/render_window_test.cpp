// The host's window and the WGL context the plugin creates on it.
#include "dlist/gl_api.h"
#include "windows_plugin_fixture.h"

namespace {
struct WindowKind {
  const char* name;
  bool withMenu;
};
// GoogleTest finds this by argument-dependent lookup and uses it wherever it prints the parameter;
// without it a failure would show the raw bytes of the struct, pointer included.
void PrintTo(const WindowKind& kind, std::ostream* out) { *out << kind.name; }

// Runs every test below on both kinds of window. GoogleTest sets the parameter before it
// constructs the fixture, so GetParam() can already choose the window here, ahead of SetUp loading
// the DLL.
class WindowsRenderWindow : public WindowsPluginTest, public ::testing::WithParamInterface<WindowKind> {
 protected:
  WindowsRenderWindow() : WindowsPluginTest({.withMenu = GetParam().withMenu}) {}
};

// The lambda's result becomes the suffix of the test name, so each kind's name must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Windows, WindowsRenderWindow,
                         ::testing::Values(WindowKind{"WithMenu", true}, WindowKind{"WithoutMenu", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The size comes from DllMain as much as from RomOpen: the loader's call is
// what sets it to 640 x 480.
TEST_P(WindowsRenderWindow, RomOpenSizesTheClientAreaTo640x480AndKeepsThePosition) {
  // A menu bar takes its height from the window, not from the client area, so the two kinds need
  // different outer sizes for the same 640 x 480. Without this check the menu case could pass
  // untested.
  ASSERT_EQ(GetMenu(Window()) != nullptr, GetParam().withMenu);
  const POINT before = window.Position();
  // A window already 640 wide would pass even if nothing resized it.
  ASSERT_NE(window.ClientSize().cx, 640);

  host.StartGame(Window());
  PumpMessages();

  EXPECT_EQ(window.ClientSize().cx, 640);
  EXPECT_EQ(window.ClientSize().cy, 480);
  EXPECT_EQ(window.Position().x, before.x);
  EXPECT_EQ(window.Position().y, before.y);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_P(WindowsRenderWindow, PixelFormatIsDoubleBufferedRgbaWithADepthBuffer) {
  host.StartGame(Window());
  HDC dc = GetDC(Window());
  const int format = GetPixelFormat(dc);
  ASSERT_NE(format, 0);
  PIXELFORMATDESCRIPTOR descriptor{};
  ASSERT_NE(DescribePixelFormat(dc, format, sizeof descriptor, &descriptor), 0);
  ReleaseDC(Window(), dc);

  const DWORD wanted = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  // Masked, because the format may carry further flags.
  EXPECT_EQ(descriptor.dwFlags & wanted, wanted);
  EXPECT_EQ(descriptor.iPixelType, PFD_TYPE_RGBA);
  EXPECT_GE(descriptor.cColorBits, 24);
  EXPECT_GE(descriptor.cDepthBits, 16);
}

TEST_P(WindowsRenderWindow, ContextIsCurrentOnTheWindowWithTheThreeDefaults) {
  host.StartGame(Window());
  ASSERT_NE(wglGetCurrentContext(), nullptr);
  EXPECT_EQ(WindowFromDC(wglGetCurrentDC()), Window());

  // GL itself starts with 0.2 ambient and 0.8 diffuse, so 1.0 can only have been set.
  for (GLenum face : {GL_FRONT, GL_BACK}) {
    for (GLenum parameter : {GL_AMBIENT, GL_DIFFUSE}) {
      GLfloat value[4] = {};
      glGetMaterialfv(face, parameter, value);
      EXPECT_EQ(value[0], 1.0f);
      EXPECT_EQ(value[1], 1.0f);
      EXPECT_EQ(value[2], 1.0f);
      EXPECT_EQ(value[3], 1.0f);
    }
  }
  // Both are off in a new context, unlike the two below, which must stay at GL's own default.
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_P(WindowsRenderWindow, SecondRomOpenReplacesTheContextWithoutABox) {
  host.StartGame(Window());
  HGLRC first = wglGetCurrentContext();
  HDC firstDC = wglGetCurrentDC();
  ASSERT_NE(first, nullptr);

  // No RomClosed comes between, so this call has to deal with the live context itself.
  host.Exports().RomOpen();
  HGLRC second = wglGetCurrentContext();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(window.ClientSize().cx, 640);
  EXPECT_EQ(window.ClientSize().cy, 480);
  // The first context is gone: unless its handle was given to the new one,
  // it can no longer be made current.
  if (second != first) {
    EXPECT_FALSE(wglMakeCurrent(firstDC, first));
    wglMakeCurrent(wglGetCurrentDC(), second);
  }
  EXPECT_EQ(wglGetCurrentContext(), second);
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_P(WindowsRenderWindow, RomClosedTwiceLeavesNoContextAndShowsNothing) {
  host.StartGame(Window());
  host.CloseGame();
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  host.CloseGame();
  // Presenting and running a task must also work with no context: the DP interrupt still has to be
  // raised.
  host.Present();
  host.WriteCommands(0x1000, {gbi_enddl()});
  host.RunTask(0x1000);
  EXPECT_EQ(host.MiInterrupt() & MI_INTR_DP, MI_INTR_DP);
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_TRUE(boxes.Boxes().empty());
}
}  // namespace
