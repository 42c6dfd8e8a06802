// --why: every triangle of the frame over the pixel, and what kept each
// from leaving its colour there.
#include <cstdio>

#include "replay/tool/debug_part.h"

namespace {
struct WhyPixel : DebuggerPart {
  std::shared_ptr<FrameRun> run;
  std::array<uint32_t, 2> pixel;
  PixelQuestion question;

  bool NamesCommands() const override { return true; }
  bool ReadsSentRecords() const override { return true; }

  void CommandRan(size_t frame, const TracedCommand&, const Draw* made) override {
    if (run->context.chosen(frame) && made && made->kind == DrawKind::TriangleBatch) {
      question.BatchComes(*made, run->PlaceBatch(*made));
    }
  }

  void PictureAfterDraw(size_t frame, const Draw& draw) override {
    if (run->context.chosen(frame)) run->Judge(&question, pixel, draw);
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
      return part;
    },
});
}  // namespace
