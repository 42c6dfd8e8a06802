// Counts the heap allocations that the benchmark's own thread makes while
// counting is on. The allocator of this binary is replaced by one that
// forwards to the C library's and counts; operator new allocates through it.
#pragma once

#include <cstdint>

void CountHeapAllocations(bool on);
uint64_t HeapAllocations();
// False when the allocator in use is not the counting one (a library that
// brings its own, a static link that bypassed it).
bool HeapCounterWorks();
