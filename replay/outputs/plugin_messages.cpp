/*
 * Tallies message lines by their exact text and turns the tallies into report lines. CountMessage
 * joins caption and text and hands them to CountLine, which updates one tally; TaskMessageLines
 * and ReplayMessageLines read the tallies without changing them, so printing does not disturb the
 * counting.
 */
#include "replay/outputs/plugin_messages.h"

namespace {
void Count(MessageCount* count, size_t frameNumber) {
  // A tally still at 0 takes its first frame here. That is how others starts; a kept text is
  // stored with a count of 1 and its first frame already set.
  if (count->count++ == 0) count->firstFrame = frameNumber;
  count->lastFrame = frameNumber;
}

// "3 lines more, of other texts"
std::string OtherTexts(size_t count) {
  return std::to_string(count) + (count == 1 ? " line" : " lines") + " more, of other texts";
}

// "in frame 3", "first in frame 3, last in frame 9"
std::string Frames(const MessageCount& count) {
  const std::string first = std::to_string(count.firstFrame);
  return count.firstFrame == count.lastFrame ? "in frame " + first
                                              : "first in frame " + first + ", last in frame " +
                                                    std::to_string(count.lastFrame);
}
}  // namespace

void CountLine(MessageCounts* counts, size_t frameNumber, const std::string& line) {
  for (MessageCount& count : counts->texts) {
    if (count.text != line) continue;
    Count(&count, frameNumber);
    return;
  }
  // Tested after the search, so a text already kept goes on being counted by itself when the table
  // is full; the 33rd distinct text and those after it share others.
  if (counts->texts.size() == MessageTextsKept) {
    Count(&counts->others, frameNumber);
    return;
  }
  counts->texts.push_back({line, 1, frameNumber, frameNumber});
}

void CountMessage(MessageCounts* counts, size_t frameNumber, const char* caption, const char* text) {
  CountLine(counts, frameNumber, std::string(caption) + ": " + text);
}

std::vector<std::string> TaskMessageLines(size_t frameNumber, const MessageCounts& counts) {
  std::vector<std::string> lines;
  for (const MessageCount& count : counts.texts) {
    lines.push_back("frame " + std::to_string(frameNumber) + ": " + count.text +
                    (count.count > 1 ? " (" + std::to_string(count.count) + " times)" : ""));
  }
  if (counts.others.count) lines.push_back("frame " + std::to_string(frameNumber) + ": " + OtherTexts(counts.others.count));
  return lines;
}

std::vector<std::string> ReplayMessageLines(const MessageCounts& counts) {
  std::vector<std::string> lines;
  for (const MessageCount& count : counts.texts) {
    // One line in frame 3 gives "(in frame 3)", two give "(2 times, in frame 3)".
    lines.push_back(count.text + " (" + (count.count == 1 ? "" : std::to_string(count.count) + " times, ") +
                    Frames(count) + ")");
  }
  if (counts.others.count) lines.push_back(OtherTexts(counts.others.count) + " (" + Frames(counts.others) + ")");
  return lines;
}
