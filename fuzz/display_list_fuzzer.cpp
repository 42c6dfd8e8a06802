// libFuzzer entry: any input that makes a task touch the host's memory is a
// finding, as is every crash, hang and sanitizer report. Inputs are mutated
// command by command, with libFuzzer's byte mutations among the edits.
#include "fuzz/command_mutator.h"
#include "fuzz/fuzz_input.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!RunFuzzInput(data, size)) __builtin_trap();
  return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  return MutateDisplayList(data, size, maxSize, seed, LLVMFuzzerMutate);
}

extern "C" size_t LLVMFuzzerCustomCrossOver(const uint8_t* first, size_t firstSize, const uint8_t* second,
                                            size_t secondSize, uint8_t* out, size_t maxOutSize, unsigned int seed) {
  return CrossDisplayLists(first, firstSize, second, secondSize, out, maxOutSize, seed);
}
