// A task that never ends by itself is ended after a fixed number of commands,
// and long triangle runs go on batch after batch in the order of nested runs.
#include "dlist/plugin_state.h"
#include "test_support/fetch_count.h"
#include "tests/core/core_fixture.h"

namespace {
// What the host could see at each fetch: the GL calls and message boxes so
// far, and where the command lies.
struct FetchSnapshot {
  uint32_t depth;
  uint32_t address;
  size_t glCalls;
  size_t boxes;
};

void PLUGIN_CALL Snapshot(void* context, uint32_t depth, uint32_t address, uint32_t, uint32_t) {
  static_cast<std::vector<FetchSnapshot>*>(context)->push_back(
      {depth, address, RecordedGLCalls().size(), FakeWindow().messages.size()});
}

}  // namespace

class BoundedWorkTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    OpenGameAtWidth(320);
    fetchCount = 0;
    SetCommandTrace(CountFetch, nullptr);
  }
};

struct EndlessCase {
  const char* name;
  std::vector<GbiCommand> list;  // written at 0x1000
  std::vector<GbiCommand> nested;  // written at 0x2000
  uint64_t fetches;
  uint32_t depth;
};

void PrintTo(const EndlessCase& endless, std::ostream* out) { *out << endless.name; }

class EndlessListTest : public BoundedWorkTest, public ::testing::WithParamInterface<EndlessCase> {};

TEST_P(EndlessListTest, EndsAfterTheBudgetAndTheNextTaskRunsInFull) {
  const EndlessCase& endless = GetParam();
  WriteList(0x2000, endless.nested);
  Run(endless.list);
  EXPECT_EQ(fetchCount, endless.fetches);
  EXPECT_EQ(State.DListDone, 1u);
  EXPECT_EQ(State.DListDepth, endless.depth);
  EXPECT_EQ(miInterrupt, MI_INTR_DP);
  EXPECT_EQ(checkInterruptsCalls, 1);
  EXPECT_EQ(Calls(), DepthClear()) << "nothing after the endless part ran";

  fetchCount = 0;
  ClearRecordedGLCalls();
  Run({gbi_setscissor(0, 0, 10, 10), gbi_enddl()}, 0x3000);
  EXPECT_EQ(fetchCount, 2u);
  EXPECT_EQ(Calls().back(), (GLCall{"glScissor", {0, 460, 20, 20}}));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, EndlessListTest,
    ::testing::Values(
        EndlessCase{"BranchToItself", {gbi_dl_branch(0x1000)}, {}, CommandsPerTaskLimit, 0},
        EndlessCase{"CallThatNeverReturns",
                    {gbi_dl_call(0x2000), gbi_setscissor(0, 0, 10, 10), gbi_enddl()},
                    {gbi_other(0x00, 0, 0), gbi_setfillcolor(1), gbi_dl_branch(0x2000)},
                    CommandsPerTaskLimit,
                    1},
        EndlessCase{"BranchIntoItsOwnCaller",
                    {gbi_setfillcolor(1), gbi_dl_call(0x2000), gbi_setscissor(0, 0, 10, 10), gbi_enddl()},
                    {gbi_dl_branch(0x1000)},
                    // Two commands on level 0; on each of levels 1 to 7 the
                    // branch back, the fill colour and the call, the last of
                    // which overflows.
                    2 + 7 * 3,
                    7},
        EndlessCase{"CallToItself", {gbi_dl_call(0x1000)}, {}, 8, 7}),
    [](const ::testing::TestParamInfo<EndlessCase>& info) { return std::string(info.param.name); });

// A task of exactly the budget, filling all of RDRAM, runs to its own end.
TEST_F(BoundedWorkTest, ATaskOfExactlyTheBudgetRunsToItsEnd) {
  const uint32_t noOps = CommandsPerTaskLimit - 2;
  WriteList(8 * noOps, {gbi_setscissor(0, 0, 10, 10), gbi_enddl()});
  RunTask(0);
  EXPECT_EQ(fetchCount, CommandsPerTaskLimit);
  EXPECT_EQ(State.DListStack[0], 8 * (noOps + 1)) << "ended by its own G_ENDDL";
  EXPECT_EQ(Calls().back().name, "glScissor");
}

class TriangleRunOrderTest : public BoundedWorkTest, public ::testing::WithParamInterface<uint32_t> {};

// A run of n triangles: a box after every 32nd, each batch drawn when the
// command after its last triangle has been fetched, then that command run.
TEST_P(TriangleRunOrderTest, BatchesBoxesAndTheCommandAfterComeInOrder) {
  const uint32_t n = GetParam();
  std::vector<GbiCommand> list(n, gbi_tri1(0, 1, 2, 0));
  list.push_back(gbi_setscissor(0, 0, 10, 10));
  list.push_back(gbi_enddl());
  std::vector<FetchSnapshot> snapshots;
  SetCommandTrace(Snapshot, &snapshots);
  Run(list);

  const size_t batchCalls = 2 + 32 * 3 * 2;
  ASSERT_EQ(snapshots.size(), n + 2);
  for (uint32_t i = 0; i <= n; ++i) {
    SCOPED_TRACE(i);
    const uint32_t drawn = i ? (i - 1) / 32 : 0;
    EXPECT_EQ(snapshots[i].address, 0x1000 + 8 * i);
    EXPECT_EQ(snapshots[i].boxes, i / 32);
    EXPECT_EQ(snapshots[i].glCalls, DepthClear().size() + drawn * batchCalls);
  }

  std::vector<std::string> expected{"glDisable", "glClear", "glEnable"};
  for (uint32_t first = 0; first < n; first += 32) {
    expected.push_back("glBegin");
    for (uint32_t t = first; t < n && t < first + 32; ++t)
      for (int v = 0; v < 3; ++v) expected.insert(expected.end(), {"glColor3f", "glVertex3f"});
    expected.push_back("glEnd");
  }
  expected.push_back("glScissor");
  EXPECT_EQ(CallNames(), expected);
  const ShownMessage box{"Triangle limit hit!", "Message", 0, reinterpret_cast<void*>(0x1234)};
  EXPECT_EQ(FakeWindow().messages, std::vector<ShownMessage>(n / 32, box));
  EXPECT_EQ(State.DListStack[0], 0x1000 + 8 * (n + 1));
}

INSTANTIATE_TEST_SUITE_P(Runs, TriangleRunOrderTest, ::testing::Values(1u, 31u, 32u, 33u, 63u, 64u, 65u, 100u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                           return "run_of_" + std::to_string(info.param);
                         });
