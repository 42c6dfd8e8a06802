#include "replay/outputs/task_warnings.h"

#include "task_report/task_report_text.h"

std::vector<std::string> TaskWarnings(size_t frameNumber, const TaskReport& report) {
  TaskWarning warnings[2];
  const int count = DescribeTaskReport(report, warnings);
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back("frame " + std::to_string(frameNumber) + ": " + warnings[i].text);
  return lines;
}
