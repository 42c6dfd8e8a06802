// The interpreter alone: the core and its native exports linked with the null
// GL and the null window system, driven with an RDRAM of this program's own.
// Each task's figures are set beside the floor loop over the commands it ran.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "benchmarks/floor_loop.h"
#include "benchmarks/heap_counter.h"
#include "benchmarks/scene_counts.h"
#include "benchmarks/workloads.h"
#include "doubles/linked_host.h"
#include "interface/plugin_interface.h"
#include "plugin/host_interface.h"
#include "scenes/scenes.h"

namespace {
using Clock = std::chrono::steady_clock;

class NativeHost : LinkedHost {
 public:
  NativeHost() {
    ReloadPlugin();
    InitiateGFX(HostRecord());
    RomOpen();
  }

  // Writes the frame's memory and reports its width; returns what its task
  // runs, traced once.
  TaskCounts Load(const SceneFrame& frame) {
    for (const MemoryBlock& block : frame.blocks) WriteWords(block.address, block.words.data(), block.words.size());
    SetWidth(frame.viWidth);
    StoreEmulatedWord(dmem.data(), TaskDataPtrOffset, frame.taskStart);
    // Traced through RunGraphicsTask, which ProcessDList calls, so that a
    // profiler that collects inside ProcessDList sees only the timed tasks.
    TaskCounts counts;
    SetCommandTrace(RecordCommand, &counts);
    RunGraphicsTask();
    SetCommandTrace(nullptr, nullptr);
    return counts;
  }
};

NativeHost& Host() {
  static NativeHost host;
  return host;
}

// The commands a task ran, one after another, as the floor loop reads them.
std::vector<uint8_t> FloorList(const TaskCounts& counts) {
  std::vector<uint8_t> list(8 * counts.executed.size());
  for (size_t i = 0; i < counts.executed.size(); ++i) {
    StoreEmulatedWord(list.data(), static_cast<uint32_t>(8 * i), counts.executed[i].w0);
    StoreEmulatedWord(list.data(), static_cast<uint32_t>(8 * i + 4), counts.executed[i].w1);
  }
  return list;
}

void SetRates(benchmark::State& state, const TaskCounts& counts) {
  using benchmark::Counter;
  const double commands = static_cast<double>(counts.executed.size());
  state.counters["cmds"] = commands;
  state.counters["cmds/s"] = Counter(commands, Counter::kIsIterationInvariantRate);
  state.counters["per_cmd"] = Counter(commands, Counter::kIsIterationInvariantRate | Counter::kInvert);
  if (counts.triangles) {
    const double triangles = counts.triangles;
    state.counters["tris"] = triangles;
    state.counters["tris/s"] = Counter(triangles, Counter::kIsIterationInvariantRate);
    state.counters["per_tri"] = Counter(triangles, Counter::kIsIterationInvariantRate | Counter::kInvert);
  }
}

// The tasks, then the floor loop over the same commands as many times, so
// that each is timed on the same machine at nearly the same moment and
// neither evicts the other's list from the cache.
void Interpreter(benchmark::State& state, const Scene& scene) {
  const TaskCounts counts = Host().Load(scene.frames.front());
  const std::vector<uint8_t> floorList = FloorList(counts);
  const uint32_t floorCommands = static_cast<uint32_t>(counts.executed.size());
  const uint64_t allocationsBefore = HeapAllocations();
  const Clock::time_point start = Clock::now();
  for (auto _ : state) {
    CountHeapAllocations(true);
    ProcessDList();
    CountHeapAllocations(false);
  }
  const Clock::time_point tasksEnd = Clock::now();
  for (benchmark::IterationCount i = 0; i < state.iterations(); ++i) RunFloorLoop(floorList.data(), floorCommands);
  const Clock::time_point floorEnd = Clock::now();
  SetRates(state, counts);
  state.counters["x_floor"] =
      std::chrono::duration<double>(tasksEnd - start) / std::chrono::duration<double>(floorEnd - tasksEnd);
  state.counters["allocs/task"] =
      benchmark::Counter(static_cast<double>(HeapAllocations() - allocationsBefore), benchmark::Counter::kAvgIterations);
}

using FloorLoop = void (*)(const uint8_t* list, uint32_t count);

void Floor(benchmark::State& state, const Scene& scene, FloorLoop loop) {
  const TaskCounts counts = Host().Load(scene.frames.front());
  const std::vector<uint8_t> floorList = FloorList(counts);
  const uint32_t floorCommands = static_cast<uint32_t>(counts.executed.size());
  for (auto _ : state) loop(floorList.data(), floorCommands);
  SetRates(state, counts);
}

void Register(const std::string& name, const Scene& scene) {
  benchmark::RegisterBenchmark(("Interpreter/" + name).c_str(), Interpreter, scene)->UseRealTime();
  benchmark::RegisterBenchmark(("Floor/" + name).c_str(), Floor, scene, RunFloorLoop);
}
}  // namespace

int main(int argc, char** argv) {
  if (!HeapCounterWorks()) {
    std::fprintf(stderr, "the heap counter does not see this program's allocations\n");
    return 1;
  }
  Register("NoHandlerCommands/4096", NoHandlerCommands(4096));
  Register("NoHandlerCommands/65536", NoHandlerCommands(65536));
  benchmark::RegisterBenchmark("FloorWithPcInMemory/NoHandlerCommands/4096", Floor, NoHandlerCommands(4096),
                               RunFloorLoopWithPcInMemory);
  Register("NestedDisplayLists/512", NestedDisplayLists(512));
  Register("SegmentChanges/4096", SegmentChanges(4096));
  for (const uint32_t run : {1u, 16u, 32u}) {
    Register("UnlitTriangles/run:" + std::to_string(run), TriangleRuns(run, false));
    Register("LitTriangles/run:" + std::to_string(run), TriangleRuns(run, true));
  }
  Register("MatrixLoads/4096", MatrixLoads(4096));
  Register("MixedFrame", MixedFrameScene());
  Register("GameFrames/3", GameFrameScene());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
