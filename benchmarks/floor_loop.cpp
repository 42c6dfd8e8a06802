#include "benchmarks/floor_loop.h"

#include <cstring>

// Kept like the interpreter's state: a global record that any function may
// read, so that both words are fetched and stored for every command, and the
// call goes through a table whose contents the compiler cannot know.
struct FloorState {
  uint32_t w0;
  uint32_t w1;
  uint32_t pc;
  void (*EmptyTable[256])();
  void (*AdvancingTable[256])();
};
extern FloorState Floor;

namespace {
__attribute__((noinline)) void EmptyCommand() {}
__attribute__((noinline)) void AdvancingCommand() { Floor.pc += 8; }

FloorState FilledTables() {
  FloorState floor{};
  for (auto& slot : floor.EmptyTable) slot = EmptyCommand;
  for (auto& slot : floor.AdvancingTable) slot = AdvancingCommand;
  return floor;
}
}  // namespace

FloorState Floor = FilledTables();

void RunFloorLoop(const uint8_t* list, uint32_t count) {
  const uint8_t* end = list + 8 * static_cast<size_t>(count);
  for (const uint8_t* command = list; command != end; command += 8) {
    std::memcpy(&Floor.w0, command, 4);
    std::memcpy(&Floor.w1, command + 4, 4);
    Floor.EmptyTable[Floor.w0 >> 24]();
  }
}

void RunFloorLoopWithPcInMemory(const uint8_t* list, uint32_t count) {
  const uint32_t end = 8 * count;
  for (Floor.pc = 0; Floor.pc != end;) {
    std::memcpy(&Floor.w0, list + Floor.pc, 4);
    std::memcpy(&Floor.w1, list + Floor.pc + 4, 4);
    Floor.AdvancingTable[Floor.w0 >> 24]();
  }
}
