// The core linked with the null GL: a test owns RDRAM, DMEM and the registers
// and drives the exports directly. Nothing is recorded, so lists may run for
// millions of commands.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "dlist/plugin_state.h"
#include "host/display_list_encoder.h"
#include "host/swapped_memory.h"
#include "plugin/plugin_interface.h"

class NullGLTest : public ::testing::Test {
 protected:
  static inline int checkInterruptsCalls = 0;

  std::vector<uint8_t> rdram = std::vector<uint8_t>(8u << 20);
  std::vector<uint8_t> dmem = std::vector<uint8_t>(0x1000);
  uint32_t miInterrupt = 0;
  uint32_t viWidth = 320;

  void SetUp() override {
    State = PluginState{};
    ModuleEntry(DllProcessAttach);
    checkInterruptsCalls = 0;
    GFX_INFO info{};
    info.RDRAM = rdram.data();
    info.DMEM = dmem.data();
    info.MI_INTR_REG = &miInterrupt;
    info.VI_WIDTH_REG = &viWidth;
    info.CheckInterrupts = [] { ++checkInterruptsCalls; };
    InitiateGFX(info);
    RomOpen();
    ViWidthChanged();
  }

  void TearDown() override { RomClosed(); }

  uint32_t WriteList(uint32_t address, const std::vector<GbiCommand>& commands) {
    for (const GbiCommand& command : commands) {
      StoreEmulatedWord(rdram.data(), address, command.w0);
      StoreEmulatedWord(rdram.data(), address + 4, command.w1);
      address += 8;
    }
    return address;
  }

  void RunTask(uint32_t dataPtr) {
    StoreEmulatedWord(dmem.data(), TaskDataPtrOffset, dataPtr);
    ProcessDList();
  }
};
