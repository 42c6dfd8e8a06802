// Long runs: a million triangles in a row need no more stack than one, and
// lists that draw for ever end after the task's budget of commands.
#include <pthread.h>

#include "test_support/fetch_count.h"
#include "tests/guards/null_gl_fixture.h"

namespace {
// Runs body on a thread of 64 KiB of stack: a batch that nested a call for
// every further 32 triangles would overflow it within a few thousand (where
// the compiler turns that call into a jump it would not, so the sanitized
// build, which keeps every call, is the one that tells).
template <typename Body>
void RunOnSmallStack(Body body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 64 << 10), 0);
  pthread_t thread;
  auto start = [](void* argument) -> void* {
    (*static_cast<Body*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, start, &body), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}
}  // namespace

class LongRunTest : public NullGLTest {
 protected:
  void SetUp() override {
    NullGLTest::SetUp();
    fetchCount = 0;
    SetCommandTrace(CountFetch, nullptr);
  }
};

TEST_F(LongRunTest, AMillionConsecutiveTrianglesRunInConstantStack) {
  constexpr uint32_t triangles = 1000001;
  std::vector<GbiCommand> list(triangles, gbi_tri1(0, 1, 2, 0));
  list.push_back(gbi_segment(3, 0x123456));
  list.push_back(gbi_enddl());
  WriteList(0, list);

  RunOnSmallStack([this] { RunTask(0); });

  EXPECT_EQ(fetchCount, triangles + 2u);
  EXPECT_EQ(State.TriangleCount, triangles % 32) << "the last batch holds the remainder";
  EXPECT_EQ(State.SegmentTable[3], 0x123456u) << "the command after the run ran";
  EXPECT_EQ(State.DListStack[0], 8 * (triangles + 1)) << "the task ended on its own G_ENDDL";
  EXPECT_EQ(miInterrupt, MI_INTR_DP);
  EXPECT_EQ(checkInterruptsCalls, 1);
}

TEST_F(LongRunTest, ListsThatDrawForEverEndAfterTheBudget) {
  uint32_t matrix[GBI_MTX_WORDS] = {};
  std::vector<GbiCommand> triangles(40, gbi_tri1(0, 1, 2, 0));
  triangles.push_back(gbi_dl_branch(0x20000));
  const std::vector<std::vector<GbiCommand>> lists{
      {gbi_tri1(0, 1, 2, 0), gbi_tri1(3, 4, 5, 0), gbi_dl_branch(0x10000)},
      {gbi_fillrect(0, 0, 319, 239), gbi_mtx(G_MTX_PUSH | G_MTX_LOAD, 0x30000), gbi_popmtx(0), gbi_vtx(0, 16, 0x30000),
       gbi_dl_branch(0x10000)},
      {gbi_setfillcolor(7), gbi_dl_call(0x20000), gbi_enddl()},
  };
  WriteWords(0x30000, matrix, GBI_MTX_WORDS);
  WriteList(0x20000, triangles);
  for (size_t i = 0; i < lists.size(); ++i) {
    SCOPED_TRACE(i);
    fetchCount = 0;
    miInterrupt = 0;
    WriteList(0x10000, lists[i]);
    RunOnSmallStack([this] { RunTask(0x10000); });
    EXPECT_EQ(fetchCount, CommandsPerTaskLimit);
    EXPECT_EQ(miInterrupt, MI_INTR_DP);
  }
}
