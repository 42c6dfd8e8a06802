// Why a task ended and what it skipped, as GetTaskReport gives it: the same
// with and without a trace, which selects the other instance of the fetch
// loop, and the command count exactly the number of commands fetched.
#include "dlist/gbi.h"
#include "dlist/plugin_state.h"
#include "test_support/fetch_count.h"
#include "tests/core/core_fixture.h"

namespace {
constexpr uint32_t RdramEnd = GBI_LARGEST_RDRAM;

TaskReport LastReport() {
  TaskReport report{};
  GetTaskReport(&report);
  return report;
}

struct EndingCase {
  const char* name;
  uint32_t start;
  std::vector<GbiCommand> list;    // written at start
  std::vector<GbiCommand> nested;  // written at 0x2000
  uint32_t ending;
  uint32_t commands;
  uint32_t endAddress;
  uint32_t jumpAddress;
};

// A triangle, no-ops, and a branch back to the triangle at 0x1000.
std::vector<GbiCommand> TriangleTurn(uint32_t length) {
  std::vector<GbiCommand> turn(length - 1, gbi_other(0x00, 0, 0));
  turn.front() = gbi_tri1(0, 1, 2, 0);
  turn.push_back(gbi_dl_branch(0x1000));
  return turn;
}

void PrintTo(const EndingCase& ending, std::ostream* out) { *out << ending.name; }
}  // namespace

class TaskReportTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    OpenGameAtWidth(320);
  }
  void TearDown() override { SetCommandTrace(nullptr, nullptr); }
};

class TaskEndingTest : public TaskReportTest, public ::testing::WithParamInterface<EndingCase> {
 protected:
  // Runs the case from a freshly loaded plugin; its report and GL calls.
  std::pair<TaskReport, std::vector<GLCall>> RunCase(bool traced) {
    const EndingCase& ending = GetParam();
    ReloadPlugin();
    OpenGameAtWidth(320);
    fetchCount = 0;
    SetCommandTrace(traced ? CountFetch : nullptr, nullptr);
    WriteList(0x2000, ending.nested);
    if (!ending.list.empty()) WriteList(ending.start, ending.list);
    RunTask(ending.start);
    return {LastReport(), Calls()};
  }
};

TEST_P(TaskEndingTest, TheReportSaysWhyAndCountsEveryCommandFetched) {
  const EndingCase& ending = GetParam();
  const auto [plain, plainCalls] = RunCase(false);
  EXPECT_EQ(plain.Ending, ending.ending);
  EXPECT_EQ(plain.CommandsRun, ending.commands);
  EXPECT_EQ(plain.EndAddress, ending.endAddress);
  EXPECT_EQ(plain.JumpAddress, ending.jumpAddress);
  EXPECT_EQ(plain.SkippedRecords, 0u);
  EXPECT_EQ(miInterrupt, MI_INTR_DP);
  EXPECT_EQ(checkInterruptsCalls, 1);

  const auto [traced, tracedCalls] = RunCase(true);
  EXPECT_EQ(fetchCount, ending.commands);
  EXPECT_EQ(0, std::memcmp(&traced, &plain, sizeof plain)) << "the traced loop reports the same";
  EXPECT_EQ(tracedCalls, plainCalls) << "and draws the same";
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TaskEndingTest,
    ::testing::Values(
        EndingCase{"EndOfList", 0x1000, {gbi_setscissor(0, 0, 10, 10), gbi_enddl()}, {},
                   TaskEndedByList, 2, 0x1008, NoAddress},
        EndingCase{"CallAndReturn", 0x1000,
                   {gbi_dl_call(0x2000), gbi_setscissor(0, 0, 10, 10), gbi_enddl()},
                   {gbi_other(0xE7, 0, 0), gbi_enddl()}, TaskEndedByList, 5, 0x1010, NoAddress},
        EndingCase{"BranchAndItsEnd", 0x1000,
                   {gbi_other(0xE7, 0, 0), gbi_dl_branch(0x2000), gbi_setscissor(0, 0, 10, 10)},
                   {gbi_other(0xE7, 0, 0), gbi_tri1(0, 1, 2, 0), gbi_tri1(2, 1, 0, 0), gbi_enddl()},
                   TaskEndedByList, 6, 0x2018, NoAddress},
        EndingCase{"TrianglesThenTheEnd", 0x1000, {gbi_tri1(0, 1, 2, 0), gbi_tri1(2, 1, 0, 0), gbi_enddl()}, {},
                   TaskEndedByList, 3, 0x1010, NoAddress},
        EndingCase{"CallAtTheDeepestLevel", 0x1000, {gbi_dl_call(0x1000)}, {}, TaskEndedByNesting, 8, 0x1000,
                   NoAddress},
        EndingCase{"BranchToItself", 0x1000, {gbi_dl_branch(0x1000)}, {}, TaskEndedByCommandLimit,
                   CommandsPerTaskLimit, 0x1000, NoAddress},
        // A turn of 1023 commands, a triangle first: the first command not
        // run, number CommandsPerTaskLimit (2^20, which is 1 more than a
        // multiple of 1023), is the one the triangle run looks at itself.
        EndingCase{"LimitAtATriangleRunsLook", 0x1000, TriangleTurn(1023), {}, TaskEndedByCommandLimit,
                   CommandsPerTaskLimit, 0x1000 + 8 * (CommandsPerTaskLimit % 1023), NoAddress},
        EndingCase{"LimitAcrossCallsThatNeverReturn", 0x1000, {gbi_dl_call(0x2000)},
                   {gbi_other(0xE7, 0, 0), gbi_dl_branch(0x2000)}, TaskEndedByCommandLimit, CommandsPerTaskLimit,
                   0x2000 + 8 * ((CommandsPerTaskLimit - 1) % 2), NoAddress},
        EndingCase{"StartOutsideRdram", RdramEnd, {}, {}, TaskEndedOutsideRdram, 0, RdramEnd, NoAddress},
        EndingCase{"StartStraddlingTheEnd", RdramEnd - 4, {}, {}, TaskEndedOutsideRdram, 0, RdramEnd - 4, NoAddress},
        EndingCase{"CallOutsideRdram", 0x1000,
                   {gbi_other(0xE7, 0, 0), gbi_dl_call(0x900000), gbi_setscissor(0, 0, 10, 10), gbi_enddl()}, {},
                   TaskEndedOutsideRdram, 2, 0x900000, 0x1008},
        EndingCase{"BranchOutsideRdram", 0x1000, {gbi_dl_branch(0x00FFFFF8), gbi_enddl()}, {},
                   TaskEndedOutsideRdram, 1, 0x00FFFFF8, 0x1000},
        EndingCase{"ListRunningPastTheEnd", RdramEnd - 16, {gbi_other(0xE7, 0, 0), gbi_other(0x00, 0, 0)}, {},
                   TaskEndedOutsideRdram, 2, RdramEnd, NoAddress},
        EndingCase{"ReturnToTheEndOfRdram", RdramEnd - 8, {gbi_dl_call(0x2000)}, {gbi_enddl()},
                   TaskEndedOutsideRdram, 2, RdramEnd, NoAddress},
        EndingCase{"TriangleRunPastTheEnd", RdramEnd - 16, {gbi_tri1(0, 1, 2, 0), gbi_tri1(2, 1, 0, 0)}, {},
                   TaskEndedOutsideRdram, 2, RdramEnd, NoAddress}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// The limit holds exactly on the plain path too. Slots 1 on hold no-ops up to
// a branch back to slot 0 in the last slot of RDRAM; slot 0 holds the
// task's last command: a G_ENDDL runs as command number CommandsPerTaskLimit,
// a no-op there is followed by one command too many.
TEST_F(TaskReportTest, TheLimitHoldsExactlyWithoutATrace) {
  for (uint32_t address = 8; address < RdramEnd - 8; address += 8) Write(address, 0);
  WriteList(RdramEnd - 8, {gbi_dl_branch(0)});
  for (const bool oneTooMany : {false, true}) {
    SCOPED_TRACE(oneTooMany);
    WriteList(0, {oneTooMany ? gbi_other(0x00, 0, 0) : gbi_enddl()});
    RunTask(8);
    const TaskReport report = LastReport();
    EXPECT_EQ(report.Ending, oneTooMany ? TaskEndedByCommandLimit : TaskEndedByList);
    EXPECT_EQ(report.CommandsRun, CommandsPerTaskLimit);
    EXPECT_EQ(report.EndAddress, oneTooMany ? 8u : 0u);
  }
}

struct SkipCase {
  const char* name;
  GbiCommand (*command)(uint32_t address);
  uint32_t commandByte;
};

void PrintTo(const SkipCase& skip, std::ostream* out) { *out << skip.name; }

class SkippedRecordTest : public TaskReportTest, public ::testing::WithParamInterface<SkipCase> {};

// The first record skipped is named with its command; later ones are counted;
// a task that reads every record inside RDRAM reports none.
TEST_P(SkippedRecordTest, TheFirstIsNamedAndTheRestCounted) {
  const SkipCase& skip = GetParam();
  Run({gbi_other(0xE7, 0, 0), skip.command(0x900000), skip.command(0x00FFFFF8), skip.command(RdramEnd - 8),
       gbi_setscissor(0, 0, 10, 10), gbi_enddl()});
  TaskReport report = LastReport();
  EXPECT_EQ(report.Ending, TaskEndedByList);
  EXPECT_EQ(report.CommandsRun, 6u);
  EXPECT_EQ(report.SkippedRecords, 3u);
  EXPECT_EQ(report.SkippedCommand, skip.commandByte);
  EXPECT_EQ(report.SkippedCommandAddress, 0x1008u);
  EXPECT_EQ(report.SkippedRecordAddress, 0x900000u);

  Run({skip.command(0x100000), gbi_enddl()});
  report = LastReport();
  EXPECT_EQ(report.SkippedRecords, 0u);
  EXPECT_EQ(report.CommandsRun, 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Records, SkippedRecordTest,
    ::testing::Values(SkipCase{"Mtx", [](uint32_t a) { return gbi_mtx(G_MTX_LOAD, a); }, G_MTX},
                      SkipCase{"Vp", [](uint32_t a) { return gbi_viewport(a); }, G_MOVEMEM},
                      SkipCase{"Light", [](uint32_t a) { return gbi_light(3, a); }, G_MOVEMEM},
                      SkipCase{"Vertices", [](uint32_t a) { return gbi_vtx(0, 3, a); }, G_VTX}),
    [](const ::testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

// A G_MOVEMEM of another kind reads no record, so nothing is skipped.
TEST_F(TaskReportTest, AMoveMemWithoutARecordSkipsNothing) {
  Run({gbi_movemem(0x82, 16, 0x900000), gbi_enddl()});
  EXPECT_EQ(LastReport().SkippedRecords, 0u);
}

TEST_F(TaskReportTest, ANullReportIsIgnored) { GetTaskReport(nullptr); }
