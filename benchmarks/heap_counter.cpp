/*
 * Stands in for the C allocation functions and forwards to the library's __libc_ entry points, so
 * no wrapper calls itself. Each allocating call first passes through Count, which adds one to a
 * total shared by all threads if the calling thread has counting on. The total is not reset, so
 * callers read it before and after a stretch and take the difference.
 */
#include "benchmarks/heap_counter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <memory>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {
// Only the thread that turned counting on counts: Mesa's worker threads
// allocate on their own time.
thread_local bool counting = false;
std::atomic<uint64_t> allocations{0};

void Count() {
  if (counting) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  Count();
  return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** result, size_t alignment, size_t size) {
  Count();
  void* pointer = __libc_memalign(alignment, size);
  // The error is the return value, as POSIX has it, and *result stays untouched.
  if (!pointer) return ENOMEM;
  *result = pointer;
  return 0;
}
void free(void* pointer) { __libc_free(pointer); }
}

void CountHeapAllocations(bool on) { counting = on; }

uint64_t HeapAllocations() { return allocations.load(std::memory_order_relaxed); }

bool HeapCounterWorks() {
  const uint64_t before = HeapAllocations();
  CountHeapAllocations(true);
  // The volatile object keeps the compiler from dropping the allocation, so a working counter
  // rises by exactly one.
  auto probe = std::make_unique<volatile int>(0);
  CountHeapAllocations(false);
  return HeapAllocations() - before == 1;
}
