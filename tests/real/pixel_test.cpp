/*
 * Runs modelled scenes on one plugin host that the tests in the process share, and checks the
 * resulting frames against probes. OneFrame gives a scene with the canvas that predicts it, Run
 * draws the scene, and MatchesProbes compares the two, writing pictures only on a mismatch. Each
 * test gets its own game, opened in SetUp and closed in TearDown, while the plugin stays loaded.
 */
#include "tests/real/pixel_test.h"

#include <memory>

#include "host/scene_runner.h"
#include "scenes/probe_check.h"
#include "tests/real/failure_pictures.h"

BundledHost& PixelTest::Host() {
  static const std::unique_ptr<BundledHost> host = [] {
    auto loaded = std::make_unique<BundledHost>();
    loaded->Load(VEXTO_PLUGIN_PATH);
    return loaded;
  }();
  return *host;
}

void PixelTest::SetUp() {
  std::filesystem::remove_all(FailurePicturesFolder());
  // A plugin that failed to load shows up here, since Host() does not check; the fatal assertion
  // keeps the test body from running.
  ASSERT_NE(Host().Exports().RomOpen, nullptr) << Host().Error();
  // The host outlives each test, so the memory still holds the previous one's lists and data until
  // it is cleared.
  std::fill(Host().Rdram().begin(), Host().Rdram().end(), uint8_t{0});
  Host().StartGame();
}

void PixelTest::TearDown() {
  // TearDown runs even after SetUp failed, when there may be no plugin to call.
  if (Host().Exports().RomClosed) Host().CloseGame();
}

std::vector<RgbaImage> PixelTest::Run(const Scene& scene) { return RunScene(Host(), scene); }

::testing::AssertionResult MatchesProbes(const std::string& label, const RgbaImage& frame,
                                         const std::vector<PixelProbe>& probes) {
  const std::vector<ProbeFailure> failures = CheckProbes(frame, probes);
  if (failures.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << label << ": " << DescribeProbeFailures(failures) << "pictures:\n"
                                       << WriteFailurePictures(label, frame, probes, failures);
}

std::vector<PixelProbe> ProbesEverywhere(const reference::Canvas& canvas) {
  std::vector<PixelProbe> probes;
  for (uint32_t y = 0; y < reference::WindowHeight; ++y) {
    for (uint32_t x = 0; x < reference::WindowWidth; ++x) {
      // A pixel for which the canvas gives no value gets no probe and goes unchecked.
      if (const auto expected = canvas.Evaluate(x, y)) {
        probes.push_back(PixelProbe{x, y, {expected->rgba.r, expected->rgba.g, expected->rgba.b, expected->rgba.a},
                                    expected->tolerance});
      }
    }
  }
  return probes;
}

ModelledFrame OneFrame(uint32_t viWidth, uint16_t background,
                       const std::function<void(FrameWriter&, ListWriter&)>& draw) {
  SceneWriter writer("test");
  FrameWriter frame(viWidth);
  ListWriter list;
  Prologue(frame, list, background);
  // The callback must end the list itself, by End or a branch; nothing is appended after it.
  draw(frame, list);
  const PlacedList start = frame.PlaceList(list);
  writer.AddFrame(std::move(frame), start);
  // Braces evaluate left to right, so Finish runs before the canvas is read.
  return ModelledFrame{writer.Finish(), writer.Canvases().front()};
}

PixelProbe ProbeAt(uint32_t x, uint32_t y, reference::Rgba color, uint8_t tolerance) {
  return PixelProbe{x, y, {color.r, color.g, color.b, color.a}, tolerance};
}
