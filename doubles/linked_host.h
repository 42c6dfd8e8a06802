// A host for the core linked into the same program (with a stand-in GL): it
// owns word-swapped RDRAM and DMEM and the registers, and drives the core
// through its native exports, as the bundled host drives the built plugin.
#pragma once

#include <cstdint>
#include <vector>

#include "dlist/emulated_memory.h"
#include "dlist/plugin_state.h"
#include "host/swapped_memory.h"
#include "interface/plugin_interface.h"
#include "dlist/gbi.h"

struct LinkedHost {
  std::vector<uint8_t> rdram = std::vector<uint8_t>(GBI_LARGEST_RDRAM);
  std::vector<uint8_t> dmem = std::vector<uint8_t>(DmemSize);
  uint32_t miInterrupt = 0;
  uint32_t viWidth = 0;

  // The plugin's state as when the library is loaded.
  static void ReloadPlugin() {
    State = PluginState{};
    ModuleEntry(DllProcessAttach);
  }

  // What InitiateGFX is given: this host's memories and registers.
  GFX_INFO HostRecord(void(PLUGIN_CALL* checkInterrupts)() = nullptr, WindowHandle window = nullptr) {
    GFX_INFO info{};
    info.hWnd = window;
    info.RDRAM = rdram.data();
    info.DMEM = dmem.data();
    info.MI_INTR_REG = &miInterrupt;
    info.VI_WIDTH_REG = &viWidth;
    info.CheckInterrupts = checkInterrupts;
    return info;
  }

  void SetWidth(uint32_t width) {
    viWidth = width;
    ViWidthChanged();
  }

  void Write(uint32_t address, uint32_t word) { StoreEmulatedWord(rdram.data(), address, word); }
  void WriteWords(uint32_t address, const uint32_t* words, size_t count) {
    StoreEmulatedWords(rdram.data(), address, words, count);
  }
  // Writes the commands one after another; the address after them.
  uint32_t WriteList(uint32_t address, const std::vector<GbiCommand>& commands) {
    return StoreCommands(rdram.data(), address, commands);
  }

  // Writes the task header and calls ProcessDList.
  void RunTask(uint32_t dataPtr) {
    StoreEmulatedWord(dmem.data(), TaskDataPtrOffset, dataPtr);
    ProcessDList();
  }
};
