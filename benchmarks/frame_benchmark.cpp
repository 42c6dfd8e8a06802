// Whole frames: the built plugin loaded by the bundled host and drawing with
// Mesa (llvmpipe) into its headless surface, frame after frame of a scene as
// the scene runner plays it. A frame is the host writing its memory, the
// task, the swap, and glFinish so that the rasteriser's work is inside it.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>

#include "benchmarks/heap_counter.h"
#include "benchmarks/scene_counts.h"
#include "host/bundled_host.h"
#include "host/scene_runner.h"
#include "replay/scene_text.h"
#include "scenes/scenes.h"

namespace {
BundledHost& Host() {
  static BundledHost host;
  return host;
}

// Every frame of the scene once, traced.
TaskCounts CountScene(const Scene& scene) {
  using SetTrace = void(PLUGIN_CALL*)(CommandTrace, void*);
  const auto setTrace = reinterpret_cast<SetTrace>(Host().Symbol("SetCommandTrace"));
  TaskCounts counts;
  SceneRunner runner(Host());
  setTrace(RecordCommand, &counts);
  for (const SceneFrame& frame : scene.frames) runner.RunWithoutReadBack(frame);
  setTrace(nullptr, nullptr);
  return counts;
}

void WholeFrames(benchmark::State& state, const Scene& scene) {
  const TaskCounts counts = CountScene(scene);
  SceneRunner runner(Host());
  size_t next = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = HeapAllocations();
    CountHeapAllocations(true);
    runner.RunWithoutReadBack(scene.frames[next]);
    CountHeapAllocations(false);
    allocations += HeapAllocations() - before;
    glFinish();
    next = (next + 1) % scene.frames.size();
  }
  using benchmark::Counter;
  const double frames = static_cast<double>(scene.frames.size());
  state.counters["frames/s"] = Counter(1, Counter::kIsIterationInvariantRate);
  state.counters["cmds/s"] = Counter(counts.executed.size() / frames, Counter::kIsIterationInvariantRate);
  state.counters["tris/s"] = Counter(counts.triangles / frames, Counter::kIsIterationInvariantRate);
  state.counters["allocs/frame"] = Counter(static_cast<double>(allocations), Counter::kAvgIterations);
}
}  // namespace

int main(int argc, char** argv) {
  if (!HeapCounterWorks()) {
    std::fprintf(stderr, "the heap counter does not see this program's allocations\n");
    return 1;
  }
  if (!Host().Load(VEXTO_PLUGIN_PATH)) {
    std::fprintf(stderr, "%s\n", Host().Error().c_str());
    return 1;
  }
  Scene demo;
  std::string error;
  if (!LoadSceneFile(VEXTO_DEMO_SCENE, &demo, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  Host().StartGame();
  for (const Scene& scene : {MixedFrameScene(), GameFrameScene(), demo}) {
    benchmark::RegisterBenchmark(("WholeFrames/" + scene.name).c_str(), WholeFrames, scene)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Host().CloseGame();
  return 0;
}
