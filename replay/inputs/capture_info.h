// What --info tells of a capture: its games and where they ran, its frames,
// tasks and commands, and how many bytes its frames take.
#pragma once

#include <cstdint>
#include <string>

#include "replay/inputs/capture_reader.h"

// Reads the records once more; commands is the count the replay ran. False,
// with error set, when the file cannot be read again as it was.
bool DescribeCapture(const Capture& capture, uint64_t commands, std::string* text, std::string* error);

// A frame is what the host showed: the tasks after the last one make none.
// "after frame 302: 1 task of a frame never shown, which runs but gives no
// picture", as --info and the replay both say it; empty when there are none.
std::string TasksAfterLastFrame(const Capture& capture);
