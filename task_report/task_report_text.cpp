/*
 * Turns the numbers of a task report into sentences: first how the task ended, if that deserves a
 * warning, then the records it skipped. Both go through one formatting helper that sets the kind
 * and the text together, and the count returned tells the caller how many entries were filled;
 * entries past it are left untouched.
 */
#include "task_report/task_report_text.h"

#include <cstdio>

#include "dlist/gbi.h"

namespace {
// 1048576 as "1,048,576".
void Grouped(uint32_t value, char (&text)[16]) {
  char digits[16];
  const int count = std::snprintf(digits, sizeof digits, "%u", value);
  int out = 0;
  for (int i = 0; i < count; ++i) {
    // A comma goes in wherever a multiple of three digits remains: 1048576 has seven, so before i
    // = 1 (six left) and i = 4 (three left). The longest value, ten digits with three commas and
    // the terminator, takes 14 of the 16 characters.
    if (i > 0 && (count - i) % 3 == 0) text[out++] = ',';
    text[out++] = digits[i];
  }
  text[out] = '\0';
}

// The command that read a record, by its name in the description.
const char* RecordCommandName(uint32_t commandByte) {
  return gbi_record_of(commandByte) != GBI_NO_RECORD ? gbi_command_name(commandByte) : "a command";
}

template <typename... Values>
void Write(TaskWarning& warning, uint32_t kind, const char* format, Values... values) {
  warning.kind = kind;
  // Text longer than the buffer is cut short but still terminated.
  std::snprintf(warning.text, sizeof warning.text, format, values...);
}
}  // namespace

int DescribeTaskReport(const TaskReport& report, TaskWarning (&warnings)[2]) {
  int count = 0;
  char commands[16];
  Grouped(report.CommandsRun, commands);
  const char* plural = report.CommandsRun == 1 ? "" : "s";
  // Only claimed once count is raised; after any other ending the skipped records take this slot
  // instead.
  TaskWarning& ending = warnings[count];
  switch (report.Ending) {
    case TaskEndedByNesting:
      Write(ending, report.Ending, "G_DL at 0x%08X calls deeper than %d levels: the task ended there after %s command%s",
            report.EndAddress, GBI_LIST_LEVELS, commands, plural);
      ++count;
      break;
    case TaskEndedByCommandLimit:
      Write(ending, report.Ending, "task ended by the command limit after %s command%s", commands, plural);
      ++count;
      break;
    case TaskEndedOutsideRdram:
      // The jump is tested first, so that a bad G_DL is named even when no command was counted.
      if (report.JumpAddress != NoAddress) {
        Write(ending, report.Ending, "G_DL at 0x%08X targets 0x%X, outside RDRAM", report.JumpAddress,
              report.EndAddress);
      } else if (report.CommandsRun == 0) {
        Write(ending, report.Ending, "the task starts at 0x%X, outside RDRAM", report.EndAddress);
      } else {
        Write(ending, report.Ending, "the list runs on to 0x%X, outside RDRAM: the task ended after %s command%s",
              report.EndAddress, commands, plural);
      }
      ++count;
      break;
    default:
      break;
  }
  if (report.SkippedRecords) {
    TaskWarning& skipped = warnings[count++];
    if (report.SkippedRecords == 1) {
      Write(skipped, SkippedRecordsWarning, "%s at 0x%08X reads 0x%X, outside RDRAM: skipped",
            RecordCommandName(report.SkippedCommand), report.SkippedCommandAddress, report.SkippedRecordAddress);
    } else {
      char records[16];
      Grouped(report.SkippedRecords, records);
      Write(skipped, SkippedRecordsWarning,
            "%s at 0x%08X reads 0x%X, outside RDRAM: skipped (%s records skipped in this task)",
            RecordCommandName(report.SkippedCommand), report.SkippedCommandAddress, report.SkippedRecordAddress,
            records);
    }
  }
  return count;
}
