// --overlay: the picture of the draw --until stops at, or of each draw of
// --steps, with that draw's overlays on it, drawn again by GL
// (analysis/draw_overlay.h) as the plugin drew it.
#include <algorithm>
#include <cstdio>

#include "replay/analysis/draw_overlay.h"
#include "replay/playback/gl_calls_seen.h"
#include "replay/playback/picture_readback.h"
#include "replay/tool/debug_part.h"

namespace {
struct OverlayPictures : DebuggerPart {
  std::shared_ptr<FrameRun> run;
  FrameDebugOptions options;
  size_t frame = SIZE_MAX;  // that runs
  // GL's state and depth buffer as the plugin began its last triangles and
  // its last quad.
  struct Begun {
    DrawSetting setting{};
    DepthBuffer depth;
  } triangles, quad;
  std::vector<uint16_t> writes;  // the draws of the frame so far that passed at each pixel
  std::optional<Draw> lastDrawn;  // of the frame, with its marks
  DrawMarks marks;
  DrawSetting setting{};
  uint32_t untilDraw = 0;  // the batch --until waits for

  OverlayPictures() {
    WatchDrawStarts([this](bool begunTriangles) { Begins(begunTriangles); });
  }
  ~OverlayPictures() override { WatchDrawStarts(nullptr); }

  bool NamesCommands() const override { return true; }

  bool UntilFrame(size_t f) const { return options.until && options.until->frame == f + 1; }
  bool Wanted(size_t f) const { return (options.steps && run->context.chosen(f)) || UntilFrame(f); }

  void Begins(bool begunTriangles) {
    if (frame == SIZE_MAX || !Wanted(frame)) return;
    Begun& begun = begunTriangles ? triangles : quad;
    begun.setting = ReadDrawSetting();
    if (begun.setting.depthTest) {
      ReadDepthBuffer(&begun.depth);
    } else {
      begun.depth.values.clear();
    }
  }

  void PictureAfterDraw(size_t f, const Draw& draw) override {
    if (draw.number == 1) {
      frame = f;
      writes.assign(size_t{PictureWidth()} * PictureHeight(), 0);
      lastDrawn.reset();
    }
    if (!Wanted(f) || draw.kind == DrawKind::DepthClear) return;
    run->Picture();  // read before anything is drawn again
    const bool batch = draw.kind == DrawKind::TriangleBatch;
    std::vector<std::array<float, 3>> vertices;
    if (batch) {
      const SentBatch& sent = LastTrianglesSent();
      for (size_t i = 0; i < std::min(sent.count, SentBatch::Kept); ++i) vertices.push_back(sent.vertices[i].position);
    } else {
      const SentQuad& sent = LastQuadSent();
      for (size_t i = 0; i < std::min<size_t>(sent.count, 4); ++i) vertices.push_back({sent.vertices[i][0], sent.vertices[i][1], 0});
    }
    const Begun& begun = batch ? triangles : quad;
    setting = begun.setting;
    MarkDraw(setting, begun.depth, vertices.data(), vertices.size(), batch, &marks);
    for (size_t i = 0; i < writes.size() && i < marks.marks.size(); ++i) {
      if ((marks.marks[i] & Passed) && writes[i] < UINT16_MAX) ++writes[i];
    }
    lastDrawn = draw;
    if (options.steps && run->context.chosen(f)) Write(f, StepPath(run->context.framePath(f), draw.number), draw);
    if (UntilFrame(f) && untilDraw == draw.number) Write(f, run->context.framePath(f), draw);
  }

  void StateAfterCommand(size_t f, uint32_t command) override {
    if (!UntilFrame(f) || options.until->command != command) return;
    if (run->lastMade && run->lastMade->kind == DrawKind::TriangleBatch) {
      untilDraw = run->lastMade->number;
    } else if (lastDrawn) {
      Write(f, run->context.framePath(f), *lastDrawn);
    } else {
      std::printf("frame %zu: no fill rectangle or triangle batch is drawn by command %u, so there is no overlay\n",
                  f + 1, command);
    }
  }

  void Write(size_t f, const std::string& picturePath, const Draw& draw) {
    for (OverlayKind kind : options.overlays) {
      const std::string path = OverlayPath(picturePath, kind);
      run->context.pictures->Write(path, OverlayPicture(kind, run->Picture(), marks, setting, writes));
      std::printf("frame %zu, %s: %s %s; %s\n", f + 1, run->DrawText(draw).c_str(), OverlayKindName(kind),
                  path.c_str(), OverlayLegend(kind, writes).c_str());
    }
  }
};

const bool registered = RegisterDebuggerPart({
    45,
    [](const FrameDebugOptions& options, const FrameDebugContext&) { return !options.overlays.empty(); },
    [](const DebuggerPartSetup& setup) -> std::unique_ptr<DebuggerPart> {
      auto part = std::make_unique<OverlayPictures>();
      part->run = setup.run;
      part->options = setup.options;
      return part;
    },
});
}  // namespace
