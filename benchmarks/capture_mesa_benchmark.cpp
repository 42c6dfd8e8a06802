// What capture adds to a whole frame: the built plugin, loaded by the bundled
// host and drawing with Mesa (llvmpipe), runs the busier mixed frame (the
// task, the swap, glFinish so that the rasteriser's work is inside it) as
// one game uncaptured and as one captured into a file.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/bundled_host.h"
#include "host/scene_runner.h"
#include "scenes/scenes.h"

namespace {
void WholeFrames(benchmark::State& state, bool captured) {
  const std::string path = "/tmp/capture_mesa_benchmark_" + std::to_string(getpid()) + ".vxcap";
  BundledHost host;
  if (!host.Load(VEXTO_PLUGIN_PATH)) {
    state.SkipWithError(host.Error().c_str());
    return;
  }
  if (captured) setenv("VEXTO_CAPTURE", path.c_str(), 1);
  host.StartGame();
  unsetenv("VEXTO_CAPTURE");
  const Scene scene = MixedFrameScene();
  SceneRunner runner(host);
  for (auto _ : state) {
    runner.RunWithoutReadBack(scene.frames.front());
    glFinish();
  }
  host.CloseGame();
  std::remove(path.c_str());
}
BENCHMARK_CAPTURE(WholeFrames, capture_off, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(WholeFrames, capture_on, true)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
