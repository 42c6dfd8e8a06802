// --pixel: the pixel's history, every write that passed the depth test.
#include <cstdio>

#include "replay/analysis/gl_transform.h"
#include "replay/playback/gl_calls_seen.h"
#include "replay/playback/picture_readback.h"
#include "replay/tool/debug_part.h"

namespace {
// A triangle batch passes in two steps: CommandRan notes its triangles as candidates before it is
// drawn, and PictureAfterDraw judges which of them wrote the pixel and prints those. The history
// carries the candidates and the pixel's last colour from step to step, so each draw of a chosen
// frame has to be judged in turn, even one that prints nothing.
struct PixelHistory : DebuggerPart {
  std::shared_ptr<FrameRun> run;
  std::array<uint32_t, 2> pixel;
  PixelQuestion history;

  bool NamesCommands() const override { return true; }
  bool ReadsSentRecords() const override { return true; }

  void CommandRan(size_t frame, const TracedCommand&, const Draw* made) override {
    if (!run->context.chosen(frame) || !made || made->kind != DrawKind::TriangleBatch) return;
    history.x = pixel[0];
    history.y = pixel[1];
    // The corners are placed now, while the vertices and matrices of the batch still stand; later
    // commands may replace them.
    history.BatchComes(*made, run->PlaceBatch(*made));
  }

  // After a draw: a line for each write that passed every test, the colour
  // it left when that is known, and whether it changed the pixel's colour.
  void PictureAfterDraw(size_t frame, const Draw& draw) override {
    if (!run->context.chosen(frame)) return;
    const FrameRun& run = *this->run;
    // A copy, because after Judge the same field holds the colour the draw left, which is what
    // "now" refers to.
    const std::array<uint8_t, 4> before = history.before;
    run.Judge(&history, pixel, draw);
    const std::array<uint8_t, 4>& now = history.before;
    auto colour = [](const std::array<uint8_t, 4>& c) { return Format("%u %u %u", c[0], c[1], c[2]); };
    // The first draw only gives the colour the history starts from.
    if (draw.number == 1) {
      std::printf("# pixel %u,%u of frame %zu: %s as the frame starts\n", history.x, history.y, frame + 1,
                  colour(now).c_str());
      return;
    }
    if (draw.kind != DrawKind::TriangleBatch) {
      // A fill rectangle writes every pixel it covers, with no depth test.
      if (now != before) {
        std::printf("%s: %s -> %s\n", run.DrawText(draw).c_str(), colour(before).c_str(), colour(now).c_str());
      } else if (draw.kind == DrawKind::FillRectangle &&
                 QuadCovers(LastQuadSent(), pixel[0] + 0.5, PictureHeight() - pixel[1] - 0.5)) {
        // The pixel's centre is tested with y turned over, as GL counts rows from the bottom: in a
        // picture 240 high, pixel 10,20 is tested at 10.5,219.5.
        std::printf("%s: %s again, no change to the colour\n", run.DrawText(draw).c_str(), colour(now).c_str());
      }
      return;
    }
    // The writes are indices into the candidates. Only the last one can have left the colour now
    // seen: of three, two are told as overdrawn and the third with the colour.
    for (size_t i = 0; i < history.writes.size(); ++i) {
      const PixelQuestion::Candidate& write = history.candidates[history.writes[i]];
      const BatchTriangle& triangle = write.triangle;
      std::string what;
      if (i + 1 < history.writes.size()) {
        what = "written, then overdrawn in the same batch";
      } else if (now != before) {
        what = colour(before) + " -> " + colour(now);
      } else {
        what = colour(now) + " again, no change to the colour";
      }
      std::printf("%s: %s, by the triangle of command %u, vertices %u %u %u, at", run.DrawText(draw).c_str(),
                  what.c_str(), triangle.command, triangle.vertices[0], triangle.vertices[1], triangle.vertices[2]);
      for (const std::optional<WindowPoint>& corner : triangle.corners) {
        if (corner) {
          std::printf(" (%.3f %.3f %.6f)", corner->window[0], corner->window[1], corner->window[2]);
        } else {
          std::printf(" (behind the eye)");
        }
      }
      // Relies on a candidate listed in writes having its depth set.
      std::printf("; depth there %.6f\n", *write.depth);
    }
    // A change no write of the batch accounts for.
    if (history.writes.empty() && now != before) {
      std::printf("%s: %s -> %s\n", run.DrawText(draw).c_str(), colour(before).c_str(), colour(now).c_str());
    }
  }
};

const bool registered = RegisterDebuggerPart({
    20,
    [](const FrameDebugOptions& options, const FrameDebugContext&) { return options.pixel.has_value(); },
    [](const DebuggerPartSetup& setup) -> std::unique_ptr<DebuggerPart> {
      auto part = std::make_unique<PixelHistory>();
      part->run = setup.run;
      // Read without a check, as the part is made only when the option has a value.
      part->pixel = *setup.options.pixel;
      return part;
    },
});
}  // namespace
