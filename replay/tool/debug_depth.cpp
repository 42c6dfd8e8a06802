// --depth: beside each picture written, the depth buffer as it stood for
// that picture, as a grey picture scaled over the steps the frame uses.
#include <cmath>
#include <cstdio>

#include "replay/analysis/draw_overlay.h"
#include "replay/tool/debug_part.h"

namespace {
struct DepthPictures : DebuggerPart {
  std::shared_ptr<FrameRun> run;
  FrameDebugOptions options;
  uint32_t untilDraw = 0;  // the batch --until waits for
  DepthBuffer depth;

  bool UntilFrame(size_t frame) const { return options.until && options.until->frame == frame + 1; }

  void Write(size_t frame, const std::string& picturePath) {
    ReadDepthBuffer(&depth);
    uint32_t nearest = 0, farthest = 0;
    const RgbaImage picture = DepthPicture(depth, &nearest, &farthest);
    const std::string path = DepthPath(picturePath);
    run->context.pictures->Write(path, picture);
    const double largest = std::ldexp(1.0, static_cast<int>(depth.bits)) - 1;
    if (nearest == static_cast<uint32_t>(largest)) {
      std::printf("frame %zu: depth %s, every pixel holds the clear value (white) of the %u-bit depth buffer\n",
                  frame + 1, path.c_str(), depth.bits);
      return;
    }
    std::printf("frame %zu: depth %s, steps %u (%.6f, black) to %u (%.6f, light grey) of the %u-bit depth buffer; "
                "white: the clear value\n",
                frame + 1, path.c_str(), nearest, largest ? nearest / largest : 0.0, farthest,
                largest ? farthest / largest : 0.0, depth.bits);
  }

  void PictureAfterDraw(size_t frame, const Draw& draw) override {
    if (options.steps && run->context.chosen(frame)) Write(frame, StepPath(run->context.framePath(frame), draw.number));
    if (UntilFrame(frame) && untilDraw == draw.number && run->context.framesWritten) {
      Write(frame, run->context.framePath(frame));
    }
  }

  void StateAfterCommand(size_t frame, uint32_t command) override {
    if (!UntilFrame(frame) || options.until->command != command) return;
    if (run->lastMade && run->lastMade->kind == DrawKind::TriangleBatch) {
      untilDraw = run->lastMade->number;
    } else if (run->context.framesWritten) {
      Write(frame, run->context.framePath(frame));
    }
  }

  // A whole frame's picture.
  void FrameEnds(size_t frame, const RgbaImage&) override {
    if (run->context.chosen(frame) && run->context.framesWritten && !UntilFrame(frame) &&
        !(options.state && options.state->frame == frame + 1)) {
      Write(frame, run->context.framePath(frame));
    }
  }
};

const bool registered = RegisterDebuggerPart({
    47,
    [](const FrameDebugOptions& options, const FrameDebugContext&) { return options.depth; },
    [](const DebuggerPartSetup& setup) -> std::unique_ptr<DebuggerPart> {
      auto part = std::make_unique<DepthPictures>();
      part->run = setup.run;
      part->options = setup.options;
      return part;
    },
});
}  // namespace
