// Where the commands two builds walk part: the first command at which they
// differ, each build's count, and each task of either that ended otherwise
// than by its list.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "replay/analysis/build_parting.h"

namespace {
constexpr TaskReport EndedByList(uint32_t commands) { return {TaskEndedByList, commands, 0x1100, NoAddress, 0, 0, 0, 0}; }

struct Walks {
  std::vector<TracedCommand> ours;
  std::vector<TaskReport> ourTasks;
  std::unique_ptr<PeerWalk> theirs = std::make_unique<PeerWalk>();

  // Both walk the same n commands in tasks of one command each, or one
  // task; the other build keeps what PeerWalk keeps of them.
  explicit Walks(uint32_t n, bool taskPerCommand = false) {
    for (uint32_t i = 0; i < n; ++i) {
      ours.push_back({i + 1, 0, 0x1000 + 8 * i, 0xE7000000, 0});
      if (i < PeerWalk::Kept) theirs->walked[i] = {0x1000 + 8 * i, 0xE7000000, 0};
    }
    theirs->commands = n;
    ourTasks.assign(taskPerCommand ? n : 1, EndedByList(taskPerCommand ? 1 : n));
    theirs->tasks = static_cast<uint32_t>(ourTasks.size());
    for (uint32_t i = 0; i < std::min(theirs->tasks, PeerWalk::KeptTasks); ++i) theirs->taskReports[i] = ourTasks[i];
  }
};

TEST(CompareWalks, SameWalksSayNothing) {
  const Walks walks(5);
  EXPECT_EQ(CompareWalks(walks.ours, walks.ourTasks, *walks.theirs).parting, "");
}

// The other build reads a G_DL's segment wrong and runs on to RDRAM's end.
TEST(CompareWalks, NamesTheFirstCommandApartAndARunawayTask) {
  Walks walks(5);
  walks.theirs->walked[3] = {0x00000100, 0, 0};
  walks.theirs->commands = 72926;
  walks.theirs->taskReports[0] = {TaskEndedOutsideRdram, 72926, 0x800000, NoAddress, 0, 0, 0, 0};
  const std::string text = CompareWalks(walks.ours, walks.ourTasks, *walks.theirs).parting;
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
TEST(CompareWalks, AWalkThatEndsEarlierPartsWhereItEnds) {
  Walks walks(5);
  walks.ours.resize(3);
  walks.ourTasks = {EndedByList(3)};
  const std::string text = CompareWalks(walks.ours, walks.ourTasks, *walks.theirs).parting;
  EXPECT_EQ(text.rfind("  the builds' walks part at command 4: this build's is none, its walk has ended; the other's is "
                       "command 4 at 0x00001018",
                       0),
            0u)
      << text;
}
// Walks longer than the other build keeps agree over what it kept, and say
// what was only counted: a frame of hundreds of tasks, as a trimmed
// capture's first frame holds every task before the range, and one of more
// commands than are kept.
TEST(CompareWalks, AgreeingWalksPastWhatIsKeptSayWhatWasNotCompared) {
  struct Case {
    const char* label;
    uint32_t commands;
    bool taskPerCommand;
    const char* uncompared;
  };
  const Case cases[] = {
      {"64 tasks, all kept", 64, true, ""},
      {"65 tasks", 65, true, "how the tasks past the first 64 of the frame's 65 ended was counted, not compared"},
      {"1,090 tasks", 1090, true, "how the tasks past the first 64 of the frame's 1,090 ended was counted, not compared"},
      {"commands past those kept", PeerWalk::Kept + 3, false,
       "the commands past the first 1,048,576 of the frame's 1,048,579 were counted, not compared"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Walks walks(c.commands, c.taskPerCommand);
    const WalkComparison comparison = CompareWalks(walks.ours, walks.ourTasks, *walks.theirs);
    EXPECT_EQ(comparison.parting, "");
    EXPECT_EQ(comparison.uncompared, c.uncompared);
  }
}

// Each word of a command counts, not its address alone, and so does how a
// kept task ended; a walk that parts is never "compared in part".
TEST(CompareWalks, EachWordOfACommandAndEachKeptTasksEndCount) {
  struct Case {
    const char* label;
    void (*alter)(Walks*);
    const char* parting;  // how the first line starts
  };
  const Case cases[] = {
      {"w0", [](Walks* w) { w->theirs->walked[2].w0 = 0xE6000000; },
       "  the builds' walks part at command 3: this build's is command 3 at 0x00001010, E7000000 00000000 "},
      {"w1", [](Walks* w) { w->theirs->walked[2].w1 = 9; },
       "  the builds' walks part at command 3: this build's is command 3 at 0x00001010, E7000000 00000000 "},
      {"address", [](Walks* w) { w->theirs->walked[2].address = 0x2000; },
       "  the builds' walks part at command 3: "},
      {"a kept task's end", [](Walks* w) { w->theirs->taskReports[40].Ending = TaskEndedByCommandLimit; },
       "  the builds' walks part at command 301: this build's is none, its walk has ended; the other's is none"},
      {"the count of tasks", [](Walks* w) { w->theirs->tasks = 299; },
       "  the builds' walks part at command 301: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Walks walks(300, true);
    c.alter(&walks);
    const WalkComparison comparison = CompareWalks(walks.ours, walks.ourTasks, *walks.theirs);
    EXPECT_EQ(comparison.parting.rfind(c.parting, 0), 0u) << comparison.parting;
    EXPECT_EQ(comparison.uncompared, "");
  }
}
}  // namespace
