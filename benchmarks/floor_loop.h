// The least a table-driven interpreter can do per command: fetch both words
// and call an empty function through a 256-entry table. The interpreter's
// figures are given as a ratio to this loop over the same commands.
#pragma once

#include <cstdint>

// Runs count commands laid out one after another in swapped memory.
void RunFloorLoop(const uint8_t* list, uint32_t count);
// The same, with the program counter where the interpreter keeps it: in
// memory, advanced by the handler, so that each fetch waits for the
// previous handler's store.
void RunFloorLoopWithPcInMemory(const uint8_t* list, uint32_t count);
