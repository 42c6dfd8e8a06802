// --against: this build's picture after each draw against the other's, and
// the commands the two walk.
#include <cstdio>

#include "replay/analysis/build_parting.h"
#include "replay/analysis/frame_compare.h"
#include "replay/analysis/peer_replay.h"
#include "replay/tool/debug_part.h"

namespace {
struct BuildComparison : DebuggerPart {
  std::shared_ptr<FrameRun> run;
  std::string against;
  int tolerance = 0;
  PeerReplay peer;
  PartingFinder finder{&peer, 0, {}, {}};
  size_t framesTold = 0;  // that differ

  ~BuildComparison() override { FinishPeerReplay(&peer); }

  bool NamesCommands() const override { return true; }
  bool ReadsSentRecords() const override { return true; }

  void PictureAfterDraw(size_t frame, const Draw& draw) override {
    if (run->context.chosen(frame)) finder.Draw(frame, draw, run->Picture(), [&] { return run->State(); });
  }

  // The frame's end: the other build's further draws, then the frames.
  void FrameEnds(size_t frame, const RgbaImage& image) override {
    if (!run->context.chosen(frame)) return;
    FrameDebugResult* result = run->result;
    const std::vector<TracedCommand>& commands = run->commands;
    const std::vector<TaskReport>& tasks = run->tasks;
    if (!finder.ReachFrameEnd(frame, image, [&] { return run->State(); })) {
      if (result->pluginError.empty()) {
        const std::string failure = peer.Failure();
        result->pluginError =
            "the replay with " + against + " failed: " + (failure.empty() ? "it has no frame " + std::to_string(frame + 1) : failure);
      }
      return;
    }
    const FrameComparison whole = CompareFrames(image, peer.Picture(), tolerance);
    const WalkComparison walks = CompareWalks(commands, tasks, *peer.walk);
    peer.Release();
    // A walk compared in part says so, and is no difference.
    const std::string uncompared = walks.uncompared.empty() ? "" : "  " + walks.uncompared + "\n";
    if (whole.differing || !walks.parting.empty()) {
      ReportParting(frame, whole.differing, walks.parting.empty() ? uncompared : walks.parting, !walks.parting.empty());
    } else if (!uncompared.empty()) {
      std::printf("frame %zu: 0 pixels differ from %s\n%s", frame + 1, against.c_str(), uncompared.c_str());
    }
    finder.parting.reset();
  }

  // The first frame that differs is told in full: where the builds part, the
  // pictures there and both states. Each later one gets a line, as a long
  // run would otherwise print both states for every frame; --frames N tells
  // frame N's in full, and the report holds them all.
  void ReportParting(size_t frame, size_t differing, const std::string& walks, bool walksPart) {
    FrameDebugResult* result = run->result;
    result->framesDiffer = true;
    const bool inFull = framesTold++ == 0;
    if (framesTold == 2) {
      std::printf("# each other frame that differs in a line; --frames N tells frame N's in full\n");
    }
    std::printf("frame %zu: %zu pixels differ from %s", frame + 1, differing, against.c_str());
    const std::string walksToo = inFull || !walksPart ? "" : "; their walks part too";
    if (!differing || !finder.parting) {
      std::printf("%s%s\n", differing ? "; every difference stands from the frame's start" : "", walksToo.c_str());
      if (inFull) std::fputs(walks.c_str(), stdout);
      return;
    }
    const Parting& parting = *finder.parting;
    const Draw& draw = parting.draw;
    std::printf("; they part at %s%s%s\n", run->DrawText(draw).c_str(),
                parting.theirsMissing ? ", which the other build does not make" : "", walksToo.c_str());
    if (!inFull) return;
    std::fputs(walks.c_str(), stdout);
    const std::string ours = StepPath(run->context.framePath(frame), draw.number);
    const std::string theirs = WithSuffix(ours, "-against");
    const std::string difference = DifferencePath(ours);
    const FrameComparison comparison = CompareFrames(parting.ours, parting.theirs, tolerance);
    const RgbaImage& shown = comparison.difference.pixels.empty() ? parting.ours : comparison.difference;
    // Options that answer on the terminal tell the parting without its pictures.
    if (run->context.partingPictures) {
      if (!WritePicture(ours, parting.ours, &result->outputError) ||
          !WritePicture(theirs, parting.theirs, &result->outputError) ||
          !WritePicture(difference, shown, &result->outputError)) {
        return;
      }
      std::printf("  this build's picture %s, the other's %s, the difference %s\n", ours.c_str(), theirs.c_str(),
                  difference.c_str());
    }
    std::printf("# the state there with this build\n%s# the state there with %s\n%s", parting.ourState.c_str(),
                against.c_str(), parting.theirState.c_str());
  }
};

// The second replay starts as the part is made, before this process loads
// its plugin.
std::unique_ptr<DebuggerPart> MakeBuildComparison(const DebuggerPartSetup& setup) {
  auto part = std::make_unique<BuildComparison>();
  const FrameDebugContext& context = setup.run->context;
  part->run = setup.run;
  part->against = setup.options.against;
  part->tolerance = part->finder.tolerance = context.tolerance;
  if (!StartPeerReplay(setup.options.against, context.replay, context.chosen, &part->peer,
                       &setup.run->result->pluginError)) {
    return nullptr;
  }
  ReplayHooks tasks;
  tasks.taskEnded = [run = setup.run](size_t frame, const TaskReport& report) {
    if (run->context.chosen(frame)) run->tasks.push_back(report);
  };
  Subscribe(setup.hooks, std::move(tasks));
  return part;
}

const bool registered = RegisterDebuggerPart({
    10,
    [](const FrameDebugOptions& options, const FrameDebugContext&) { return !options.against.empty(); },
    MakeBuildComparison,
});
}  // namespace
