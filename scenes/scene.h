// A scene: what a host puts into emulated memory and runs, frame by frame,
// and what the frames must show. Plain data, so that every host (the bundled
// one, the Windows test host, the replay tool, the benchmarks) runs the same
// scenes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MemoryBlock {
  uint32_t address;             // RDRAM byte offset, a multiple of 4
  std::vector<uint32_t> words;  // words of the emulated machine
};

// One expected pixel of a frame, in window coordinates with y counted from
// the top; each channel may differ by at most tolerance.
struct PixelProbe {
  uint32_t x;
  uint32_t y;
  uint8_t rgba[4];
  uint8_t tolerance;
};

struct SceneFrame {
  uint32_t viWidth;    // reported through ViWidthChanged before the task when it changes
  uint32_t taskStart;  // the task's data_ptr
  std::vector<MemoryBlock> blocks;  // written before this frame's task
  std::vector<PixelProbe> probes;
};

struct Scene {
  std::string name;
  std::vector<SceneFrame> frames;
};
