// Where the commands two builds walk part: the first command at which they
// differ, each build's count, and each task of either that ended otherwise
// than by its list.
#include <gtest/gtest.h>

#include <memory>

#include "replay/analysis/build_parting.h"

namespace {
constexpr TaskReport EndedByList(uint32_t commands) { return {TaskEndedByList, commands, 0x1100, NoAddress, 0, 0, 0, 0}; }

struct Walks {
  std::vector<TracedCommand> ours;
  std::vector<TaskReport> ourTasks;
  std::unique_ptr<PeerWalk> theirs = std::make_unique<PeerWalk>();

  // Both walk the same n commands, one task ended by its list.
  explicit Walks(uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      ours.push_back({i + 1, 0, 0x1000 + 8 * i, 0xE7000000, 0});
      theirs->walked[i] = {0x1000 + 8 * i, 0xE7000000, 0};
    }
    theirs->commands = n;
    ourTasks = {EndedByList(n)};
    theirs->tasks = 1;
    theirs->taskReports[0] = EndedByList(n);
  }
};

TEST(WalkParting, SameWalksSayNothing) {
  const Walks walks(5);
  EXPECT_EQ(WalkParting(walks.ours, walks.ourTasks, *walks.theirs), "");
}

// The other build reads a G_DL's segment wrong and runs on to RDRAM's end.
TEST(WalkParting, NamesTheFirstCommandApartAndARunawayTask) {
  Walks walks(5);
  walks.theirs->walked[3] = {0x00000100, 0, 0};
  walks.theirs->commands = 72926;
  walks.theirs->taskReports[0] = {TaskEndedOutsideRdram, 72926, 0x800000, NoAddress, 0, 0, 0, 0};
  const std::string text = WalkParting(walks.ours, walks.ourTasks, *walks.theirs);
  EXPECT_EQ(text.rfind("  the builds' walks part at command 4: this build's is command 4 at 0x00001018, E7000000 00000000 "
                       "G_RDPPIPESYNC; the other's is command 4 at 0x00000100, 00000000 00000000 ",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\n  this build walked 5 commands, the other 72926\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  the other build's task 1: the list runs on to 0x800000, outside RDRAM: the task ended after "
                      "72,926 commands\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("this build's task"), std::string::npos) << text;
}

// One walk a prefix of the other's: they part where the shorter ends.
TEST(WalkParting, AWalkThatEndsEarlierPartsWhereItEnds) {
  Walks walks(5);
  walks.ours.resize(3);
  walks.ourTasks = {EndedByList(3)};
  const std::string text = WalkParting(walks.ours, walks.ourTasks, *walks.theirs);
  EXPECT_EQ(text.rfind("  the builds' walks part at command 4: this build's is none, its walk has ended; the other's is "
                       "command 4 at 0x00001018",
                       0),
            0u)
      << text;
}
}  // namespace
