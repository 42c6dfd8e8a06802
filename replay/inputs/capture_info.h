// What --info tells of a capture: its games, where they ran and where the
// replay draws them, its frames, tasks and commands, and how many bytes its
// frames take.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "replay/inputs/capture_reader.h"

// Reads the records once more, handing the text to write as it goes (a game
// at a time), so that what it holds is bounded whatever the capture holds;
// commands is the count the replay ran, in the window asked for (0 x 0: each
// game's own). Texts of the capture's come out escaped. False, with error
// set, when the file cannot be read again as it was.
bool DescribeCapture(const Capture& capture, uint64_t commands, WindowSize asked,
                     const std::function<void(const std::string&)>& write, std::string* error);

// A frame is what the host showed: the tasks after the last one make none.
// "after frame 302: 1 task of a frame never shown, which runs but gives no
// picture", as --info and the replay both say it; empty when there are none.
std::string TasksAfterLastFrame(const Capture& capture);
