// The one way into emulated memory. RDRAM and DMEM arrive byte-swapped within
// each aligned 32-bit word, so an aligned word reads as one native word, a
// halfword at address A lies at A ^ 2 and a byte at A ^ 3. Every read of
// RDRAM is bounded by State.RdramSize.
#pragma once

#include <cstdint>
#include <cstring>

#include "dlist/plugin_state.h"

inline constexpr uint32_t DmemSize = 0x1000;

// True when the length bytes at offset lie wholly inside RDRAM. Summed in 64
// bits, where it cannot wrap: one comparison.
inline bool RdramHolds(uint32_t offset, uint32_t length) {
  return uint64_t{offset} + length <= State.RdramSize;
}

// The readers below take an offset that RdramHolds has accepted.
inline uint32_t RdramWord(uint32_t offset) {
  uint32_t word;
  std::memcpy(&word, State.HostInfo.RDRAM + offset, sizeof word);
  return word;
}

inline uint16_t SwappedHalf(const uint8_t* base, uint32_t offset) {
  uint16_t half;
  std::memcpy(&half, base + (offset ^ 2), sizeof half);
  return half;
}

inline uint8_t SwappedByte(const uint8_t* base, uint32_t offset) { return base[offset ^ 3]; }

// Called by each record reader once RdramHolds has accepted the record, so
// that an observer (the capture) learns which bytes the task read.
inline void NoteRecordRead(uint32_t offset, uint32_t length) {
  if (State.RecordRead) [[unlikely]] State.RecordRead(offset, length);
}

inline void CopyRdram(void* destination, uint32_t offset, uint32_t length) {
  std::memcpy(destination, State.HostInfo.RDRAM + offset, length);
}

inline uint32_t DmemWord(uint32_t offset) {
  uint32_t word;
  std::memcpy(&word, State.HostInfo.DMEM + offset, sizeof word);
  return word;
}
