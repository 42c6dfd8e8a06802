// What a task's report (GetTaskReport) warns of, as text for a host's log or
// a tool's output: at most one line per kind, written into fixed buffers so
// that a plugin adapter can log it without allocating.
#pragma once

#include <cstdint>

#include "interface/plugin_interface.h"

// The kinds: every TaskEnding but the list's own end, and skipped records.
inline constexpr uint32_t SkippedRecordsWarning = 4;
inline constexpr uint32_t TaskWarningKinds = 5;

struct TaskWarning {
  uint32_t kind;
  char text[200];
};

// Fills warnings with the lines of the report, in kind order; their number.
int DescribeTaskReport(const TaskReport& report, TaskWarning (&warnings)[2]);
