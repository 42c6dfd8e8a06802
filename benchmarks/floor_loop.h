// The least a table-driven interpreter can do per command: fetch both words
// and call an empty function through a 256-entry table. The interpreter's
// figures are given as a ratio to this loop over the same commands.
#pragma once

#include <cstdint>

// Runs count commands laid out one after another in swapped memory.
void RunFloorLoop(const uint8_t* list, uint32_t count);
