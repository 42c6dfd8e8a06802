// Whole frames: the built plugin loaded by the bundled host and drawing with
// Mesa (llvmpipe) into its headless surface. A frame is the task, the swap,
// and glFinish so that the rasteriser's work is inside the frame.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdio>

#include "benchmarks/heap_counter.h"
#include "benchmarks/scene_counts.h"
#include "benchmarks/workloads.h"
#include "host/bundled_host.h"

namespace {
BundledHost& Host() {
  static BundledHost host;
  return host;
}

void WriteFrame(BundledHost& host, const SceneFrame& frame) {
  for (const MemoryBlock& block : frame.blocks) {
    host.WriteWords(block.address, block.words.data(), static_cast<uint32_t>(block.words.size()));
  }
  host.SetViWidth(frame.viWidth);
}

// Every frame of the scene once, traced.
TaskCounts CountScene(BundledHost& host, const Scene& scene) {
  using SetTrace = void(PLUGIN_CALL*)(CommandTrace, void*);
  const auto setTrace = reinterpret_cast<SetTrace>(host.Symbol("SetCommandTrace"));
  TaskCounts counts;
  setTrace(RecordCommand, &counts);
  for (const SceneFrame& frame : scene.frames) {
    WriteFrame(host, frame);
    host.RunTask(frame.taskStart);
    host.Present();
  }
  setTrace(nullptr, nullptr);
  return counts;
}

void WholeFrames(benchmark::State& state, const Scene& scene) {
  BundledHost& host = Host();
  const TaskCounts counts = CountScene(host, scene);
  const bool oneFrame = scene.frames.size() == 1;
  size_t next = 0;
  uint64_t allocations = 0;
  for (auto _ : state) {
    const SceneFrame& frame = scene.frames[next];
    if (!oneFrame) {
      state.PauseTiming();
      WriteFrame(host, frame);
      state.ResumeTiming();
    }
    const uint64_t before = HeapAllocations();
    CountHeapAllocations(true);
    host.RunTask(frame.taskStart);
    CountHeapAllocations(false);
    allocations += HeapAllocations() - before;
    host.Present();
    glFinish();
    next = (next + 1) % scene.frames.size();
  }
  using benchmark::Counter;
  const double frames = static_cast<double>(scene.frames.size());
  state.counters["frames/s"] = Counter(1, Counter::kIsIterationInvariantRate);
  state.counters["cmds/s"] = Counter(counts.executed.size() / frames, Counter::kIsIterationInvariantRate);
  state.counters["tris/s"] = Counter(counts.triangles / frames, Counter::kIsIterationInvariantRate);
  state.counters["allocs/task"] = Counter(static_cast<double>(allocations), Counter::kAvgIterations);
}
}  // namespace

int main(int argc, char** argv) {
  if (!HeapCounterWorks()) {
    std::fprintf(stderr, "the heap counter does not see this program's allocations\n");
    return 1;
  }
  BundledHost& host = Host();
  if (!host.Load(VEXTO_PLUGIN_PATH)) {
    std::fprintf(stderr, "%s\n", host.Error().c_str());
    return 1;
  }
  host.StartGame();
  benchmark::RegisterBenchmark("WholeFrames/UnlitTriangles/run:16", WholeFrames, TriangleRuns(16, false))
      ->Unit(benchmark::kMicrosecond)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  host.CloseGame();
  return 0;
}
