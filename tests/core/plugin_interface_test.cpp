/*
 * Drives the plugin's exports as a host would and checks what each leaves behind. The usual order
 * is InitiateGFX, RomOpen, tasks and screen updates, then RomClosed; several tests repeat or leave
 * out a step to pin down what must still work. Results are read from State, the steps and messages
 * logged by the fake window system, the recorded GL calls, the interrupt register and the count of
 * host callbacks.
 */
#include <cstring>

#include "dlist/gbi.h"
#include "tests/core/core_fixture.h"

// Adds nothing to the base and opens no game, so a test can choose the state in which its first
// export is called.
class PluginInterfaceTest : public CoreTest {};

TEST_F(PluginInterfaceTest, GetDllInfoFillsOnlyItsFieldsOverARecordOfFF) {
  // Filling the record with 0xFF makes any write outside the expected fields visible.
  uint8_t record[112];
  std::memset(record, 0xFF, sizeof record);
  GetDllInfo(reinterpret_cast<PLUGIN_INFO*>(record));
  EXPECT_EQ(record[0], 0x03);
  EXPECT_EQ(record[1], 0x01);
  EXPECT_EQ(record[2], 0x02);
  EXPECT_EQ(record[3], 0x00);
  // 21 characters and the terminator fill bytes 4 to 0x19; the bytes after them up to 0x68 must
  // stay untouched.
  EXPECT_EQ(std::memcmp(record + 4, "Vexto's OpenGL v0.01a", 22), 0);
  for (int i = 0x1A; i < 0x68; ++i) EXPECT_EQ(record[i], 0xFF) << "byte " << i;
  // Two 32-bit little-endian values, 0 and then 1.
  const uint8_t booleans[8] = {0, 0, 0, 0, 1, 0, 0, 0};
  EXPECT_EQ(std::memcmp(record + 0x68, booleans, 8), 0);
}

TEST_F(PluginInterfaceTest, ModuleEntrySetsTheWindowSizeOnAttachOnlyAndAlwaysSucceeds) {
  State.WindowWidth = 1;
  State.RenderContext = {5, 6};
  // None of these reasons is the attach, so the odd values planted above must survive.
  for (uint32_t reason : {0u, 2u, 3u}) EXPECT_EQ(ModuleEntry(reason), 1);
  EXPECT_EQ(State.WindowWidth, 1);
  EXPECT_EQ(State.RenderContext.GLContext, 6u);
  EXPECT_EQ(ModuleEntry(DllProcessAttach), 1);
  EXPECT_EQ(State.WindowWidth, 640);
  EXPECT_EQ(State.WindowHeight, 480);
  EXPECT_EQ(State.RenderContext.DeviceContext, 0u);
  EXPECT_EQ(State.RenderContext.GLContext, 0u);
}

TEST_F(PluginInterfaceTest, InitiateGFXKeepsTheSixPointersAndAcceptsANullRecord) {
  GFX_INFO info = HostRecord();
  EXPECT_EQ(InitiateGFX(info), 1);
  EXPECT_EQ(State.HostInfo.hWnd, info.hWnd);
  EXPECT_EQ(State.HostInfo.RDRAM, rdram.data());
  EXPECT_EQ(State.HostInfo.DMEM, dmem.data());
  EXPECT_EQ(State.HostInfo.MI_INTR_REG, &miInterrupt);
  EXPECT_EQ(State.HostInfo.VI_WIDTH_REG, &viWidth);
  EXPECT_EQ(State.HostInfo.CheckInterrupts, info.CheckInterrupts);
  // An empty record is stored like any other and replaces the earlier pointers with null.
  EXPECT_EQ(InitiateGFX(GFX_INFO{}), 1);
  EXPECT_EQ(State.HostInfo.RDRAM, nullptr);
}

TEST_F(PluginInterfaceTest, RomOpenBuildsTheTableThenCreatesTheContext) {
  InitiateGFX(HostRecord());
  // Spoils one slot and clears the flags, so the checks below prove that RomOpen itself sets them.
  State.CommandTable[G_TRI1] = nullptr;
  State.DirtyFlags = 0;
  RomOpen();
  EXPECT_NE(State.CommandTable[G_TRI1], nullptr);
  EXPECT_EQ(State.DirtyFlags, 0xFFFFFFFFu);
  EXPECT_EQ(FakeWindow().steps.front(), "ResizeClientArea");
  EXPECT_EQ(FakeWindow().resizedWidth, 640);
  EXPECT_EQ(FakeWindow().resizedHeight, 480);
  EXPECT_EQ(State.RenderContext.DeviceContext, FakeDeviceContext);
  EXPECT_EQ(State.RenderContext.GLContext, FakeGLContext);
}

TEST_F(PluginInterfaceTest, ATaskClearsDepthRunsTheListRaisesTheInterruptAndCallsBack) {
  OpenGame();
  miInterrupt = 0x01;
  Run({gbi_enddl()});
  EXPECT_EQ(Calls(), DepthClear());
  EXPECT_EQ(miInterrupt, 0x21u);
  // The callback saw 0x01 | 0x20, so the interrupt bit is raised before the host is called.
  EXPECT_EQ(interruptAtCheck, 0x21u);
  EXPECT_EQ(checkInterruptsCalls, 1);

  // With the bit already set, the register keeps its value and the host is still called.
  miInterrupt = 0x20;
  Run({gbi_enddl()});
  EXPECT_EQ(miInterrupt, 0x20u);
  EXPECT_EQ(checkInterruptsCalls, 2);
}

TEST_F(PluginInterfaceTest, WithoutAContextATaskStillRunsToItsEndButClearsNothing) {
  OpenGame();
  RomClosed();
  ClearRecordedGLCalls();
  Run({gbi_segment(3, 0x4000), gbi_enddl()});
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(State.SegmentTable[3], 0x4000u);
  EXPECT_EQ(miInterrupt, MI_INTR_DP);
  EXPECT_EQ(checkInterruptsCalls, 1);
}

TEST_F(PluginInterfaceTest, TheStartAddressIsUsedUnresolved) {
  OpenGame();
  // Sets segment 0 to 0x1000. If the next start address were resolved through it, the task would
  // read 0x3000 instead of 0x2000.
  Run({gbi_segment(0, 0x1000), gbi_enddl()}, 0x100000);
  WriteList(0x2000, {gbi_segment(5, 0x5555), gbi_enddl()});
  RunTask(0x2000);
  EXPECT_EQ(State.SegmentTable[5], 0x5555u) << "read at 0x2000, not at segment 0 + 0x2000";
}

TEST_F(PluginInterfaceTest, EachTaskStartsAtLevelZeroWhateverTheLastOneLeft) {
  OpenGame();
  // Leftovers of a task that ended deep in its calls; a new task must reset both the level and the
  // done flag before it fetches.
  State.DListDepth = 5;
  State.DListDone = 1;
  Run({gbi_enddl()}, 0x3000);
  EXPECT_EQ(State.DListDepth, 0);
  EXPECT_EQ(State.DListStack[0], 0x3000u);
}

TEST_F(PluginInterfaceTest, UpdateScreenSwapsOnlyWithALiveContext) {
  UpdateScreen();
  OpenGame();
  UpdateScreen();
  RomClosed();
  // Drops the steps of the earlier swap and the release, so the empty list below speaks for the
  // last UpdateScreen alone.
  ResetFakeWindow();
  UpdateScreen();
  EXPECT_TRUE(FakeWindow().steps.empty());
}

TEST_F(PluginInterfaceTest, UpdateScreenSwapsTheLiveContextsBuffers) {
  OpenGame();
  UpdateScreen();
  EXPECT_EQ(FakeWindow().steps, std::vector<std::string>{"SwapBuffers"});
}

TEST_F(PluginInterfaceTest, RomClosedTwiceReleasesOnceAndShowsNothing) {
  OpenGame();
  RomClosed();
  RomClosed();
  // The context is unbound before it is deleted, and the device context goes last. The second
  // RomClosed finds no context and adds no step.
  EXPECT_EQ(FakeWindow().steps, (std::vector<std::string>{"MakeCurrent(0,0)", "DeleteGLContext", "ReleaseDeviceContext"}));
  EXPECT_TRUE(FakeWindow().messages.empty());
}

TEST_F(PluginInterfaceTest, RomOpenTwiceLeavesOneContextAndTheSameTable) {
  OpenGame();
  CommandHandler first[256];
  std::memcpy(first, State.CommandTable, sizeof first);
  State.DirtyFlags = 0;
  State.SegmentTable[2] = 0x200;
  RomOpen();
  EXPECT_EQ(std::memcmp(first, State.CommandTable, sizeof first), 0);
  EXPECT_EQ(State.DirtyFlags, 0xFFFFFFFFu);
  EXPECT_EQ(State.SegmentTable[2], 0x200u);
  // OpenGame reset the fake window after the first creation, so the count starts at zero here: one
  // deletion and one creation cancel out.
  EXPECT_EQ(FakeWindow().liveContexts, 0) << "the first context is deleted, the second created";
  // The window is resized first, then the old context is torn down completely before the new one
  // is made.
  EXPECT_EQ(FakeWindow().steps, (std::vector<std::string>{"ResizeClientArea", "MakeCurrent(0,0)", "DeleteGLContext",
                                                          "ReleaseDeviceContext", "GetDeviceContext",
                                                          "ChooseSurfaceFormat", "SetSurfaceFormat", "CreateGLContext",
                                                          "MakeCurrent"}));
  EXPECT_TRUE(FakeWindow().messages.empty());
}

TEST_F(PluginInterfaceTest, TheExportsWithoutEffectChangeNothing) {
  OpenGame();
  const PluginState before = State;
  char directory[] = "/tmp";
  CaptureScreen(directory);
  ChangeWindow();
  CloseDLL();
  DllConfig(nullptr);
  DllTest(nullptr);
  DrawScreen();
  MoveScreen(10, 20);
  ProcessRDPList();
  ShowCFB();
  ViStatusChanged();
  // Compares the whole state byte for byte, so a write to any field by one of these exports would
  // show.
  EXPECT_EQ(std::memcmp(&before, &State, sizeof State), 0);
  EXPECT_TRUE(Calls().empty());
  EXPECT_TRUE(FakeWindow().steps.empty());
  EXPECT_EQ(miInterrupt, 0u);
}

TEST_F(PluginInterfaceTest, DllAboutShowsItsBoxOwnedByTheGivenWindow) {
  DllAbout(nullptr);
  DllAbout(reinterpret_cast<WindowHandle>(0x77));
  const std::vector<ShownMessage> expected = {
      {"Vexto's OpenGL Plugin v0.01a", "Vexto's OpenGL v0.01a", 0x00, nullptr},
      {"Vexto's OpenGL Plugin v0.01a", "Vexto's OpenGL v0.01a", 0x00, reinterpret_cast<void*>(0x77)}};
  EXPECT_EQ(FakeWindow().messages, expected);
}

// Calls out of order: a host that skips InitiateGFX or RomOpen must not be
// taken down.
TEST_F(PluginInterfaceTest, ATaskBeforeInitiateGFXReturnsAtOnce) {
  // No host record has been given, so there is neither memory nor a width register to read; both
  // exports must return without touching them.
  ProcessDList();
  ViWidthChanged();
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(State.ScreenScale, 0.0f);
}

TEST_F(PluginInterfaceTest, ATaskBeforeTheFirstRomOpenRunsWithTheTableBuiltAtLoad) {
  InitiateGFX(HostRecord());
  // RomOpen has not run, yet the segment command takes effect, so its handler is already in the
  // table.
  Run({gbi_segment(4, 0x44), gbi_enddl()});
  EXPECT_EQ(State.SegmentTable[4], 0x44u);
  EXPECT_EQ(miInterrupt, MI_INTR_DP);
  EXPECT_TRUE(Calls().empty()) << "no context, so no depth clear";
}

TEST_F(PluginInterfaceTest, ATaskWithANullRdramEndsAtOnceAndStillRaisesTheInterrupt) {
  GFX_INFO info = HostRecord();
  info.RDRAM = nullptr;
  InitiateGFX(info);
  ProcessDList();
  // There is no list to read, but the host still gets its interrupt and callback, as after any
  // finished task.
  EXPECT_EQ(miInterrupt, MI_INTR_DP);
  EXPECT_EQ(checkInterruptsCalls, 1);
}
