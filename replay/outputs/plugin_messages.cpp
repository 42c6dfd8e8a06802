#include "replay/outputs/plugin_messages.h"

void CountMessage(MessageCounts* counts, size_t frameNumber, const char* caption, const char* text) {
  const std::string line = std::string(caption) + ": " + text;
  for (MessageCount& count : *counts) {
    if (count.text != line) continue;
    ++count.count;
    count.lastFrame = frameNumber;
    return;
  }
  counts->push_back({line, 1, frameNumber, frameNumber});
}

std::vector<std::string> TaskMessageLines(size_t frameNumber, const MessageCounts& counts) {
  std::vector<std::string> lines;
  for (const MessageCount& count : counts) {
    lines.push_back("frame " + std::to_string(frameNumber) + ": " + count.text +
                    (count.count > 1 ? " (" + std::to_string(count.count) + " times)" : ""));
  }
  return lines;
}

std::vector<std::string> ReplayMessageLines(const MessageCounts& counts) {
  std::vector<std::string> lines;
  for (const MessageCount& count : counts) {
    const std::string first = std::to_string(count.firstFrame);
    lines.push_back(count.text + " (" +
                    (count.count == 1 ? "in frame " + first
                                      : std::to_string(count.count) + " times, first in frame " + first +
                                            ", last in frame " + std::to_string(count.lastFrame)) +
                    ")");
  }
  return lines;
}
