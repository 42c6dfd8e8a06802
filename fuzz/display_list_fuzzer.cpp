// libFuzzer entry: any input that makes a task touch the host's memory is a
// finding, as is every crash, hang and sanitizer report.
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!RunFuzzInput(data, size)) __builtin_trap();
  return 0;
}
