// The warning lines of a task's report, and the scene flag for commands that
// read outside RDRAM whatever their segment's base.
#include "replay/outputs/task_warnings.h"

#include <gtest/gtest.h>

#include "replay/inputs/scene_text.h"
#include "replay/outputs/plugin_messages.h"

namespace {
// lines holds all the lines the report must give, in their order; it is empty where the report
// gives no cause for a warning.
struct WarningCase {
  const char* what;
  TaskReport report;
  std::vector<std::string> lines;
};

void PrintTo(const WarningCase& warning, std::ostream* out) { *out << warning.what; }

class Warnings : public testing::TestWithParam<WarningCase> {};

TEST_P(Warnings, OneLinePerKind) { EXPECT_EQ(TaskWarnings(3, GetParam().report), GetParam().lines); }

// The last four fields describe skipped records and are zero here, so only the ending can give a
// line. A jump left at NoAddress says that no G_DL led outside.
constexpr TaskReport Ended(uint32_t ending, uint32_t commands, uint32_t end, uint32_t jump = NoAddress) {
  return {ending, commands, end, jump, 0, 0, 0, 0};
}

// The counterpart of Ended: the task ends by its own list, so only the skipped records can give a
// line.
constexpr TaskReport Skipped(uint32_t count, uint32_t command, uint32_t address, uint32_t record) {
  return {TaskEndedByList, 10, 0x1048, NoAddress, count, command, address, record};
}

// An ending outside RDRAM has three wordings, told apart by the report's other fields: a jump
// address names the G_DL; without one, a count of no commands means that the start itself lay
// outside, and a higher count that the list ran on. The ending's line comes before the one for
// skipped records, which names a single record and adds the total only when there were more.
INSTANTIATE_TEST_SUITE_P(
    Table, Warnings,
    testing::Values(
        WarningCase{"its own end", Ended(TaskEndedByList, 12, 0x1058), {}},
        WarningCase{"the limit",
                    Ended(TaskEndedByCommandLimit, 1048576, 0x1000),
                    {"frame 3: task ended by the command limit after 1,048,576 commands"}},
        WarningCase{"a jump outside",
                    Ended(TaskEndedOutsideRdram, 2, 0x900000, 0x1008),
                    {"frame 3: G_DL at 0x00001008 targets 0x900000, outside RDRAM"}},
        WarningCase{"a start outside",
                    Ended(TaskEndedOutsideRdram, 0, 0x800000),
                    {"frame 3: the task starts at 0x800000, outside RDRAM"}},
        WarningCase{"a list running on",
                    Ended(TaskEndedOutsideRdram, 1, 0x800000),
                    {"frame 3: the list runs on to 0x800000, outside RDRAM: the task ended after 1 command"}},
        WarningCase{"nesting",
                    Ended(TaskEndedByNesting, 8, 0x1000),
                    {"frame 3: G_DL at 0x00001000 calls deeper than 8 levels: the task ended there after 8 commands"}},
        WarningCase{"one record", Skipped(1, 0x04, 0x1010, 0x900000),
                    {"frame 3: G_VTX at 0x00001010 reads 0x900000, outside RDRAM: skipped"}},
        WarningCase{"many records and the limit",
                    {TaskEndedByCommandLimit, 1048576, 0x1000, NoAddress, 2500, 0x01, 0x1000, 0xFFFFF8},
                    {"frame 3: task ended by the command limit after 1,048,576 commands",
                     "frame 3: G_MTX at 0x00001000 reads 0xFFFFF8, outside RDRAM: skipped (2,500 records skipped in "
                     "this task)"}}),
    [](const testing::TestParamInfo<WarningCase>& info) {
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// Only a number whose offset alone reaches past the end is flagged: a label,
// or an offset that a segment's base may place anywhere, may be sound.
TEST(SceneFlags, CommandsThatReadOutsideRdramWhateverTheirSegment) {
  const char text[] = R"(vi-width 320
start main
dl main at 0x1000
  G_VTX 0 3 0x900000
  G_VTX 0 16 0x7FFF00
  G_VTX 0 16 0x07000100
  G_MTX G_MTX_LOAD 0x06FFFFF8
  G_MOVEMEM G_MV_VIEWPORT 0x7FFFF8
  G_MOVEMEM G_MV_L0 0x7FFFF4
  G_DL G_DL_PUSH 0x800000
  G_DL G_DL_NOPUSH main
  G_ENDDL
)";
  Scene scene;
  std::string error;
  std::vector<std::string> warnings;
  ASSERT_TRUE(ParseSceneText(text, "flag.scene", &scene, &error, GBI_LARGEST_RDRAM, &warnings)) << error;
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "flag.scene:4: warning: G_VTX reads 0x900000, outside RDRAM (0x800000 bytes): the plugin "
                          "skips it",
                          "flag.scene:7: warning: G_MTX reads 0x6FFFFF8, outside RDRAM (0x800000 bytes): the plugin "
                          "skips it",
                          "flag.scene:8: warning: G_MOVEMEM reads 0x7FFFF8, outside RDRAM (0x800000 bytes): the "
                          "plugin skips it",
                          "flag.scene:10: warning: G_DL targets 0x800000, outside RDRAM (0x800000 bytes): the task "
                          "ends there",
                      }));
  ASSERT_EQ(scene.frames.size(), 1u) << "a flagged scene still runs";
}
}  // namespace

// The texts after the first MessageTextsKept are counted together, so that a
// plugin whose texts never repeat cannot make the count grow without end.
TEST(MessageCounting, EachTextOnceWithItsCountAndTheTextsPastTheKeptOnesTogether) {
  MessageCounts counts;
  for (size_t frame = 1; frame <= 3; ++frame) CountLine(&counts, frame, "the same");
  // The text of frames 1 to 3 takes one of the kept places, so the last three of these find none:
  // with 32 places, the texts of frames 4 to 34 are kept and those of 35 to 37 are counted
  // together.
  for (size_t frame = 4; frame < 4 + MessageTextsKept + 2; ++frame) CountLine(&counts, frame, "text " + std::to_string(frame));
  const std::vector<std::string> lines = ReplayMessageLines(counts);
  ASSERT_EQ(lines.size(), MessageTextsKept + 1);
  EXPECT_EQ(lines[0], "the same (3 times, first in frame 1, last in frame 3)");
  EXPECT_EQ(lines[1], "text 4 (in frame 4)");
  EXPECT_EQ(lines.back(), "3 lines more, of other texts (first in frame 35, last in frame 37)");
  EXPECT_EQ(TaskMessageLines(9, counts).back(), "frame 9: 3 lines more, of other texts");
}

