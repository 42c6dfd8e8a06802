// vexto-replay's regression runs on a capture of the test ROM
// (scripts/bench-replay.sh makes one and names it in VEXTO_REPLAY_CAPTURE):
// whole replays through the built plugin with Mesa, each iteration loading
// the plugin as the tool does. Frames a second with one hash a frame, against
// the same replay reading nothing back; the cost of stepping (a read-back
// after every draw) beside it; PNG files written on one thread and on every
// core.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "files/png_image.h"
#include "replay/analysis/draw_steps.h"
#include "replay/outputs/frame_hash.h"
#include "replay/inputs/capture_reader.h"
#include "replay/outputs/picture_writer.h"
#include "replay/playback/capture_replay.h"
#include "replay/playback/picture_readback.h"

namespace {
constexpr size_t PngFrames = 300;

const Capture* TestRomCapture(benchmark::State& state) {
  static Capture capture;
  static std::string error = [] {
    const char* path = std::getenv("VEXTO_REPLAY_CAPTURE");
    std::string failure;
    if (!path) return std::string("VEXTO_REPLAY_CAPTURE names no capture: scripts/bench-replay.sh makes one");
    if (!LoadCapture(path, &capture, &failure)) return failure;
    return std::string();
  }();
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  return &capture;
}

void Replay(benchmark::State& state, const Capture& capture, const ReplayHooks& hooks, size_t itemsPerReplay) {
  std::string error;
  for (auto _ : state) {
    if (ReplayCaptureFile(capture, VEXTO_PLUGIN_PATH, hooks, &error) != ReplayResult::Done) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * itemsPerReplay));
}

// Frames a second, as --hash runs.
void Hash(benchmark::State& state) {
  const Capture* capture = TestRomCapture(state);
  if (!capture) return;
  uint64_t sum = 0;
  ReplayHooks hooks;
  hooks.framePresented = [&](size_t, const RgbaImage& image) {
    sum += FrameHash(image);
    return true;
  };
  Replay(state, *capture, hooks, capture->frames);
  benchmark::DoNotOptimize(sum);
}
BENCHMARK(Hash)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same replay, no frame read back.
void NoReadBack(benchmark::State& state) {
  const Capture* capture = TestRomCapture(state);
  if (!capture) return;
  ReplayHooks hooks;
  hooks.framePresented = [](size_t, const RgbaImage&) { return true; };
  hooks.frameWanted = [](size_t) { return false; };
  Replay(state, *capture, hooks, capture->frames);
}
BENCHMARK(NoReadBack)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every frame stepped as --steps steps it, less the PNG files: one read-back
// after each draw. Items are draws.
void StepEveryDraw(benchmark::State& state) {
  const Capture* capture = TestRomCapture(state);
  if (!capture) return;
  size_t draws = 0;
  RgbaImage picture;
  ReplayHooks hooks;
  DrawStepHooks steps;
  steps.pictureAfterDraw = [&](size_t, const Draw&, bool sharesPictureWithDrawBefore) {
    if (!sharesPictureWithDrawBefore) ReadPicture(&picture);
    ++draws;
  };
  FollowDraws(&hooks, std::move(steps));
  hooks.framePresented = [](size_t, const RgbaImage&) { return true; };
  hooks.frameWanted = [](size_t) { return false; };
  std::string error;
  for (auto _ : state) {
    if (ReplayCaptureFile(*capture, VEXTO_PLUGIN_PATH, hooks, &error) != ReplayResult::Done) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(draws));
  state.counters["draws_per_frame"] = static_cast<double>(draws) / static_cast<double>(state.iterations() * capture->frames);
}
BENCHMARK(StepEveryDraw)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first 300 frames as PNG files, on the replay's thread or on every core.
void Pngs(benchmark::State& state, bool everyCore) {
  const Capture* capture = TestRomCapture(state);
  if (!capture) return;
  const std::string folder = "/tmp/replay_benchmark_" + std::to_string(getpid());
  std::string error;
  for (auto _ : state) {
    PictureWriter writer;
    ReplayHooks hooks;
    hooks.frameWanted = [](size_t frame) { return frame < PngFrames; };
    hooks.framePresented = [&](size_t frame, const RgbaImage& image) {
      const std::string path = folder + "-" + std::to_string(frame % 8) + ".png";
      return everyCore ? writer.Write(path, image) : WritePng(path, image, &error);
    };
    if (ReplayCaptureFile(*capture, VEXTO_PLUGIN_PATH, hooks, &error) != ReplayResult::Done) {
      state.SkipWithError(error.c_str());
      return;
    }
    error = writer.Finish();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * PngFrames));
  for (int i = 0; i < 8; ++i) std::remove((folder + "-" + std::to_string(i) + ".png").c_str());
}
BENCHMARK_CAPTURE(Pngs, one_thread, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Pngs, every_core, true)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
