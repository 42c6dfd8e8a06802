// --list: each command of the frames chosen, a line each, with its number in
// the frame and the draw it made, and the depth clear at each task's start;
// with --records, under each command the records it read.
#pragma once

#include <cstddef>
#include <functional>

#include "replay/playback/replay.h"

// Subscribe it after the frame debugger, so that a command's line comes
// before what the debugger says of it.
void ListCommands(ReplayHooks* hooks, std::function<bool(size_t frame)> chosen, bool records);
