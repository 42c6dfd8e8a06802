// The built plugin through its exports, loaded by the bundled host, drawing
// with real Mesa.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "host/bundled_host.h"
#include "test_support/pixels.h"

namespace {
// One traced command: its call depth, 0 for the task's own list, and the RDRAM address it was read
// from.
struct Fetched {
  uint32_t depth, address;
};
// Trace appends here in the order the plugin reports commands. The plugin calls back without a
// fixture pointer, so the record is a global that SetUp and Draw have to empty.
std::vector<Fetched> fetched;

void PLUGIN_CALL Trace(void*, uint32_t depth, uint32_t address, uint32_t, uint32_t) {
  fetched.push_back({depth, address});
}

// One host and one plugin for the whole binary: the plugin's state is the
// library's, as in an emulator that keeps it loaded between games.
BundledHost& Host() {
  // Made at first use and never deleted, so segment bases, geometry mode and frame contents pass
  // from one test to the next. A test must set whatever state it depends on.
  static BundledHost* host = [] {
    auto* created = new BundledHost;
    if (!created->Load(VEXTO_PLUGIN_PATH)) ADD_FAILURE() << created->Error();
    created->StartGame();
    created->SetViWidth(320);
    return created;
  }();
  return *host;
}

// Channels run from 0 to 31 and the alpha bit is set; a channel of 31 reads back from the frame as
// 255.
uint16_t Color5551(int r, int g, int b) { return gbi_rgba5551(r, g, b, 1); }

// The pixel at window x, y counted from the top, as r, g, b.
std::array<int, 3> PixelAt(const std::vector<uint8_t>& frame, int x, int y) {
  const std::vector<uint8_t> p =
      FramePixel(frame, FrameWidth, FrameHeightPixels, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
  return {p[0], p[1], p[2]};
}

class MesaExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Host().Exports().RomOpen, nullptr);
    fetched.clear();
    // The symbol is looked up by name and cast, so this signature, calling convention included,
    // must match the plugin's.
    auto setTrace = reinterpret_cast<void(PLUGIN_CALL*)(CommandTrace, void*)>(Host().Symbol("SetCommandTrace"));
    ASSERT_NE(setTrace, nullptr);
    setTrace(Trace, nullptr);
  }
  void TearDown() override {
    // The plugin outlives the fixture, so the callback has to be taken out here or later tasks
    // would go on calling it.
    reinterpret_cast<void(PLUGIN_CALL*)(CommandTrace, void*)>(Host().Symbol("SetCommandTrace"))(nullptr, nullptr);
  }
  // Clears the frame to black with a fill rectangle, with segment 0 at 0,
  // then runs the list.
  std::vector<uint8_t> Draw(const std::vector<GbiCommand>& list, uint32_t address = 0x1000) {
    // Segment 0 and the scissor box are reset because an earlier test may have left them changed:
    // with a base of 0x1000, a later call to 0x3000 would go to 0x4000. The list takes 5 x 8 bytes
    // from 0x800, which the caller's list must not need.
    Host().WriteCommands(0x800, {gbi_segment(0, 0), gbi_setscissor(0, 0, 320, 240), gbi_setfillcolor(0),
                                 gbi_fillrect(0, 0, 319, 239),
                                 gbi_enddl()});
    Host().RunTask(0x800);
    Host().WriteCommands(address, list);
    // Drops the clearing task's commands, so fetched.front() is the first command of the caller's
    // list.
    fetched.clear();
    Host().RunTask(address);
    std::vector<uint8_t> frame = Host().ReadFrame();
    Host().Present();
    return frame;
  }
};
}  // namespace

TEST_F(MesaExports, GetDllInfoFillsThePluginInfoRecord) {
  uint8_t record[112];
  // The 0xFF filling shows which bytes the plugin leaves alone.
  std::memset(record, 0xFF, sizeof record);
  Host().Exports().GetDllInfo(reinterpret_cast<PLUGIN_INFO*>(record));
  const uint8_t head[4] = {0x03, 0x01, 0x02, 0x00};
  EXPECT_EQ(std::memcmp(record, head, 4), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(record + 4), "Vexto's OpenGL v0.01a");
  // The name is 21 characters from offset 4, so its terminator is at 0x19 and the untouched bytes
  // start at 0x1A.
  for (int i = 0x1A; i < 0x68; ++i) EXPECT_EQ(record[i], 0xFF) << i;
  const uint8_t booleans[8] = {0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(record + 0x68, booleans, 8), 0);
}

TEST_F(MesaExports, EveryExportOfTheInterfaceIsThere) {
  for (const char* name : {"GetDllInfo", "DllAbout", "InitiateGFX", "RomOpen", "RomClosed", "ProcessDList",
                           "UpdateScreen", "ViWidthChanged", "CaptureScreen", "ChangeWindow", "CloseDLL", "DllConfig",
                           "DllTest", "DrawScreen", "MoveScreen", "ProcessRDPList", "ShowCFB", "ViStatusChanged"}) {
    EXPECT_NE(Host().Symbol(name), nullptr) << name;
  }
}

TEST_F(MesaExports, TheInterruptBitIsSetAndTheHostCalledBackOnce) {
  const int before = BundledHost::CheckInterruptsCalls();
  // An unrelated bit is set beforehand: 0x01 must become 0x21, which shows that 0x20 is added and
  // not stored over the register.
  Host().MiInterrupt() = 0x01;
  Host().WriteCommands(0x1000, {gbi_enddl()});
  Host().RunTask(0x1000);
  EXPECT_EQ(BundledHost::MiInterruptAtLastCheck(), 0x21u);
  // With the bit already set the register stays 0x20, yet the host is still called, once for each
  // of the two tasks.
  Host().MiInterrupt() = 0x20;
  Host().RunTask(0x1000);
  EXPECT_EQ(Host().MiInterrupt(), 0x20u);
  EXPECT_EQ(BundledHost::CheckInterruptsCalls(), before + 2);
  // The register belongs to the shared host, so it is put back to 0 for the next test.
  Host().MiInterrupt() = 0;
}

TEST_F(MesaExports, TheTaskStartsAtDataPtrUnresolved) {
  // This list leaves segment 0 at 0x1000. If the next task's start were resolved through it,
  // 0x2000 would be read as 0x3000.
  const std::vector<uint8_t> frame = Draw(
      {gbi_segment(0, 0x1000), gbi_setfillcolor(Color5551(31, 0, 0)), gbi_fillrect(0, 0, 9, 9), gbi_enddl()},
      0x100000);
  EXPECT_EQ(fetched.front().address, 0x100000u);
  EXPECT_EQ(PixelAt(frame, 5, 5), (std::array<int, 3>{255, 0, 0}));
  Host().WriteCommands(0x2000, {gbi_enddl()});
  fetched.clear();
  Host().RunTask(0x2000);
  EXPECT_EQ(fetched.front().address, 0x2000u) << "not segment 0's base + 0x2000";
}

TEST_F(MesaExports, NestedCallsReachLevelSevenAndACallThereEndsTheTask) {
  // List n draws a 10 x 10 square at x = 10 n, calls list n + 1, then draws at y = 20.
  for (uint32_t level = 0; level < 8; ++level) {
    const uint32_t x = 10 * level;
    Host().WriteCommands(0x3000 + 0x100 * level,
                         {gbi_setfillcolor(Color5551(31, 31, 31)), gbi_fillrect(x, 0, x + 4, 4),
                          gbi_dl_call(0x3000 + 0x100 * (level + 1)), gbi_fillrect(x, 20, x + 4, 24), gbi_enddl()});
  }
  // This list runs at depth 0, so list n runs at depth n + 1. List 6 is at depth 7, and its call
  // to list 7 ends the whole task, skipping the second square of every list.
  const std::vector<uint8_t> frame = Draw({gbi_dl_call(0x3000), gbi_enddl()});
  for (uint32_t level = 0; level < 7; ++level) {
    // A VI width of 320 doubles coordinates in the window: list 3 draws from x = 30, so its probe
    // is at 62. Row 42 below is emulated row 21, inside the second squares at 20 to 24.
    EXPECT_EQ(PixelAt(frame, 20 * level + 2, 2)[0], 255) << "drawn before the call at level " << level + 1;
    EXPECT_EQ(PixelAt(frame, 20 * level + 2, 42)[0], 0) << "the task ended before returning to " << level + 1;
  }
  // List 7 is written to memory but never fetched; a command from it would have depth 8.
  EXPECT_EQ(fetched.back().depth, 7u);
}

TEST_F(MesaExports, ACallReturnsButABranchDoesNot) {
  Host().WriteCommands(0x3000, {gbi_setfillcolor(Color5551(0, 31, 0)), gbi_fillrect(0, 0, 9, 9), gbi_enddl()});
  const std::vector<GbiCommand> after = {gbi_setfillcolor(Color5551(0, 0, 31)), gbi_fillrect(20, 0, 29, 9),
                                         gbi_enddl()};
  std::vector<GbiCommand> call = {gbi_dl_call(0x3000)};
  call.insert(call.end(), after.begin(), after.end());
  std::vector<uint8_t> frame = Draw(call);
  EXPECT_EQ(PixelAt(frame, 5, 5), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(PixelAt(frame, 45, 5), (std::array<int, 3>{0, 0, 255}));

  std::vector<GbiCommand> branch = {gbi_dl_branch(0x3000)};
  branch.insert(branch.end(), after.begin(), after.end());
  // Draw blackens the frame first, so the blue square of the call above cannot show here. The
  // branched list's end command ends the task, and the blue fill is not reached.
  frame = Draw(branch);
  EXPECT_EQ(PixelAt(frame, 5, 5), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(PixelAt(frame, 45, 5), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(MesaExports, SegmentBasesSurviveTasksAndANewGame) {
  Host().WriteCommands(0x7010, {gbi_setfillcolor(Color5551(31, 0, 31)), gbi_fillrect(0, 0, 9, 9), gbi_enddl()});
  Draw({gbi_segment(5, 0x7000), gbi_enddl()});
  Host().CloseGame();
  Host().Exports().RomOpen();
  // Draw resets only segment 0, so segment 5 still has its base from before the game was closed,
  // and offset 0x10 leads to 0x7010.
  const std::vector<uint8_t> frame = Draw({gbi_dl_call(gbi_segmented(5, 0x10)), gbi_enddl()});
  EXPECT_EQ(PixelAt(frame, 5, 5), (std::array<int, 3>{255, 0, 255}));
}

TEST_F(MesaExports, TheColourBufferIsNeverCleared) {
  Draw({gbi_setfillcolor(Color5551(31, 31, 0)), gbi_fillrect(100, 100, 109, 109), gbi_enddl()});
  Host().WriteCommands(0x1000, {gbi_enddl()});
  // Run directly, since Draw would paint the frame black itself. The empty list leaves the earlier
  // square, and window pixel 205 lies within emulated 100 to 109.
  Host().RunTask(0x1000);
  const std::vector<uint8_t> frame = Host().ReadFrame();
  EXPECT_EQ(PixelAt(frame, 205, 205), (std::array<int, 3>{255, 255, 0}));
}

TEST_F(MesaExports, MessageBoxesAreOneLineOnStandardErrorWithCaptionAndText) {
  testing::internal::CaptureStderr();
  Host().Exports().DllAbout(nullptr);
  // The 32 triangles bring up the limit message once, not once per triangle. The comparison is
  // exact, so any other output on standard error fails the test.
  std::vector<GbiCommand> list(32, gbi_tri1(0, 1, 2, 0));
  list.push_back(gbi_enddl());
  Draw(list);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Vexto's OpenGL v0.01a: Vexto's OpenGL Plugin v0.01a\nMessage: Triangle limit hit!\n");
}

TEST_F(MesaExports, EachTaskClearsTheWholeDepthBufferWhateverTheLastScissorBox) {
  // Identity projection, model-view scaled by 1/100: vertex units are hundredths of clip space.
  const float scale[16] = {0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 1};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  uint32_t words[GBI_MTX_WORDS];
  gbi_encode_mtx(identity, words);
  Host().WriteWords(0x9000, words, GBI_MTX_WORDS);
  gbi_encode_mtx(scale, words);
  Host().WriteWords(0x9040, words, GBI_MTX_WORDS);
  // A triangle over the left half, near (z -50) in slots 0-2, far (z 50) in slots 3-5.
  const int16_t corners[3][2] = {{-100, -100}, {0, -100}, {-100, 100}};
  // Both triangles share their corners and differ only in z: slots 1 and 4 are both (0, -100), at
  // z -50 and 50, which the scale turns into -0.5 and 0.5.
  for (int slot = 0; slot < 6; ++slot) {
    uint32_t vertex[GBI_VTX_WORDS];
    gbi_encode_vtx(corners[slot % 3][0], corners[slot % 3][1], slot < 3 ? -50 : 50, 255, 255, 255, 255, vertex);
    Host().WriteWords(0x9100 + 16 * slot, vertex, GBI_VTX_WORDS);
  }
  const std::vector<GbiCommand> setup = {gbi_mtx(G_MTX_PROJECTION | G_MTX_LOAD, 0x9000),
                                         gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD, 0x9040), gbi_vtx(0, 6, 0x9100),
                                         gbi_cleargeometrymode(G_LIGHTING), gbi_setgeometrymode(G_ZBUFFER)};
  std::vector<GbiCommand> nearThenSmallBox = setup;
  // The small box comes last, so it is still in force when the next task starts. A depth clear
  // limited to it would leave the near triangle's depth over the left half.
  nearThenSmallBox.insert(nearThenSmallBox.end(), {gbi_tri1(0, 1, 2, 0), gbi_setscissor(300, 200, 310, 210), gbi_enddl()});
  Draw(nearThenSmallBox);

  // Draw is not used for this list: its clearing task would widen the box first, and the clear
  // before the far triangle would then cover the window in either case. The list therefore resets
  // the box and blackens the frame itself.
  std::vector<GbiCommand> far = {gbi_setscissor(0, 0, 320, 240), gbi_setfillcolor(0), gbi_fillrect(0, 0, 319, 239)};
  far.insert(far.end(), setup.begin(), setup.end());
  far.insert(far.end(), {gbi_tri1(3, 4, 5, 0), gbi_cleargeometrymode(G_ZBUFFER), gbi_enddl()});
  Host().WriteCommands(0x2000, far);
  Host().RunTask(0x2000);
  const std::vector<uint8_t> frame = Host().ReadFrame();
  Host().Present();
  // Window (40, 400) is about (-0.88, -0.67) in clip space. At that height the triangle reaches
  // from x = -1 to about -0.17, so the probe is well inside.
  EXPECT_EQ(PixelAt(frame, 40, 400), (std::array<int, 3>{255, 255, 255}))
      << "the far triangle is not hidden by the last frame's depth";
}
