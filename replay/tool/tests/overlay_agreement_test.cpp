// One truth, two answers: the depth and coverage overlays come from GL
// drawing each draw again, --why and --pixel from the tool's own transform
// of the batch (a PixelQuestion per pixel, as the two options ask it). Over
// every triangle batch of the game-shaped frames and the demo scene, at every
// pixel the batch's corners span, both say the same: covered or not, passed
// the depth test or not, and, where it failed, whether on a tie.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "files/png_image.h"
#include "replay/analysis/frame_state.h"
#include "replay/inputs/scene_text.h"
#include "replay/outputs/picture_writer.h"
#include "replay/playback/picture_readback.h"
#include "replay/tests/game_frames.h"
#include "replay/tool/debug_part.h"
#include "scenes/scenes.h"
#include "test_support/temporary_path.h"

namespace {
constexpr size_t AskedFrame = 1;
// A triangle the clip volume cuts reaches the rasteriser as the polygon GL's
// clipping makes of it, whose new corners fall a rounding apart from the
// edges the tool works out: a pixel centre within that of such an edge may
// be judged either way. Pixels of such triangles are counted, not compared.
constexpr uint8_t Cut = 16;  // the second, whose lists stand at another address than the first's

// What --why and --pixel say at each pixel of one batch.
struct Answers {
  Draw draw;
  std::vector<std::pair<uint32_t, uint32_t>> pixels;
  std::vector<uint8_t> marks;  // DrawMark per pixel of pixels
};
std::vector<Answers> answered;

struct AskEveryPixel : DebuggerPart {
  std::shared_ptr<FrameRun> run;
  std::vector<PixelQuestion> questions;

  bool NamesCommands() const override { return true; }
  bool ReadsSentRecords() const override { return true; }

  void CommandRan(size_t frame, const TracedCommand&, const Draw* made) override {
    if (frame != AskedFrame || !made || made->kind != DrawKind::TriangleBatch) return;
    questions.clear();
    const std::vector<BatchTriangle> batch = run->PlaceBatch(*made);
    double left = PictureWidth(), right = 0, bottom = PictureHeight(), top = 0;
    for (const BatchTriangle& triangle : batch) {
      for (const auto& corner : triangle.corners) {
        if (!corner) {  // behind the eye: it may reach anywhere
          left = bottom = 0, right = PictureWidth(), top = PictureHeight();
          continue;
        }
        left = std::min(left, corner->window[0]), right = std::max(right, corner->window[0]);
        bottom = std::min(bottom, corner->window[1]), top = std::max(top, corner->window[1]);
      }
    }
    const auto clampTo = [](double v, uint32_t most) { return static_cast<uint32_t>(std::clamp(v, 0.0, double(most))); };
    for (uint32_t glY = clampTo(std::floor(bottom) - 1, PictureHeight()); glY < clampTo(std::ceil(top) + 1, PictureHeight()); ++glY) {
      for (uint32_t x = clampTo(std::floor(left) - 1, PictureWidth()); x < clampTo(std::ceil(right) + 1, PictureWidth()); ++x) {
        PixelQuestion& question = questions.emplace_back();
        question.x = x;
        question.y = PictureHeight() - 1 - glY;
        question.FrameStarts(ReadWindowPixel(x, question.y));
        question.BatchComes(*made, batch);
      }
    }
  }

  void PictureAfterDraw(size_t frame, const Draw& draw) override {
    if (frame != AskedFrame || draw.kind != DrawKind::TriangleBatch || questions.empty()) return;
    Answers answers{draw, {}, {}};
    for (PixelQuestion& question : questions) {
      run->Judge(&question, {question.x, question.y}, draw);
      uint8_t mark = 0;
      for (const PixelQuestion::Candidate& candidate : question.candidates) {
        for (const auto& corner : candidate.triangle.corners) {
          if (!corner || !corner->insideClipVolume) mark |= Cut;
        }
        if (!candidate.depth) continue;
        mark |= Covered;
        if (candidate.verdict.find("both fall in step") != std::string::npos) mark |= Tied;
      }
      if (!question.writes.empty()) mark = (mark & Cut) | Covered | Passed;
      answers.pixels.emplace_back(question.x, question.y);
      answers.marks.push_back(mark);
    }
    answered.push_back(std::move(answers));
    questions.clear();
  }
};

const bool registered = RegisterDebuggerPart({
    99,
    [](const FrameDebugOptions&, const FrameDebugContext&) { return true; },
    [](const DebuggerPartSetup& setup) -> std::unique_ptr<DebuggerPart> {
      auto part = std::make_unique<AskEveryPixel>();
      part->run = setup.run;
      return part;
    },
});

// The overlay's colour laid over the picture at TintAlpha.
std::array<uint8_t, 3> Mixed(const uint8_t* pixel, std::array<int, 3> colour) {
  std::array<uint8_t, 3> mixed;
  for (int c = 0; c < 3; ++c) {
    mixed[c] = static_cast<uint8_t>((pixel[c] * (255 - TintAlpha) + colour[c] * TintAlpha + 127) / 255);
  }
  return mixed;
}

// The overlays' answer at a pixel, from the pictures the tool wrote.
uint8_t OverlayMark(const RgbaImage& picture, const RgbaImage& depth, const RgbaImage& coverage, size_t at) {
  const uint8_t* base = &picture.pixels[at * 4];
  auto is = [&](const RgbaImage& image, std::array<int, 3> colour) {
    return std::equal(&image.pixels[at * 4], &image.pixels[at * 4 + 3], Mixed(base, colour).begin());
  };
  uint8_t mark = is(coverage, {0, 114, 178}) ? Covered : 0;
  if (is(depth, {0, 114, 178})) mark |= Covered | Passed;
  if (is(depth, {204, 121, 167})) mark |= Covered | Tied;
  return mark;
}

RgbaImage ReadImage(const std::string& path) {
  RgbaImage image;
  std::string failure;
  EXPECT_TRUE(ReadPng(path, &image, &failure)) << path << ": " << failure;
  return image;
}

std::string MarkText(uint8_t mark) {
  if (!(mark & Covered)) return "not covered";
  return mark & Passed ? "passed" : mark & Tied ? "failed on a tie" : "failed";
}

TEST(OverlaysAgainstWhy, DepthAndCoverageAgreeWithWhyAndPixelAtEveryPixelOfEveryBatch) {
  Scene demo;
  std::string error;
  ASSERT_TRUE(LoadSceneFile(VEXTO_DEMO_SCENE, &demo, &error)) << error;
  const std::pair<const char*, Scene> scenes[] = {
      {"game frames", GameFrameScene(3)}, {"planted-fault frames", PlantedFaultFrames()}, {"demo scene", demo}};
  size_t ties = 0, failures = 0, cut = 0, compared = 0;
  for (const auto& [name, scene] : scenes) {
    SCOPED_TRACE(name);
    TemporaryPath dir("overlays");
    std::filesystem::create_directories(dir.str());
    const std::string framePath = dir.str() + "/f.png";
    answered.clear();
    PictureWriter pictures;
    FrameDebugOptions options;
    options.steps = true;
    options.overlays = {OverlayKind::Depth, OverlayKind::Coverage};
    FrameDebugContext context{[](size_t frame) { return frame == AskedFrame; },
                              [&](size_t) { return framePath; },
                              nullptr,
                              0,
                              nullptr,
                              &pictures,
                              false};
    ReplayHooks hooks;
    hooks.frameWanted = [](size_t frame) { return frame == AskedFrame; };
    hooks.framePresented = [](size_t, const RgbaImage&) { return true; };
    FrameDebugResult result;
    testing::internal::CaptureStdout();
    AttachFrameDebugger(&hooks, options, context, &result);
    const ReplayResult replayed = ReplayScene(scene, VEXTO_PLUGIN_PATH, hooks, &error);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(replayed, ReplayResult::Done) << error;
    ASSERT_EQ(pictures.Finish(), "");
    ASSERT_FALSE(answered.empty());
    for (const Answers& answers : answered) {
      SCOPED_TRACE("draw " + std::to_string(answers.draw.number));
      const std::string step = StepPath(framePath, answers.draw.number);
      const RgbaImage picture = ReadImage(step), depth = ReadImage(OverlayPath(step, OverlayKind::Depth)),
                      coverage = ReadImage(OverlayPath(step, OverlayKind::Coverage));
      size_t differing = 0;
      for (size_t i = 0; i < answers.pixels.size(); ++i) {
        const auto [x, y] = answers.pixels[i];
        const uint8_t drawn = OverlayMark(picture, depth, coverage, size_t{y} * picture.width + x);
        const uint8_t why = answers.marks[i] & ~Cut;
        if (answers.marks[i] & Cut) {
          ++cut;
          continue;
        }
        ++compared;
        ties += (why & Tied) != 0;
        failures += (why & Covered) && !(why & Passed);
        if (drawn != why && ++differing <= 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": the overlays say " << MarkText(drawn) << ", --why "
                        << MarkText(why);
        }
      }
      EXPECT_EQ(differing, 0u);
    }
  }
  // The frames hold both kinds of failure for the answers to agree on.
  EXPECT_GT(ties, 0u);
  EXPECT_GT(failures, ties);
  EXPECT_GT(compared, 10 * cut) << "pixels of triangles the clip volume cuts: " << cut;
}
}  // namespace
