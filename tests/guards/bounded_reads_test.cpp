// Every read of emulated memory stays inside the host's 8 MiB of RDRAM: a
// command that does not lie wholly inside it ends the task, a record that does
// not has no effect but advancing.
#include <cstring>

#include "dlist/gbi.h"
#include "tests/core/core_fixture.h"

namespace {
constexpr uint32_t RdramEnd = 8u << 20;

struct Fetch {
  uint32_t depth;
  uint32_t address;
};

void PLUGIN_CALL KeepFetch(void* context, uint32_t depth, uint32_t address, uint32_t, uint32_t) {
  static_cast<std::vector<Fetch>*>(context)->push_back({depth, address});
}
}  // namespace

class BoundedReadsTest : public CoreTest {
 protected:
  std::vector<Fetch> fetches;

  void SetUp() override {
    CoreTest::SetUp();
    OpenGameAtWidth(320);
    SetCommandTrace(KeepFetch, &fetches);
  }

  // The task ended and the host heard of it exactly as after a G_ENDDL.
  void ExpectTaskEndedNormally() {
    EXPECT_EQ(State.DListDone, 1u);
    EXPECT_EQ(miInterrupt, MI_INTR_DP);
    EXPECT_EQ(checkInterruptsCalls, 1);
    EXPECT_EQ(interruptAtCheck, MI_INTR_DP);
  }

  int CountCalls(const std::string& name) {
    int count = 0;
    for (const GLCall& call : Calls()) count += call.name == name;
    return count;
  }
};

TEST_F(BoundedReadsTest, ACommandInTheLastEightBytesRunsAndTheFetchAfterItEndsTheTask) {
  WriteList(RdramEnd - 8, {gbi_setscissor(0, 0, 320, 240)});
  RunTask(RdramEnd - 8);
  ExpectTaskEndedNormally();
  ASSERT_EQ(fetches.size(), 1u);
  EXPECT_EQ(fetches[0].address, RdramEnd - 8);
  EXPECT_EQ(Calls().back(), (GLCall{"glScissor", {0, 0, 640, 480}}));
}

TEST_F(BoundedReadsTest, AStartWhoseCommandDoesNotFitEndsTheTaskBeforeAnyCommand) {
  // The last word of RDRAM holds a command byte that would draw if it ran.
  Write(RdramEnd - 4, gbi_setscissor(0, 0, 320, 240).w0);
  const uint32_t starts[] = {RdramEnd - 4, RdramEnd - 1, RdramEnd, RdramEnd + 8, 0x7FFFFFF8u, 0xFFFFFFF8u, 0xFFFFFFFCu};
  for (uint32_t start : starts) {
    SCOPED_TRACE(start);
    ClearRecordedGLCalls();
    fetches.clear();
    checkInterruptsCalls = 0;
    miInterrupt = 0;
    RunTask(start);
    ExpectTaskEndedNormally();
    EXPECT_TRUE(fetches.empty());
    EXPECT_EQ(Calls(), DepthClear());
  }
}

TEST_F(BoundedReadsTest, AListRunningOffTheEndOfRdramStopsThere) {
  WriteList(RdramEnd - 24, {gbi_other(0x00, 0, 0), gbi_other(0xE7, 0, 0), gbi_setscissor(0, 0, 10, 10)});
  RunTask(RdramEnd - 24);
  ExpectTaskEndedNormally();
  EXPECT_EQ(fetches.size(), 3u);
  EXPECT_EQ(CountCalls("glScissor"), 1);
}

// A nested list out of range ends the whole task, as a G_ENDDL at level 0
// would: the caller's remaining commands never run.
TEST_F(BoundedReadsTest, ACallOrBranchOutOfRdramEndsTheWholeTask) {
  for (GbiCommand jump : {gbi_dl_call(gbi_segmented(2, 0x10)), gbi_dl_branch(gbi_segmented(2, 0x10))}) {
    SCOPED_TRACE(jump.w0);
    ClearRecordedGLCalls();
    fetches.clear();
    checkInterruptsCalls = 0;
    miInterrupt = 0;
    Run({gbi_segment(2, RdramEnd - 8), jump, gbi_setscissor(0, 0, 10, 10), gbi_enddl()});
    ExpectTaskEndedNormally();
    EXPECT_EQ(fetches.size(), 2u);
    EXPECT_EQ(CountCalls("glScissor"), 0);
  }
}

// A triangle run that reaches the end of RDRAM: its batch is drawn, then the
// task ends.
TEST_F(BoundedReadsTest, ATriangleRunAtTheEndOfRdramIsDrawnBeforeTheTaskEnds) {
  WriteList(RdramEnd - 24, {gbi_tri1(0, 1, 2, 0), gbi_tri1(2, 1, 0, 0), gbi_tri1(1, 1, 1, 0)});
  RunTask(RdramEnd - 24);
  ExpectTaskEndedNormally();
  EXPECT_EQ(CountCalls("glBegin"), 1);
  EXPECT_EQ(CountCalls("glVertex3f"), 9);
  EXPECT_EQ(Calls().back().name, "glEnd");
}

struct RecordCase {
  const char* name;
  uint32_t length;  // bytes the command reads
  GbiCommand (*command)(uint32_t address);
  bool (*tookEffect)();
};

void PrintTo(const RecordCase& record, std::ostream* out) { *out << record.name; }

// Each record command runs once with its record wholly inside RDRAM and once
// straddling its end; a scissor after it shows that the list went on.
class RecordBoundsTest : public BoundedReadsTest, public ::testing::WithParamInterface<RecordCase> {
 protected:
  void SetUp() override {
    BoundedReadsTest::SetUp();
    // Non-zero bytes up to the very end, so that a record that was read shows.
    for (uint32_t address = RdramEnd - 512; address < RdramEnd; address += 4) Write(address, 0x01010101);
  }

  // Runs the command with its record at address; true when it took effect.
  bool RunRecordAt(uint32_t address) {
    std::memset(State.VertexBuffer, 0, sizeof State.VertexBuffer);
    std::memset(State.LightTable, 0, sizeof State.LightTable);
    State.DirtyFlags = 0;
    ClearRecordedGLCalls();
    Run({GetParam().command(address), gbi_setscissor(0, 0, 10, 10), gbi_enddl()});
    EXPECT_EQ(CountCalls("glScissor"), 1);
    EXPECT_EQ(State.DListStack[0], 0x1000u + 16);
    return GetParam().tookEffect();
  }
};

TEST_P(RecordBoundsTest, ARecordStraddlingTheEndIsSkipped) {
  const uint32_t length = GetParam().length;
  EXPECT_TRUE(RunRecordAt(RdramEnd - length)) << "a record that ends at the end of RDRAM is read";
  EXPECT_FALSE(RunRecordAt(RdramEnd - length + 8));
  EXPECT_FALSE(RunRecordAt(RdramEnd));
  EXPECT_FALSE(RunRecordAt(0xFFFFFFF8u));
}

// Segment base plus offset lands above RDRAM though both parts lie below it.
TEST_P(RecordBoundsTest, ASegmentedAddressAboveRdramIsSkipped) {
  Run({gbi_segment(5, RdramEnd - 0x100), gbi_segment(6, 0xFFFFFF), gbi_enddl()});
  EXPECT_FALSE(RunRecordAt(gbi_segmented(5, 0x100 - GetParam().length + 8)));
  EXPECT_FALSE(RunRecordAt(gbi_segmented(6, 0xFFFFFF)));
  EXPECT_TRUE(RunRecordAt(gbi_segmented(5, 0x100 - GetParam().length)));
}

bool AnyVertexByteSet() {
  for (const auto& record : State.VertexBuffer)
    for (uint8_t byte : record)
      if (byte) return true;
  return false;
}

INSTANTIATE_TEST_SUITE_P(
    Records, RecordBoundsTest,
    ::testing::Values(
        RecordCase{"Mtx", 64, [](uint32_t a) { return gbi_mtx(G_MTX_LOAD, a); },
                   [] { return CoreTest::TaskCalls().size() > 0 && CoreTest::TaskCalls()[0].name == "glMatrixMode"; }},
        RecordCase{"Vp", 16, [](uint32_t a) { return gbi_viewport(a); },
                   [] { return CoreTest::TaskCalls().size() > 0 && CoreTest::TaskCalls()[0].name == "glViewport"; }},
        RecordCase{"Light", 12, [](uint32_t a) { return gbi_light(3, a); },
                   [] { return State.LightTable[3][0] != 0 && (State.DirtyFlags & LightsChanged); }},
        RecordCase{"SixteenVertices", 256, [](uint32_t a) { return gbi_vtx(15, 16, a); }, AnyVertexByteSet},
        RecordCase{"OneVertex", 16, [](uint32_t a) { return gbi_vtx(0, 1, a); }, AnyVertexByteSet}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });
