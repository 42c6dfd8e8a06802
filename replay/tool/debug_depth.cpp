// --depth: beside each picture written, the depth buffer as it stood for
// that picture, as a grey picture scaled over the steps the frame uses.
#include <cstdio>

#include "replay/analysis/draw_overlay.h"
#include "replay/tool/debug_part.h"

namespace {
// Each write goes beside a picture's own path: after every draw of a chosen frame with --steps, at
// the --until command, or at a frame's end when neither --until nor --state points into it. The
// depth is read at the moment of the write, so a hook has to call Write before anything more is
// drawn.
struct DepthPictures : DebuggerPart {
  std::shared_ptr<FrameRun> run;
  FrameDebugOptions options;
  uint32_t untilDraw = 0;  // the batch --until waits for
  DepthBuffer depth;

  // Frames count from 0 in the hooks and from 1 in the options: --until in frame 3 matches frame 2
  // here.
  bool UntilFrame(size_t frame) const { return options.until && options.until->frame == frame + 1; }

  void Write(size_t frame, const std::string& picturePath) {
    ReadDepthBuffer(&depth);
    uint32_t nearest = 0, farthest = 0;
    const RgbaImage picture = DepthPicture(depth, &nearest, &farthest);
    const std::string path = DepthPath(picturePath);
    run->context.pictures->Write(path, picture);
    std::printf("frame %zu: depth %s, %s\n", frame + 1, path.c_str(), DepthRangeText(depth, nearest, farthest).c_str());
  }

  void PictureAfterDraw(size_t frame, const Draw& draw) override {
    if (options.steps && run->context.chosen(frame)) Write(frame, StepPath(run->context.framePath(frame), draw.number));
    if (UntilFrame(frame) && untilDraw == draw.number && run->context.framesWritten) {
      Write(frame, run->context.writtenPath(frame));
    }
  }

  void StateAfterCommand(size_t frame, uint32_t command) override {
    if (!UntilFrame(frame) || options.until->command != command) return;
    // The command ended a batch that is still to be drawn, so its depth is taken in
    // PictureAfterDraw when the draw of that number arrives. After another command the buffer
    // already stands as wanted.
    if (run->lastMade && run->lastMade->kind == DrawKind::TriangleBatch) {
      untilDraw = run->lastMade->number;
    } else if (run->context.framesWritten) {
      Write(frame, run->context.writtenPath(frame));
    }
  }

  // A whole frame's picture.
  void FrameEnds(size_t frame, const RgbaImage&) override {
    if (run->context.chosen(frame) && run->context.framesWritten && !UntilFrame(frame) &&
        !(options.state && options.state->frame == frame + 1)) {
      Write(frame, run->context.writtenPath(frame));
    }
  }
};

const bool registered = RegisterDebuggerPart({
    47,
    [](const FrameDebugOptions& options, const FrameDebugContext&) { return options.depth; },
    MakePart<DepthPictures>,
});
}  // namespace
