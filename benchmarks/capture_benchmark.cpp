// What capture adds to a frame: the core with the null GL runs the busier
// mixed frame (its task, then UpdateScreen) with capture off, and with
// capture on into a file, where each frame after the first repeats the last
// and so stores no memory again. The difference of the two is the capture's
// own cost per frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "doubles/linked_host.h"
#include "plugin/host_interface.h"
#include "scenes/scenes.h"

namespace {
void Frames(benchmark::State& state, bool captured) {
  const std::string path = "/tmp/capture_benchmark_" + std::to_string(getpid()) + ".vxcap";
  if (captured) setenv("VEXTO_CAPTURE", path.c_str(), 1);
  LinkedHost host;
  LinkedHost::ReloadPlugin();
  InitiateGFX(host.HostRecord());
  RomOpen();
  const SceneFrame frame = MixedFrameScene().frames.front();
  for (const MemoryBlock& block : frame.blocks) host.WriteWords(block.address, block.words.data(), block.words.size());
  host.SetWidth(frame.viWidth);
  for (auto _ : state) {
    host.RunTask(frame.taskStart);
    UpdateScreen();
  }
  RomClosed();
  unsetenv("VEXTO_CAPTURE");
  if (captured) {
    FILE* file = std::fopen(path.c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    state.counters["file_bytes"] = static_cast<double>(std::ftell(file));
    std::fclose(file);
    std::remove(path.c_str());
  }
}
BENCHMARK_CAPTURE(Frames, capture_off, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Frames, capture_on, true)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
