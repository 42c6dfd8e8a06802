// Emulated memory as the plugin asks for it: byte-swapped within each aligned
// 32-bit word, so that a word of the console is stored as one native word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dlist/gbi.h"

inline void StoreEmulatedWord(uint8_t* memory, uint32_t address, uint32_t word) {
  std::memcpy(memory + address, &word, sizeof word);
}

inline uint32_t LoadEmulatedWord(const uint8_t* memory, uint32_t address) {
  uint32_t word;
  std::memcpy(&word, memory + address, sizeof word);
  return word;
}

inline void StoreEmulatedWords(uint8_t* memory, uint32_t address, const uint32_t* words, size_t count) {
  for (size_t i = 0; i < count; ++i) StoreEmulatedWord(memory, address + 4 * static_cast<uint32_t>(i), words[i]);
}

// Stores the commands one after another; the address after them.
inline uint32_t StoreCommands(uint8_t* memory, uint32_t address, const std::vector<GbiCommand>& commands) {
  for (const GbiCommand& command : commands) {
    StoreEmulatedWord(memory, address, command.w0);
    StoreEmulatedWord(memory, address + 4, command.w1);
    address += 8;
  }
  return address;
}
