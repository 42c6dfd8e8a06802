// Emulated memory as the plugin asks for it: byte-swapped within each aligned
// 32-bit word, so that a word of the console is stored as one native word.
#pragma once

#include <cstdint>
#include <cstring>

inline void StoreEmulatedWord(uint8_t* memory, uint32_t address, uint32_t word) {
  std::memcpy(memory + address, &word, sizeof word);
}

inline uint32_t LoadEmulatedWord(const uint8_t* memory, uint32_t address) {
  uint32_t word;
  std::memcpy(&word, memory + address, sizeof word);
  return word;
}
