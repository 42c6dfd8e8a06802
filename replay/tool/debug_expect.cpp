// --expect: the draws that last wrote the pixels that differ from the
// reference.
#include <algorithm>
#include <cstdio>

#include "files/png_image.h"
#include "replay/analysis/build_parting.h"
#include "replay/analysis/frame_compare.h"
#include "replay/analysis/pixel_changes.h"
#include "replay/tool/debug_part.h"

namespace {
// Records draw by draw which pixels of the frame changed, then asks that record who wrote the
// pixels that differ from the reference. The draws of a chosen frame have to pass through
// PictureAfterDraw in turn before FramePresented, or a pixel would be laid to the wrong draw.
struct ReferenceWriters : DebuggerPart {
  std::shared_ptr<FrameRun> run;
  int tolerance = 0;
  PixelChanges changes;  // of the frame that runs

  bool NamesCommands() const override { return true; }

  void PictureAfterDraw(size_t frame, const Draw& draw) override {
    if (!run->context.chosen(frame)) return;
    // The frame's first draw empties the record, so that no draw of an earlier frame is named.
    if (draw.number == 1) changes.Clear();
    changes.Add(draw, run->Picture());
  }

  // After the outputs have compared the frame with its reference: the three
  // draws that wrote most of the differing pixels.
  void FramePresented(size_t frame, const RgbaImage& image) override {
    if (!run->context.chosen(frame)) return;
    const FrameDebugContext& context = run->context;
    RgbaImage reference;
    std::string failure;
    // A reference that cannot be read or has another size cannot be matched pixel by pixel, so
    // nothing is printed for it.
    if (!ReadPng(context.expectPath(frame), &reference, &failure) || reference.width != image.width ||
        reference.height != image.height) {
      return;
    }
    std::vector<bool> pixels;
    MarkDifferingPixels(image, reference, tolerance, &pixels);
    if (std::find(pixels.begin(), pixels.end(), true) == pixels.end()) return;
    const std::vector<std::pair<Draw, size_t>> writers = changes.Writers(pixels);
    std::printf("frame %zu: the differing pixels were written by ", frame + 1);
    if (writers.empty()) std::printf("no draw of the frame");
    // With five writers the line names the first three and ends in "; and 2 draws more".
    for (size_t i = 0; i < std::min<size_t>(writers.size(), 3); ++i) {
      std::printf("%s%s: %zu", i ? "; " : "", run->DrawText(writers[i].first).c_str(), writers[i].second);
    }
    std::printf("%s\n", writers.size() > 3 ? Format("; and %zu draws more", writers.size() - 3).c_str() : "");
  }
};

const bool registered = RegisterDebuggerPart({
    50,
    [](const FrameDebugOptions&, const FrameDebugContext& context) { return static_cast<bool>(context.expectPath); },
    [](const DebuggerPartSetup& setup) -> std::unique_ptr<DebuggerPart> {
      // Made by hand, since MakePart hands over the run and the options but not the tolerance.
      auto part = std::make_unique<ReferenceWriters>();
      part->run = setup.run;
      part->tolerance = setup.run->context.tolerance;
      return part;
    },
});
}  // namespace
