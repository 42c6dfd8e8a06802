/*
 * Finds where two builds' replays of a frame first differ, by picture and by the commands walked.
 * PartingFinder::Draw takes each draw of this build, matches it with the peer's waiting event and
 * compares the pictures; ReachFrameEnd then takes the draws the peer still has in that frame. Both
 * fill parting only while it is empty, so the first difference stays. CompareWalks works apart
 * from them, on two finished records, and returns text.
 */
#include "replay/analysis/build_parting.h"

#include <algorithm>

#include <cstdio>

#include "task_report/task_report_text.h"
#include "replay/analysis/frame_state.h"
#include "replay/inputs/printable_text.h"
#include "replay/outputs/command_text.h"

namespace {
// Both states, each with the lines marked whose facts the other's holds otherwise.
Parting PartAt(const Draw& draw, bool theirsMissing, const RgbaImage& ours, const RgbaImage& theirs,
               const std::string& ourState, const std::string& theirState) {
  return Parting{draw, theirsMissing, ours, theirs, MarkStateDifferences(ourState, theirState),
                 MarkStateDifferences(theirState, ourState)};
}
std::string CommandText(uint32_t number, uint32_t address, uint32_t w0, uint32_t w1) {
  // The longest text is 52 characters, with a ten-digit number and three words of eight hex
  // digits, so 64 bytes hold it whole.
  char text[64];
  std::snprintf(text, sizeof text, "command %u at 0x%08X, %08X %08X ", number, address, w0, w1);
  return text + DescribeCommand(w0, w1);
}

std::string TaskLines(const char* whose, const TaskReport* reports, size_t count) {
  std::string lines;
  for (size_t i = 0; i < count; ++i) {
    TaskWarning warnings[2];
    const int found = DescribeTaskReport(reports[i], warnings);
    for (int w = 0; w < found; ++w) {
      lines += "  " + std::string(whose) + " task " + std::to_string(i + 1) + ": " + warnings[w].text + "\n";
    }
  }
  return lines;
}
}  // namespace

WalkComparison CompareWalks(const std::vector<TracedCommand>& ours, const std::vector<TaskReport>& ourTasks,
                            const PeerWalk& theirs) {
  const size_t kept = std::min<size_t>(theirs.commands, PeerWalk::Kept);
  size_t first = 0;
  while (first < ours.size() && first < kept && ours[first].address == theirs.walked[first].address &&
         ours[first].w0 == theirs.walked[first].w0 && ours[first].w1 == theirs.walked[first].w1) {
    ++first;
  }
  const size_t keptTasks = std::min<size_t>(theirs.tasks, PeerWalk::KeptTasks);
  // The lengths are compared first: only when they are equal is ourTasks known to hold the
  // keptTasks entries std::equal reads.
  const bool tasksDiffer =
      ourTasks.size() != theirs.tasks ||
      !std::equal(ourTasks.begin(), ourTasks.begin() + static_cast<std::ptrdiff_t>(keptTasks), theirs.taskReports,
                  [](const TaskReport& a, const TaskReport& b) {
                    return a.Ending == b.Ending && a.CommandsRun == b.CommandsRun;
                  });
  // Reaching the end of the peer's kept commands counts as agreement so far; the totals compared
  // next catch a walk of another length. With 10 commands here and 12 there, the first 10 alike,
  // this is true, yet the text below names command 11, where this build has none.
  const bool commandsAgree = first == ours.size() || (first == kept && kept < theirs.commands);
  if (commandsAgree && ours.size() == theirs.commands && !tasksDiffer) {
    std::string uncompared;
    if (kept < theirs.commands) {
      uncompared = "the commands past the first " + Grouped(kept) + " of the frame's " + Grouped(theirs.commands) +
                   " were counted, not compared";
    }
    if (keptTasks < theirs.tasks) {
      uncompared += std::string(uncompared.empty() ? "" : "; ") + "how the tasks past the first " + Grouped(keptTasks) +
                    " of the frame's " + Grouped(theirs.tasks) + " ended was counted, not compared";
    }
    return {{}, uncompared};
  }
  const uint32_t number = static_cast<uint32_t>(first + 1);
  std::string text = "  the builds' walks part at command " + std::to_string(number) + ": this build's is ";
  text += first < ours.size() ? CommandText(number, ours[first].address, ours[first].w0, ours[first].w1)
                              : std::string("none, its walk has ended");
  text += "; the other's is ";
  if (first < kept) {
    const WalkedCommand& command = theirs.walked[first];
    text += CommandText(number, command.address, command.w0, command.w1);
  } else {
    text += first < theirs.commands ? "past the commands kept" : "none, its walk has ended";
  }
  text += "\n  this build walked " + std::to_string(ours.size()) + " commands, the other " +
          std::to_string(theirs.commands) + "\n";
  return {text + TaskLines("this build's", ourTasks.data(), ourTasks.size()) +
              TaskLines("the other build's", theirs.taskReports, keptTasks),
          {}};
}

bool MarkDifferingPixels(const RgbaImage& ours, const RgbaImage& theirs, int tolerance, std::vector<bool>* marked) {
  if (ours.pixels.size() != theirs.pixels.size()) {
    // Another size marks every pixel, which is news only if one was still unmarked or no marks
    // existed yet.
    const bool added = std::find(marked->begin(), marked->end(), false) != marked->end() || marked->empty();
    marked->assign(ours.pixels.size() / 4, true);
    return added;
  }
  bool added = false;
  marked->resize(ours.pixels.size() / 4);
  for (size_t pixel = 0; pixel < marked->size(); ++pixel) {
    bool differs = false;
    for (size_t channel = 0; channel < 3; ++channel) {
      const int difference = ours.pixels[4 * pixel + channel] - theirs.pixels[4 * pixel + channel];
      differs = differs || difference > tolerance || -difference > tolerance;
    }
    // Reads the old mark before the next line replaces it. Marks do not pile up: a pixel that
    // agrees again loses its mark and counts as added if it differs later.
    added = added || (differs && !(*marked)[pixel]);
    (*marked)[pixel] = differs;
  }
  return added;
}

// ::Draw is the type; inside the struct, plain Draw names this method.
void PartingFinder::Draw(size_t frame, const ::Draw& draw, const RgbaImage& ours,
                         const std::function<std::string()>& ourState) {
  const PeerEvent& event = peer->Peek();
  // A build that failed, or never loaded, has no picture: the frame's end says why.
  if (event.kind == PeerEventKind::Done) return;
  const bool same = event.kind == PeerEventKind::Draw && event.frame == frame && event.draw.number == draw.number;
  const RgbaImage theirs = peer->Picture();
  // The marks are renewed even at a depth clear and after a parting is found, because the next
  // draw is judged against them.
  const bool added = MarkDifferingPixels(ours, theirs, tolerance, &differing);
  if (!parting && (!same || (added && draw.kind != DrawKind::DepthClear))) {
    parting = PartAt(draw, !same, ours, theirs, ourState(), peer->State());
  }
  // An event that does not match stays in place. If the peer waits at draw 8 while this build
  // makes 7, its 8 is still there for this build's 8.
  if (same) peer->Release();
}

bool PartingFinder::ReachFrameEnd(size_t frame, const RgbaImage& image, const std::function<std::string()>& ourState) {
  for (const PeerEvent* event = &peer->Peek(); event->kind == PeerEventKind::Draw && event->frame == frame;
       event = &peer->Peek()) {
    // Picture and state are taken before Release, while the peer still stands at this draw.
    if (!parting) parting = PartAt(event->draw, false, image, peer->Picture(), ourState(), peer->State());
    peer->Release();
  }
  const PeerEvent& event = peer->Peek();
  return event.kind == PeerEventKind::FrameEnd && event.frame == frame;
}
