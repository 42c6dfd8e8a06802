// Mutation of fuzz inputs that knows the command set: it edits whole 8-byte
// commands and draws their operands near the values that steer the
// interpreter (segments, addresses in and at the edges of the loaded block,
// vertex slots, light indices, matrix parameters, branch flags), so that most
// mutated inputs are lists that run deep rather than end at their first
// command.
#pragma once

#include <cstddef>
#include <cstdint>

// A mutator of plain bytes (libFuzzer's own), used for some of the edits.
using ByteMutator = size_t (*)(uint8_t* data, size_t size, size_t maxSize);

// Mutates the input in place; the new size, at most maxSize.
size_t MutateDisplayList(uint8_t* data, size_t size, size_t maxSize, uint32_t seed, ByteMutator bytes);

// Joins the first commands of one input to the last commands of another under
// the header of one of them; the size written to out, at most maxOutSize.
size_t CrossDisplayLists(const uint8_t* first, size_t firstSize, const uint8_t* second, size_t secondSize,
                         uint8_t* out, size_t maxOutSize, uint32_t seed);
