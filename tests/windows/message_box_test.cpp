// Every message box the plugin shows, captured as the user would see it:
// caption, text, owner, icon and buttons. The failures of the window system
// are produced for real, through what a host or a driver can do to the
// window and the context.
#include "dlist/gl_api.h"
#include "windows_plugin_fixture.h"

namespace {
using Boxes = std::vector<CapturedMessageBox>;

// Gives the window a pixel format of its own before the plugin comes, one
// other than the plugin will choose: a window's format can be set only once.
void TakeOtherPixelFormat(HWND window) {
  HDC dc = GetDC(window);
  PIXELFORMATDESCRIPTOR wanted{};
  wanted.nSize = sizeof wanted;
  wanted.nVersion = 1;
  wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  wanted.cColorBits = 32;
  wanted.cDepthBits = 16;
  const int chosen = ChoosePixelFormat(dc, &wanted);
  const int count = DescribePixelFormat(dc, 1, sizeof wanted, nullptr);
  for (int format = 1; format <= count; ++format) {
    PIXELFORMATDESCRIPTOR descriptor{};
    DescribePixelFormat(dc, format, sizeof descriptor, &descriptor);
    const DWORD needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    if (format != chosen && (descriptor.dwFlags & needed) == needed && SetPixelFormat(dc, format, &descriptor)) break;
  }
  ReleaseDC(window, dc);
  ASSERT_NE(GetPixelFormat(GetDC(window)), chosen);
}

// The deletion a driver reset or a careless host does behind the plugin's
// back: the plugin still holds the handle. Deleting the current context also
// leaves none current, and then making none current fails too (ERROR_INVALID_HANDLE),
// so the teardown has two failing steps.
void DeleteCurrentContext() {
  HGLRC context = wglGetCurrentContext();
  ASSERT_NE(context, nullptr);
  ASSERT_TRUE(wglDeleteContext(context));
}

using WindowsMessageBoxes = WindowsPluginTest;

TEST_F(WindowsMessageBoxes, DllAboutShowsItsBoxWithoutIconForANullAndARealOwner) {
  for (HWND owner : {static_cast<HWND>(nullptr), Window()}) {
    boxes.Clear();
    host.Exports().DllAbout(owner);
    EXPECT_EQ(boxes.Boxes(), (Boxes{{"Vexto's OpenGL v0.01a", "Vexto's OpenGL Plugin v0.01a", owner, MB_OK}}));
  }
}

// A run of triangles, all red in the top-right quarter but the last, which
// is green in the bottom-left one: seeing it proves the run was not cut.
uint32_t WriteTriangleRun(BundledHost& host, int count) {
  uint32_t vertices[6][GBI_VTX_WORDS];
  const int16_t corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 0}, {-1, 0}, {0, -1}};
  for (int i = 0; i < 6; ++i) {
    const uint8_t red = i < 3 ? 255 : 0, green = i < 3 ? 0 : 255;
    gbi_encode_vtx(corners[i][0], corners[i][1], 0, red, green, 0, 255, vertices[i]);
  }
  host.WriteWords(0x3000, &vertices[0][0], 6 * GBI_VTX_WORDS);
  std::vector<GbiCommand> list = {gbi_setfillcolor(gbi_rgba5551(0, 0, 31, 1)), gbi_fillrect(0, 0, 319, 239),
                                  gbi_vtx(0, 6, 0x3000)};
  for (int i = 0; i < count - 1; ++i) list.push_back(gbi_tri1(0, 1, 2, 0));
  list.push_back(gbi_tri1(3, 4, 5, 0));
  list.push_back(gbi_enddl());
  host.WriteCommands(0x1000, list);
  return 0x1000;
}

TEST_F(WindowsMessageBoxes, TriangleLimitBoxAtEveryFullBatchAndTheRunIsDrawnWhole) {
  const CapturedMessageBox limit = {"Message", "Triangle limit hit!", Window(), MB_OK};
  struct Case {
    int triangles;
    size_t boxesShown;
  };
  for (const Case& run : {Case{31, 0}, Case{32, 1}, Case{33, 1}, Case{64, 2}}) {
    host.StartGame(Window());
    host.SetViWidth(320);
    boxes.Clear();
    host.RunTask(WriteTriangleRun(host, run.triangles));
    EXPECT_EQ(boxes.Boxes(), Boxes(run.boxesShown, limit)) << run.triangles << " triangles";
    const std::vector<uint8_t> frame = host.ReadFrame();
    EXPECT_EQ(PixelAt(frame, 400, 200), (std::vector<uint8_t>{255, 0, 0, 255})) << run.triangles << " triangles";
    EXPECT_EQ(PixelAt(frame, 240, 280), (std::vector<uint8_t>{0, 255, 0, 255})) << run.triangles << " triangles";
    host.CloseGame();
  }
}

TEST_F(WindowsMessageBoxes, WindowThatRejectsThePixelFormatGivesOneErrorAndNoContext) {
  TakeOtherPixelFormat(Window());
  host.StartGame(Window());

  EXPECT_EQ(boxes.Boxes(), (Boxes{ErrorBox(Window(), "Error while setting pixel format!")}));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
  EXPECT_EQ(window.ClientSize().cx, 640);
  EXPECT_EQ(window.ClientSize().cy, 480);

  // The plugin goes on without a context, silently.
  boxes.Clear();
  host.SetViWidth(320);
  host.WriteCommands(0x1000, {gbi_fillrect(0, 0, 319, 239), gbi_enddl()});
  host.RunTask(0x1000);
  EXPECT_EQ(host.MiInterrupt() & MI_INTR_DP, MI_INTR_DP);
  host.Present();
  host.CloseGame();
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(WindowsMessageBoxes, ContextDeletedBehindThePluginsBackIsReportedAtRomClosed) {
  host.StartGame(Window());
  DeleteCurrentContext();
  host.CloseGame();
  EXPECT_EQ(boxes.Boxes(), (Boxes{ErrorBox(Window(), "Error while uncurrentizing the OpenGL context!"),
                                  ErrorBox(Window(), "Error while deleting the OpenGL context!")}));

  boxes.Clear();
  host.CloseGame();
  EXPECT_TRUE(boxes.Boxes().empty());
}

// A second game in a new window that rejects the format, after the first
// game's context was deleted behind the plugin's back: the teardown of the
// old context reports first, then the creation on the new window.
TEST_F(WindowsMessageBoxes, TeardownAndCreationFailuresAreShownInOrder) {
  host.StartGame(Window());
  DeleteCurrentContext();
  HostWindow second;
  TakeOtherPixelFormat(second.Handle());

  host.Initiate(second.Handle());
  host.Exports().RomOpen();

  EXPECT_EQ(boxes.Boxes(), (Boxes{ErrorBox(second.Handle(), "Error while uncurrentizing the OpenGL context!"),
                                  ErrorBox(second.Handle(), "Error while deleting the OpenGL context!"),
                                  ErrorBox(second.Handle(), "Error while setting pixel format!")}));
  EXPECT_EQ(wglGetCurrentContext(), nullptr);
}
}  // namespace
