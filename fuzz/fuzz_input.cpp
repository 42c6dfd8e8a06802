#include "fuzz/fuzz_input.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dlist/gbi.h"
#include "dlist/plugin_state.h"
#include "host/swapped_memory.h"
#include "plugin/plugin_interface.h"

namespace {
constexpr uint32_t RdramSize = 8u << 20;

// Outside the input's bytes RDRAM holds G_ENDDL after G_ENDDL, so that a list
// that runs off its bytes ends there instead of running to the end of memory.
void FillWithEndDl(uint8_t* bytes, uint32_t address, uint32_t length) {
  const uint32_t first = address & ~7u;
  for (uint32_t at = first; at < address + length; at += 8) {
    StoreEmulatedWord(bytes, at, static_cast<uint32_t>(G_ENDDL) << 24);
    StoreEmulatedWord(bytes, at + 4, 0);
  }
}

std::vector<uint8_t> EndDlMemory() {
  std::vector<uint8_t> bytes(RdramSize);
  FillWithEndDl(bytes.data(), 0, RdramSize);
  return bytes;
}

std::vector<uint8_t> rdram = EndDlMemory();
std::vector<uint8_t> dmem(0x1000);
uint32_t miInterrupt;
uint32_t viWidth;

void PLUGIN_CALL CheckInterrupts() {}

bool RunTask(const FuzzHeader& header, const uint8_t* contents, uint32_t load, uint32_t length) {
  const uint32_t interruptBefore = miInterrupt;
  ProcessDList();
  return miInterrupt == (interruptBefore | MI_INTR_DP) && std::memcmp(rdram.data() + load, contents, length) == 0 &&
         LoadEmulatedWord(dmem.data(), TaskDataPtrOffset) == header.Start;
}
}  // namespace

bool RunFuzzInput(const uint8_t* data, size_t size) {
  FuzzHeader header;
  if (size < sizeof header) return true;
  std::memcpy(&header, data, sizeof header);
  const uint8_t* contents = data + sizeof header;
  const uint32_t load = header.LoadAddress % RdramSize;
  const uint32_t length = static_cast<uint32_t>(std::min<size_t>(size - sizeof header, RdramSize - load));
  std::memcpy(rdram.data() + load, contents, length);

  State = PluginState{};
  ModuleEntry(DllProcessAttach);
  GFX_INFO info{};
  info.RDRAM = rdram.data();
  info.DMEM = dmem.data();
  info.MI_INTR_REG = &miInterrupt;
  info.VI_WIDTH_REG = &viWidth;
  info.CheckInterrupts = CheckInterrupts;
  InitiateGFX(info);
  RomOpen();
  for (int segment = 0; segment < 16; ++segment) State.SegmentTable[segment] = header.Segments[segment] & 0x00FFFFFF;
  viWidth = header.ViWidth;
  ViWidthChanged();
  StoreEmulatedWord(dmem.data(), TaskDataPtrOffset, header.Start);
  miInterrupt = 0;

  // The second task starts from whatever state the first left behind.
  const bool untouched = RunTask(header, contents, load, length) && RunTask(header, contents, load, length);
  RomClosed();
  FillWithEndDl(rdram.data(), load, length);
  return untouched;
}
