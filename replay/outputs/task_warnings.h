// What the plugin's report of a task warns of, as the replay tool prints it:
// one line per kind, each starting "frame N: " under the task (in the
// listing and the report); the replay counts the texts as it counts the
// plugin's messages (plugin_messages.h). A task that its own list ended and
// that skipped nothing has none.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "interface/plugin_interface.h"

std::vector<std::string> TaskWarningTexts(const TaskReport& report);
std::vector<std::string> TaskWarnings(size_t frameNumber, const TaskReport& report);
