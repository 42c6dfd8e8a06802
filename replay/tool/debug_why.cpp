// --why: every triangle of the frame over the pixel, and what kept each
// from leaving its colour there; with --until, of the frame as it stands
// there, as its picture does.
#include <cstdio>

#include "replay/tool/debug_part.h"

namespace {
struct WhyPixel : DebuggerPart {
  std::shared_ptr<FrameRun> run;
  std::array<uint32_t, 2> pixel;
  std::optional<CommandPoint> until;
  bool stopped = false;    // the frame stands where --until stops it
  uint32_t lastDraw = 0;   // the batch --until's command ends, whose picture stands a command later
  PixelQuestion question;

  bool NamesCommands() const override { return true; }
  bool ReadsSentRecords() const override { return true; }

  void CommandRan(size_t frame, const TracedCommand&, const Draw* made) override {
    if (!stopped && run->context.chosen(frame) && made && made->kind == DrawKind::TriangleBatch) {
      question.BatchComes(*made, run->PlaceBatch(*made));
    }
  }

  void PictureAfterDraw(size_t frame, const Draw& draw) override {
    if (stopped || !run->context.chosen(frame)) return;
    run->Judge(&question, pixel, draw);
    stopped = draw.number == lastDraw;
  }

  void StateAfterCommand(size_t frame, uint32_t command) override {
    if (!until || until->frame != frame + 1 || until->command != command) return;
    const std::optional<Draw>& made = run->lastMade;
    if (made && made->kind == DrawKind::TriangleBatch) {
      lastDraw = made->number;
    } else {
      stopped = true;
    }
  }

  void FrameEnds(size_t frame, const RgbaImage&) override {
    if (!run->context.chosen(frame)) return;
    std::fputs(question.Report(frame, [&](const Draw& d) { return run->DrawText(d); }).c_str(), stdout);
  }
};

const bool registered = RegisterDebuggerPart({
    30,
    [](const FrameDebugOptions& options, const FrameDebugContext&) { return options.why.has_value(); },
    [](const DebuggerPartSetup& setup) -> std::unique_ptr<DebuggerPart> {
      auto part = std::make_unique<WhyPixel>();
      part->run = setup.run;
      part->pixel = *setup.options.why;
      part->until = setup.options.until;
      return part;
    },
});
}  // namespace
