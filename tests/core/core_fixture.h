// The core linked with the recording GL and the fake window system: a test
// owns RDRAM, DMEM and the registers, drives the exports directly and reads
// the GL calls and messages that resulted.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "dlist/plugin_state.h"
#include "host/display_list_encoder.h"
#include "host/swapped_memory.h"
#include "plugin/plugin_interface.h"
#include "doubles/fake_window_system.h"
#include "doubles/recording_gl.h"

inline uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }

class CoreTest : public ::testing::Test {
 protected:
  static inline int checkInterruptsCalls = 0;
  static inline uint32_t interruptAtCheck = 0;
  static inline uint32_t* interruptRegister = nullptr;

  std::vector<uint8_t> rdram = std::vector<uint8_t>(8u << 20);
  std::vector<uint8_t> dmem = std::vector<uint8_t>(0x1000);
  uint32_t miInterrupt = 0;
  uint32_t viWidth = 0;

  void SetUp() override {
    State = PluginState{};
    ModuleEntry(DllProcessAttach);
    ResetFakeWindow();
    ClearRecordedGLCalls();
    checkInterruptsCalls = 0;
    interruptRegister = &miInterrupt;
  }

  static void PLUGIN_CALL CountCheckInterrupts() {
    ++checkInterruptsCalls;
    interruptAtCheck = *interruptRegister;
  }

  GFX_INFO HostRecord() {
    GFX_INFO info{};
    info.hWnd = reinterpret_cast<WindowHandle>(0x1234);
    info.RDRAM = rdram.data();
    info.DMEM = dmem.data();
    info.MI_INTR_REG = &miInterrupt;
    info.VI_WIDTH_REG = &viWidth;
    info.CheckInterrupts = CountCheckInterrupts;
    return info;
  }

  // InitiateGFX and RomOpen, then forgets the calls they made.
  void OpenGame() {
    InitiateGFX(HostRecord());
    RomOpen();
    ResetFakeWindow();
    ClearRecordedGLCalls();
  }

  void SetWidth(uint32_t width) {
    viWidth = width;
    ViWidthChanged();
  }

  void Write(uint32_t address, uint32_t word) { StoreEmulatedWord(rdram.data(), address, word); }
  void WriteWords(uint32_t address, const uint32_t* words, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) Write(address + 4 * i, words[i]);
  }
  uint32_t WriteList(uint32_t address, const std::vector<GbiCommand>& commands) {
    for (const GbiCommand& command : commands) {
      Write(address, command.w0);
      Write(address + 4, command.w1);
      address += 8;
    }
    return address;
  }

  void RunTask(uint32_t dataPtr) {
    StoreEmulatedWord(dmem.data(), TaskDataPtrOffset, dataPtr);
    ProcessDList();
  }

  // Writes the list at address and runs it as one task.
  void Run(const std::vector<GbiCommand>& commands, uint32_t address = 0x1000) {
    WriteList(address, commands);
    RunTask(address);
  }

  // Runs the commands and a G_ENDDL as one task; the GL calls after its depth clear.
  std::vector<GLCall> CallsOf(const std::vector<GbiCommand>& commands) {
    ClearRecordedGLCalls();
    std::vector<GbiCommand> list = commands;
    list.push_back(gbi_enddl());
    Run(list);
    return TaskCalls();
  }

 public:
  static std::vector<GLCall>& Calls() { return RecordedGLCalls(); }
  // A task's depth clear, which reaches the whole frame whatever the scissor box.
  static std::vector<GLCall> DepthClear() {
    return {{"glDisable", {GL_SCISSOR_TEST}}, {"glClear", {GL_DEPTH_BUFFER_BIT}}, {"glEnable", {GL_SCISSOR_TEST}}};
  }
  // The calls recorded after the depth clear that starts them, if it does.
  static std::vector<GLCall> TaskCalls() {
    const std::vector<GLCall>& calls = Calls();
    const std::vector<GLCall> clear = DepthClear();
    const bool cleared = calls.size() >= clear.size() && std::equal(clear.begin(), clear.end(), calls.begin());
    return std::vector<GLCall>(calls.begin() + (cleared ? clear.size() : 0), calls.end());
  }
  static std::vector<std::string> CallNames() {
    std::vector<std::string> names;
    for (const GLCall& call : RecordedGLCalls()) names.push_back(call.name);
    return names;
  }
};
