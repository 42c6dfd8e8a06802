/*
 * Runs small hand-written display lists as tasks and checks how commands are fetched, how calls
 * and branches move between lists, and how segment and light state changes. A list is written into
 * emulated memory and run, while a trace callback logs each command in the order it is fetched.
 * The tests then compare that log, the recorded GL calls and the plugin's State with what the list
 * should have done. The log and State both carry over from one run to the next within a test, so a
 * test that runs several lists clears the log or looks only at its last entry.
 */
#include <cstring>

#include "dlist/display_list.h"
#include "dlist/gbi.h"
#include "tests/core/core_fixture.h"

class DisplayListTest : public CoreTest {
 protected:
  struct Fetched {
    uint32_t depth, address, w0, w1;
  };
  // Static because the trace callback is a plain function with no fixture object to reach. It
  // therefore outlives each test, and SetUp has to empty it.
  static inline std::vector<Fetched> fetched;

  static void PLUGIN_CALL Trace(void*, uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1) {
    fetched.push_back({depth, address, w0, w1});
  }

  void SetUp() override {
    CoreTest::SetUp();
    OpenGame();
    fetched.clear();
    SetCommandTrace(Trace, nullptr);
  }
  void TearDown() override { SetCommandTrace(nullptr, nullptr); }

  static std::vector<uint32_t> FetchedAddresses() {
    std::vector<uint32_t> addresses;
    for (const Fetched& command : fetched) addresses.push_back(command.address);
    return addresses;
  }
};

// The commands the description of the command set says the plugin acts on,
// which the fuzzer's mutator draws from, are those with handlers.
TEST_F(DisplayListTest, TheTableHasAHandlerForEachCommandTheDescriptionSaysItActsOn) {
  // Checked in both directions over every value of the opcode byte: a handler missing from the
  // table fails, and so does one the description does not list.
  for (uint32_t slot = 0; slot < 256; ++slot) {
    EXPECT_EQ(State.CommandTable[slot] != NoOpCommand, gbi_handled(slot) == GBI_HANDLED) << "slot " << slot;
  }
}

TEST_F(DisplayListTest, ASingleEndDLEndsTheTaskWhereItStands) {
  Run({gbi_enddl()}, 0x2000);
  EXPECT_EQ(fetched.size(), 1u);
  EXPECT_EQ(State.DListDone, 1u);
  EXPECT_EQ(State.DListDepth, 0);
  // G_ENDDL does not advance the list's address, so level 0 still points at the command itself.
  EXPECT_EQ(State.DListStack[0], 0x2000u);
}

TEST_F(DisplayListTest, CommandsWithoutHandlersOnlyAdvance) {
  const uint32_t bytes[] = {0x00, 0xBE, 0xC0, 0xE4, 0xFD, G_SETOTHERMODE_L, G_SETOTHERMODE_H, G_TEXTURE,
                            G_RDPPIPESYNC, G_RDPFULLSYNC, G_SETCOMBINE, G_SETZIMG, G_SETCIMG};
  std::vector<GbiCommand> list;
  for (uint32_t byte : bytes) list.push_back(gbi_other(byte, 0xABCDEF, 0x06000010));
  list.push_back(gbi_enddl());
  const PluginState before = State;
  Run(list, 0x2000);
  EXPECT_EQ(fetched.size(), std::size(bytes) + 1);
  // Eight bytes for each of the 13 commands leaves level 0 at 0x2068, on the G_ENDDL.
  EXPECT_EQ(State.DListStack[0], 0x2000u + 8 * std::size(bytes));
  EXPECT_EQ(Calls(), DepthClear()) << "only the depth clear";
  EXPECT_EQ(std::memcmp(before.SegmentTable, State.SegmentTable, sizeof State.SegmentTable), 0);
  EXPECT_EQ(State.GeometryMode, before.GeometryMode);
  EXPECT_EQ(State.FillColor, before.FillColor);
}

TEST_F(DisplayListTest, ACallRunsTheNestedListThenTheCommandAfterIt) {
  WriteList(0x3000, {gbi_segment(9, 0x99), gbi_enddl()});
  Run({gbi_dl_call(0x3000), gbi_segment(8, 0x88), gbi_enddl()}, 0x2000);
  // Level 0 resumes at 0x2008, the command after the call, once the G_ENDDL at 0x3008 returns.
  EXPECT_EQ(FetchedAddresses(), (std::vector<uint32_t>{0x2000, 0x3000, 0x3008, 0x2008, 0x2010}));
  EXPECT_EQ(fetched[1].depth, 1u);
  EXPECT_EQ(fetched[3].depth, 0u);
  EXPECT_EQ(State.SegmentTable[9], 0x99u);
  EXPECT_EQ(State.SegmentTable[8], 0x88u);
}

TEST_F(DisplayListTest, ABranchGivesUpTheRestOfTheList) {
  WriteList(0x3000, {gbi_enddl()});
  Run({gbi_dl_branch(0x3000), gbi_segment(8, 0x88), gbi_enddl()}, 0x2000);
  EXPECT_EQ(FetchedAddresses(), (std::vector<uint32_t>{0x2000, 0x3000}));
  EXPECT_EQ(State.DListDepth, 0);
  EXPECT_EQ(State.DListStack[0], 0x3000u);
  EXPECT_EQ(State.SegmentTable[8], 0u);
}

TEST_F(DisplayListTest, AnyNonZeroPushByteBranchesAndTheLowBitsDoNotMatter) {
  struct Case {
    uint32_t w0;
    bool branches;
  };
  // The push byte is bits 16 to 23 of w0. 0x0600FFFF has every lower bit set but a zero push byte,
  // so it is a call.
  const Case cases[] = {{0x06010000, true}, {0x06800000, true}, {0x06FF0000, true}, {0x0600FFFF, false}};
  for (const Case& c : cases) {
    fetched.clear();
    WriteList(0x3000, {gbi_enddl()});
    Run({gbi_command(c.w0, 0x3000), gbi_enddl()}, 0x2000);
    // A branch fetches 0x2000 and 0x3000; a call also comes back for the G_ENDDL at 0x2008.
    const size_t expected = c.branches ? 2 : 3;
    EXPECT_EQ(fetched.size(), expected) << std::hex << c.w0;
  }
}

TEST_F(DisplayListTest, SevenNestedCallsRunAndACallAtLevelSevenEndsTheTask) {
  // Each list at 0x3000 + 0x100 * level calls the next one, then sets a segment.
  for (uint32_t level = 0; level < 8; ++level) {
    WriteList(0x3000 + 0x100 * level, {gbi_dl_call(0x3000 + 0x100 * (level + 1)), gbi_segment(level, 0x10 + level),
                                       gbi_enddl()});
  }
  RunTask(0x3000);
  // One G_DL for each of levels 0 to 7. The last one's target, 0x3800, is never fetched, and no
  // list gets as far as its segment command.
  EXPECT_EQ(fetched.size(), 8u);
  EXPECT_EQ(fetched.back().depth, 7u);
  EXPECT_EQ(State.DListDone, 1u);
  EXPECT_EQ(State.DListDepth, 7);
  EXPECT_EQ(State.DListStack[7], 0x3700u) << "still on the G_DL";
  for (uint32_t segment = 0; segment < 8; ++segment) EXPECT_EQ(State.SegmentTable[segment], 0u);
  EXPECT_EQ(miInterrupt, MI_INTR_DP);
}

TEST_F(DisplayListTest, ABranchAtLevelSevenWorksLikeAnyBranch) {
  for (uint32_t level = 0; level < 7; ++level) {
    WriteList(0x3000 + 0x100 * level, {gbi_dl_call(0x3000 + 0x100 * (level + 1)), gbi_enddl()});
  }
  // Needs no G_ENDDL of its own: the branch replaces level 7's address, and the list at 0x4000
  // ends that level.
  WriteList(0x3700, {gbi_dl_branch(0x4000)});
  WriteList(0x4000, {gbi_segment(1, 0x11), gbi_enddl()});
  RunTask(0x3000);
  EXPECT_EQ(State.SegmentTable[1], 0x11u);
  EXPECT_EQ(State.DListDepth, 0);
  EXPECT_EQ(fetched.back().address, 0x3008u) << "the returns unwind to level 0's G_ENDDL";
}

TEST_F(DisplayListTest, MoveWordSetsSegmentsFromTheLow24BitsAndBits10To13) {
  // The segment number is the offset divided by 4, modulo 16: 0x44 / 4 = 17, which wraps to 1.
  Run({gbi_moveword(G_MW_SEGMENT, 4, 0xAB123456), gbi_moveword(G_MW_SEGMENT, 0x44, 0x2000), gbi_enddl()});
  EXPECT_EQ(State.SegmentTable[1], 0x2000u) << "0x44 selects segment 1 too, and comes last";
  Run({gbi_moveword(G_MW_SEGMENT, 4, 0xAB123456), gbi_enddl()});
  EXPECT_EQ(State.SegmentTable[1], 0x123456u);
  EXPECT_EQ(ResolveSegmented(0x01000010), 0x123466u);
}

TEST_F(DisplayListTest, MoveWordSetsTheLightCountAndMarksTheLightsDirty) {
  State.DirtyFlags = 0x80;
  Run({gbi_moveword(G_MW_NUMLIGHT, 0, 3 << 5), gbi_enddl()}, 0x2000);
  EXPECT_EQ(State.LightCount, 2);
  // The light flag is added to the 0x80 already there, so other dirty bits survive.
  EXPECT_EQ(State.DirtyFlags, 0x81u);
  EXPECT_EQ(fetched.back().address, 0x2008u);
  Run({gbi_moveword(G_MW_NUMLIGHT, 0, 0), gbi_enddl()});
  // The count is the operand shifted right by 5, less one, kept in a byte: 3 gives 2, and 0 wraps
  // round to 255.
  EXPECT_EQ(State.LightCount, 255);
  Run({gbi_moveword(G_MW_NUMLIGHT, 0, 31 << 5), gbi_enddl()});
  EXPECT_EQ(State.LightCount, 30);
}

TEST_F(DisplayListTest, MoveWordWithAnyOtherIndexOnlyAdvances) {
  for (uint32_t index : {0x00u, 0x04u, 0x0Eu, 0x82u}) {
    const PluginState before = State;
    Run({gbi_moveword(index, 4, 0xFFFFFFFF), gbi_enddl()}, 0x2000);
    EXPECT_EQ(std::memcmp(before.SegmentTable, State.SegmentTable, sizeof State.SegmentTable), 0);
    EXPECT_EQ(State.LightCount, before.LightCount);
    EXPECT_EQ(State.DirtyFlags, before.DirtyFlags);
  }
}

TEST_F(DisplayListTest, ResolveSegmentedIgnoresTheTopNibbleAndDoesNotMaskTheSum) {
  State.SegmentTable[6] = 0x600;
  EXPECT_EQ(ResolveSegmented(0xF6000010), 0x610u);
  State.SegmentTable[2] = 0x00FFFFF0;
  // 0x00FFFFF0 + 0x20 carries into bit 24, and the carry is kept.
  EXPECT_EQ(ResolveSegmented(0x02000020), 0x01000010u);
  EXPECT_EQ(ResolveSegmented(0x0A123456), 0x123456u) << "an unset segment resolves to the offset";
}

TEST_F(DisplayListTest, SegmentBasesSurviveTasksAndRomOpen) {
  Run({gbi_segment(7, 0x7000), gbi_enddl()});
  Run({gbi_enddl()});
  RomOpen();
  EXPECT_EQ(State.SegmentTable[7], 0x7000u);
}

TEST_F(DisplayListTest, AG_DLCallIntoASegmentResolvesTheTarget) {
  WriteList(0x5010, {gbi_segment(9, 0x99), gbi_enddl()});
  // The segment is set by the same list, so the call's target must be resolved when the call runs:
  // 0x5000 + 0x10.
  Run({gbi_segment(3, 0x5000), gbi_dl_call(gbi_segmented(3, 0x10)), gbi_enddl()}, 0x2000);
  EXPECT_EQ(State.SegmentTable[9], 0x99u);
  EXPECT_EQ(fetched[2].address, 0x5010u);
}
