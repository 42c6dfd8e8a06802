/*
 * Turns the plugin's report on a task into lines of warning for the user. TaskWarnings writes at
 * most two, one for how the task ended and one for records it skipped, each opening with the
 * frame's number; a task with neither gives an empty list.
 */
#include "replay/task_warnings.h"

#include <cstdio>

#include "replay/gbi_names.h"

namespace {
std::string Hex(uint32_t value, int digits = 0) {
  char text[16];
  // With digits at 0 there is no padding: 0x1018 prints as 0x1018, and as 0x00001018 with 8.
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

// 1048576 as "1,048,576".
std::string Grouped(uint32_t value) {
  std::string digits = std::to_string(value);
  // Works from the right, so earlier insertions do not shift later places: 1048576 gets commas at
  // 4 and 1. The signed index lets short numbers fall to 0 or below, and skip the loop.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<size_t>(at), ",");
  return digits;
}

std::string Commands(uint32_t count) { return Grouped(count) + (count == 1 ? " command" : " commands"); }

std::string CommandName(uint32_t commandByte) {
  const std::string_view name = NameOfValue(OpcodeNames(), commandByte);
  return name.empty() ? "command " + Hex(commandByte, 2) : std::string(name);
}

std::string Ending(const TaskReport& report) {
  switch (report.Ending) {
    case TaskEndedByNesting:
      return "G_DL at " + Hex(report.EndAddress, 8) + " calls deeper than 8 levels: the task ended there after " +
             Commands(report.CommandsRun);
    case TaskEndedByCommandLimit:
      return "task ended by the command limit after " + Commands(report.CommandsRun);
    case TaskEndedOutsideRdram:
      // A recorded jump is blamed first; without one, a count of 0 means that the start address
      // itself was outside.
      if (report.JumpAddress != NoAddress) {
        return "G_DL at " + Hex(report.JumpAddress, 8) + " targets " + Hex(report.EndAddress) + ", outside RDRAM";
      }
      if (report.CommandsRun == 0) return "the task starts at " + Hex(report.EndAddress) + ", outside RDRAM";
      return "the list runs on to " + Hex(report.EndAddress) + ", outside RDRAM: the task ended after " +
             Commands(report.CommandsRun);
    // An empty text tells TaskWarnings to add no line.
    default:
      return {};
  }
}
}  // namespace

std::vector<std::string> TaskWarnings(size_t frameNumber, const TaskReport& report) {
  const std::string frame = "frame " + std::to_string(frameNumber) + ": ";
  std::vector<std::string> lines;
  if (const std::string ending = Ending(report); !ending.empty()) lines.push_back(frame + ending);
  if (report.SkippedRecords) {
    std::string line = frame + CommandName(report.SkippedCommand) + " at " + Hex(report.SkippedCommandAddress, 8) +
                       " reads " + Hex(report.SkippedRecordAddress) + ", outside RDRAM: skipped";
    // The line details a single record; further ones appear only in this count.
    if (report.SkippedRecords > 1) line += " (" + Grouped(report.SkippedRecords) + " records skipped in this task)";
    lines.push_back(line);
  }
  return lines;
}
