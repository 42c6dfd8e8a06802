// The draws that the replay's analysis follows through the command trace,
// fed the trace of a task by hand: a run of triangles is drawn in batches of
// 32, as the plugin draws it.
#include <gtest/gtest.h>

#include <vector>

#include "replay/analysis/draw_steps.h"
#include "dlist/gbi.h"

namespace {
TEST(DrawSteps, ARunOf70TrianglesMakesBatchesOf32And32And6) {
  ReplayHooks hooks;
  std::vector<Draw> made;
  FollowDraws(&hooks, {.commandRan = [&](size_t, const TracedCommand&, const Draw* draw) {
                         if (draw) made.push_back(*draw);
                       }});
  hooks.taskStarts(0, 0x1000, 320);
  uint32_t address = 0x1000;
  auto trace = [&](GbiCommand command) {
    hooks.command(0, address, command.w0, command.w1);
    address += 8;
  };
  trace(gbi_vtx(0, 3, 0x2000));
  for (int i = 0; i < 70; ++i) trace(gbi_tri1(0, 1, 2, 0));
  trace(gbi_enddl());
  hooks.taskEnded(0, TaskReport{});

  // Commands are counted from 1: the G_VTX, then the triangles.
  ASSERT_EQ(made.size(), 3u);
  const uint32_t lastCommands[] = {1 + 32, 1 + 64, 1 + 70}, triangles[] = {32, 32, 6};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(made[i].kind, DrawKind::TriangleBatch);
    EXPECT_EQ(made[i].command, lastCommands[i]) << i;
    EXPECT_EQ(made[i].triangles, triangles[i]) << i;
  }
}
}  // namespace
