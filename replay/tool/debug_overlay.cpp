// --overlay: the picture of the draw --until stops at, or of each draw of
// --steps, with that draw's overlays on it, drawn again by GL
// (analysis/draw_overlay.h) as the plugin drew it.
#include <algorithm>
#include <cstdio>

#include "replay/analysis/draw_overlay.h"
#include "replay/tool/debug_part.h"

namespace {
struct OverlayPictures : DebuggerPart {
  std::shared_ptr<FrameRun> run;
  FrameDebugOptions options;
  DrawMarker marker;
  std::optional<Draw> lastDrawn;  // of the frame, whose marks the marker holds
  uint32_t untilDraw = 0;  // the batch --until waits for

  bool NamesCommands() const override { return true; }

  bool UntilFrame(size_t f) const { return options.until && options.until->frame == f + 1; }
  bool Wanted(size_t f) const { return (options.steps && run->context.chosen(f)) || UntilFrame(f); }

  void PictureAfterDraw(size_t f, const Draw& draw) override {
    if (draw.number == 1) {
      marker.armed = Wanted(f);
      marker.FrameStarts();
      lastDrawn.reset();
    }
    if (!Wanted(f) || draw.kind == DrawKind::DepthClear) return;
    run->Picture();  // read before anything is drawn again
    marker.Mark(draw);
    lastDrawn = draw;
    if (options.steps && run->context.chosen(f)) Write(f, StepPath(run->context.framePath(f), draw.number), draw);
    if (UntilFrame(f) && untilDraw == draw.number) Write(f, run->context.writtenPath(f), draw);
  }

  void StateAfterCommand(size_t f, uint32_t command) override {
    if (!UntilFrame(f) || options.until->command != command) return;
    if (run->lastMade && run->lastMade->kind == DrawKind::TriangleBatch) {
      untilDraw = run->lastMade->number;
    } else if (lastDrawn) {
      Write(f, run->context.writtenPath(f), *lastDrawn);
    } else {
      std::printf("frame %zu: no fill rectangle or triangle batch is drawn by command %u, so there is no overlay\n",
                  f + 1, command);
    }
  }

  void Write(size_t f, const std::string& picturePath, const Draw& draw) {
    for (OverlayKind kind : options.overlays) {
      const std::string path = OverlayPath(picturePath, kind);
      run->context.pictures->Write(
          path, OverlayPicture(run->Picture(), OverlayLayer(kind, marker.marks, marker.setting, marker.writes)));
      std::printf("frame %zu, %s: %s %s; %s\n", f + 1, run->DrawText(draw).c_str(), OverlayKindName(kind),
                  path.c_str(), OverlayLegend(kind, marker.writes).c_str());
    }
  }
};

const bool registered = RegisterDebuggerPart({
    45,
    [](const FrameDebugOptions& options, const FrameDebugContext&) { return !options.overlays.empty(); },
    MakePart<OverlayPictures>,
});
}  // namespace
