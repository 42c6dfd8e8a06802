// Message boxes as lines in the emulator's log. The log has no box to
// dismiss, so a message that comes back every few frames (the triangle limit)
// would flood it: each text is logged the first time it comes, its repeats
// are counted, and the count is logged at most once a minute and when the
// game starts or ends, as "Triangle limit hit! (400 times)".
#pragma once

#include <cstdint>

using LogWriter = void (*)(int level, const char* text);

// now: seconds on a clock that never goes back.
void LogMessage(LogWriter write, int level, const char* text, int64_t now);
// Logs the counts not logged yet and forgets every text.
void FlushMessageCounts(LogWriter write, int64_t now);
