// Two builds' states marked line by line by what each line is about: a
// stack of another depth marks its own levels, not every line after them.
#include <gtest/gtest.h>

#include <sstream>

#include "replay/analysis/frame_state.h"

namespace {
FrameState StateWithStack(size_t depth) {
  FrameState state{};
  const Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (size_t level = 0; level < depth; ++level) {
    Matrix m = identity;
    m[12] = static_cast<float>(level);
    state.modelView.push_back(m);
  }
  state.projection.push_back(identity);
  state.plugin.LightCount = 1;
  return state;
}

std::vector<std::string> Marked(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    if (line.size() >= sizeof DiffersMark - 1 && line.compare(line.size() - (sizeof DiffersMark - 1), std::string::npos, DiffersMark) == 0) {
      lines.push_back(line);
    }
  }
  return lines;
}

TEST(StateMarks, AStackOfAnotherDepthMarksItsOwnLevels) {
  const std::string deep = FrameStateText(StateWithStack(7)), shallow = FrameStateText(StateWithStack(1));
  const std::vector<std::string> marked = Marked(MarkStateDifferences(deep, shallow));
  // The depths' line, and the six levels the other lacks: a heading and four rows each.
  ASSERT_EQ(marked.size(), 1u + 6 * 5) << MarkStateDifferences(deep, shallow);
  EXPECT_EQ(marked[0].rfind("matrix stack: model-view 7 deep", 0), 0u);
  for (size_t i = 1; i < marked.size(); ++i) EXPECT_EQ(marked[i].rfind("model", 0) == 0 || marked[i].rfind("    ", 0) == 0, true) << marked[i];
  // Seen from the shallow build: its depths' line, and level 1, the
  // current one there, whose matrix the deep build also holds.
  EXPECT_EQ(Marked(MarkStateDifferences(shallow, deep)).size(), 1u);

  // One light's colour: its line alone.
  FrameState other = StateWithStack(7);
  reinterpret_cast<uint8_t*>(other.plugin.Lights[0])[3] = 200;  // red, in the swapped copy
  const std::vector<std::string> light = Marked(MarkStateDifferences(FrameStateText(other), deep));
  ASSERT_EQ(light.size(), 1u);
  EXPECT_EQ(light[0].rfind("  light 1: colour 200 0 0", 0), 0u) << light[0];
}
}  // namespace
