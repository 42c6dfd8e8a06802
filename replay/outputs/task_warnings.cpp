/*
 * Turns the plugin's report of one task into text: TaskWarningTexts copies out the warnings that
 * DescribeTaskReport fills in, and TaskWarnings puts the frame number before each.
 */
#include "replay/outputs/task_warnings.h"

#include "task_report/task_report_text.h"

std::vector<std::string> TaskWarningTexts(const TaskReport& report) {
  TaskWarning warnings[2];
  const int count = DescribeTaskReport(report, warnings);
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i) texts.push_back(warnings[i].text);
  return texts;
}

std::vector<std::string> TaskWarnings(size_t frameNumber, const TaskReport& report) {
  std::vector<std::string> lines;
  for (const std::string& text : TaskWarningTexts(report)) lines.push_back("frame " + std::to_string(frameNumber) + ": " + text);
  return lines;
}
