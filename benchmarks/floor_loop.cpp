#include "benchmarks/floor_loop.h"

#include <cstring>

namespace {
using EmptyHandler = void (*)();

// The words land in memory, as the interpreter's do, so that the fetches are
// not optimised away.
uint32_t FloorW0;
uint32_t FloorW1;

__attribute__((noinline)) void EmptyCommand() {}

struct Table {
  EmptyHandler slots[256];
  Table() {
    for (EmptyHandler& slot : slots) slot = EmptyCommand;
  }
};
Table FloorTable;
}  // namespace

void RunFloorLoop(const uint8_t* list, uint32_t count) {
  const uint8_t* end = list + 8 * static_cast<size_t>(count);
  for (const uint8_t* command = list; command != end; command += 8) {
    std::memcpy(&FloorW0, command, 4);
    std::memcpy(&FloorW1, command + 4, 4);
    FloorTable.slots[FloorW0 >> 24]();
  }
}
