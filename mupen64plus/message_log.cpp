/*
 * Keeps a small table of texts already logged and turns their repeats into counts. LogMessage
 * writes a new text at once; a repeat only raises its count until a minute has passed since the
 * last line for it. FlushMessageCounts writes the counts still owed and empties the table, so each
 * text then counts as new.
 */
#include "mupen64plus/message_log.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr int64_t CountInterval = 60;

struct Message {
  char text[160];
  int level;
  uint32_t count;
  uint32_t logged;
  int64_t loggedAt;
};

// The plugin has a handful of texts; any beyond these are logged every time.
Message Messages[8];
int Remembered;

void LogCount(LogWriter write, Message& message, int64_t now) {
  char line[sizeof message.text + 32];
  std::snprintf(line, sizeof line, "%.*s (%u times)", static_cast<int>(sizeof message.text - 1), message.text,
                message.count);
  write(message.level, line);
  message.logged = message.count;
  message.loggedAt = now;
}
}  // namespace

void LogMessage(LogWriter write, int level, const char* text, int64_t now) {
  for (int i = 0; i < Remembered; ++i) {
    Message& message = Messages[i];
    if (message.level != level || std::strncmp(message.text, text, sizeof message.text) != 0) continue;
    ++message.count;
    // A text logged at second 0 and repeated at 20 and 60 gives "(3 times)" at 60: the count
    // includes the first.
    if (now - message.loggedAt >= CountInterval) LogCount(write, message, now);
    return;
  }
  write(level, text);
  // A text that would not fit with its terminator is not remembered, which keeps the strcpy below
  // in bounds.
  if (Remembered == sizeof Messages / sizeof Messages[0] || std::strlen(text) >= sizeof Messages[0].text) return;
  Message& added = Messages[Remembered++];
  std::strcpy(added.text, text);
  added.level = level;
  added.count = added.logged = 1;
  added.loggedAt = now;
}

void FlushMessageCounts(LogWriter write, int64_t now) {
  for (int i = 0; i < Remembered; ++i) {
    if (Messages[i].count > Messages[i].logged) LogCount(write, Messages[i], now);
  }
  Remembered = 0;
}
