/*
 * Turns a loaded capture into a readable summary, handed to a callback in pieces. DescribeCapture
 * writes the heading, then walks the records through VisitCaptureEvents: a game record is
 * described on the spot by DescribeGame, tasks are counted, and the distance from one UpdateScreen
 * record to the next goes into FrameSizes. The totals come last, since the tasks and frame sizes
 * are known only after the walk. The frame count and the range to walk come from the earlier scan,
 * so the capture has to be loaded first.
 */
#include "replay/inputs/capture_info.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "replay/inputs/printable_text.h"

namespace {
// Whole multiples of 1 MiB are named as such: 4194304 gives "4 MiB", while 4194305 leaves a
// remainder of 1 and is written out in bytes.
std::string Size(uint32_t bytes) {
  if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return Grouped(bytes) + " bytes";
}

// Bytes per frame, counted so that memory stays bounded whatever the file
// holds: each size below 64 KiB in a bucket of its own, the larger ones (at
// most one for every 64 KiB of the file) as they are.
struct FrameSizes {
  static constexpr uint64_t Buckets = 1 << 16;
  std::vector<uint64_t> counts = std::vector<uint64_t>(Buckets);
  std::vector<uint64_t> large;
  uint64_t total = 0;
  void Add(uint64_t size) {
    ++total;
    if (size < Buckets) {
      ++counts[size];
    } else {
      large.push_back(size);
    }
  }
  // The n-th smallest, from 0.
  uint64_t Nth(uint64_t n) {
    // Each bucket passed takes its count off n, which turns n into the rank among the sizes left.
    // With two frames of 100 bytes and one of 200, n = 2 drops to 0 at bucket 100 and stops at
    // 200. What remains of n after the last bucket is an index into large, so n must be below
    // total.
    for (uint64_t size = 0; size < Buckets; ++size) {
      if (n < counts[size]) return size;
      n -= counts[size];
    }
    // This reorders large, which later calls can bear because they ask for ranks and not for the
    // order of arrival.
    std::nth_element(large.begin(), large.begin() + static_cast<std::ptrdiff_t>(n), large.end());
    return large[n];
  }
};

std::string Place(uint32_t width, uint32_t height, uint32_t x, uint32_t y) {
  return std::to_string(width) + " x " + std::to_string(height) + " at " + std::to_string(x) + "," + std::to_string(y);
}

// What the record says, then what the replay takes: the recorded RDRAM, and
// the recorded window and place, or the window asked for.
std::string DescribeGame(size_t number, const CapturedGameInfo& game, WindowSize asked) {
  char crcs[32];
  std::snprintf(crcs, sizeof crcs, "%08X %08X", game.crc1, game.crc2);
  // True when the recorded picture covers its window exactly; a window asked for is then filled,
  // and otherwise keeps the picture at 4:3.
  const bool stretched = game.pictureX == 0 && game.pictureY == 0 && game.pictureWidth == game.windowWidth &&
                         game.pictureHeight == game.windowHeight;
  const std::string window = std::to_string(game.windowWidth) + " x " + std::to_string(game.windowHeight);
  const std::string picture = Place(game.pictureWidth, game.pictureHeight, game.pictureX, game.pictureY);
  const std::string replayed =
      asked.width ? std::to_string(asked.width) + " x " + std::to_string(asked.height) + " (--size), the picture " +
                        (stretched ? "stretched over it" : "fitted 4:3 in it")
                  : window + ", the picture " + picture;
  auto named = [](const std::string& text) { return text.empty() ? std::string("(unnamed)") : PrintableText(text); };
  return "game " + std::to_string(number) + ": \"" + PrintableText(game.name) + "\", CRCs " + crcs + "\n  RDRAM " +
         Size(game.rdramSize) + ", window " + window + ", picture " + picture +
         (stretched ? " (the whole window)" : "") + "\n  written by " + named(game.writer) + " in " + named(game.host) +
         "\n  replayed with RDRAM " + Size(game.rdramSize) + " in a window of " + replayed + "\n";
}
}  // namespace

bool DescribeCapture(const Capture& capture, uint64_t commands, WindowSize asked,
                     const std::function<void(const std::string&)>& write, std::string* error) {
  write(capture.file + ": capture of format version " + std::to_string(capture.version) + ", " +
        Grouped(capture.end) + " bytes replayed\n");
  if (capture.version < 2) {
    write("games: their RDRAM (8 MiB taken), window (640 x 480 taken) and host are not recorded in version 1\n");
    if (asked.width) {
      write("  replayed in a window of " + std::to_string(asked.width) + " x " + std::to_string(asked.height) +
            " (--size), the picture stretched over it\n");
    }
  }
  size_t gameCount = 0, tasks = 0;
  FrameSizes frameBytes;
  // The first frame is measured from the end of the carried state, so the game and RomOpen records
  // before it count towards it.
  uint64_t frameStart = capture.records;
  const bool read = VisitCaptureEvents(capture, false, [&](const CaptureEvent& event) {
    if (event.type == GameRecord) write(DescribeGame(++gameCount, ReadGameRecord(event.payload), asked));
    if (event.type == ProcessDListRecord) ++tasks;
    if (event.type == UpdateScreenRecord) {
      // UpdateScreen has no payload, so the record ends with its header and the next frame starts
      // there. Records after the last UpdateScreen belong to no measured frame.
      const uint64_t end = event.offset + RecordHeaderSize;
      frameBytes.Add(end - frameStart);
      frameStart = end;
    }
    return true;
  }, error);
  // What was handed to write before the failure stays written; only the totals are left out.
  if (!read) return false;
  std::string text = "frames " + Grouped(capture.frames) + ", tasks " + Grouped(tasks) + ", commands " +
                     Grouped(commands) + "\n";
  if (const std::string after = TasksAfterLastFrame(capture); !after.empty()) text += after + "\n";
  if (const uint64_t frames = frameBytes.total) {
    // The lower middle of an even count.
    const uint64_t smallest = frameBytes.Nth(0), median = frameBytes.Nth((frames - 1) / 2);
    text += "bytes per frame: smallest " + Grouped(smallest) + ", median " + Grouped(median) + ", largest " +
            Grouped(frameBytes.Nth(frames - 1)) + "\n";
  }
  write(text);
  return true;
}

std::string TasksAfterLastFrame(const Capture& capture) {
  const size_t tasks = capture.tasksAfterLastFrame;
  if (tasks == 0) return {};
  return "after frame " + Grouped(capture.frames) + ": " + Grouped(tasks) + (tasks == 1 ? " task" : " tasks") +
         " of a frame never shown, which " + (tasks == 1 ? "runs" : "run") + " but " + (tasks == 1 ? "gives" : "give") +
         " no picture";
}
