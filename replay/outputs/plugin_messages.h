// The plugin's messages as the replay tool tells them, each text once with
// how often it came: a line a text for a task, under it in the listing and
// the report ("frame 3: Message: Triangle limit hit! (2 times)"), and for
// the whole replay at its end, as the emulator's log counts them. The task
// warnings of the plugin's reports are counted the same way.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct MessageCount {
  std::string text;  // "caption: text", as the plugin prints it without a host
  size_t count;
  size_t firstFrame, lastFrame;  // from 1
};

// So many texts are told each with its count; the texts after them, which a
// plugin that puts numbers in its texts could make without end, are counted
// together, so that counting holds as much whatever the input.
inline constexpr size_t MessageTextsKept = 32;

struct MessageCounts {
  std::vector<MessageCount> texts;  // in the order they first came
  MessageCount others{};            // every text past the first MessageTextsKept; its own text empty
  void clear() { *this = {}; }
};

void CountLine(MessageCounts* counts, size_t frameNumber, const std::string& line);
void CountMessage(MessageCounts* counts, size_t frameNumber, const char* caption, const char* text);
// "frame 3: Message: Triangle limit hit! (2 times)", a line a text.
std::vector<std::string> TaskMessageLines(size_t frameNumber, const MessageCounts& counts);
// "Message: Triangle limit hit! (240 times, first in frame 12, last in frame 702)".
std::vector<std::string> ReplayMessageLines(const MessageCounts& counts);
