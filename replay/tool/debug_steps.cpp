// --steps: the picture after each draw of the frames chosen.
#include "replay/tool/debug_part.h"

namespace {
struct StepPictures : DebuggerPart {
  std::shared_ptr<FrameRun> run;

  void PictureAfterDraw(size_t frame, const Draw& draw) override {
    if (run->context.chosen(frame)) {
      run->context.pictures->Write(StepPath(run->context.framePath(frame), draw.number), run->Picture());
    }
  }
};

const bool registered = RegisterDebuggerPart({
    60,
    [](const FrameDebugOptions& options, const FrameDebugContext&) { return options.steps; },
    MakePart<StepPictures>,
});
}  // namespace
