// The core linked with the recording GL and the fake window system: a test
// drives the exports as a linked host and reads the GL calls and messages
// that resulted.
#pragma once

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "doubles/fake_window_system.h"
#include "doubles/linked_host.h"
#include "doubles/recording_gl.h"

inline uint32_t FloatBits(float value) { return std::bit_cast<uint32_t>(value); }

// Double arguments as the recording GL keeps them: two words each, the high one first.
inline std::vector<uint32_t> DoubleWords(std::initializer_list<double> values) {
  std::vector<uint32_t> words;
  for (double value : values) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    words.push_back(static_cast<uint32_t>(bits >> 32));
    words.push_back(static_cast<uint32_t>(bits));
  }
  return words;
}

class CoreTest : public ::testing::Test, protected LinkedHost {
 protected:
  static inline int checkInterruptsCalls = 0;
  static inline uint32_t interruptAtCheck = 0;
  static inline uint32_t* interruptRegister = nullptr;

  void SetUp() override {
    ReloadPlugin();
    ResetFakeWindow();
    ClearRecordedGLCalls();
    checkInterruptsCalls = 0;
    interruptRegister = &miInterrupt;
  }

  static void PLUGIN_CALL CountCheckInterrupts() {
    ++checkInterruptsCalls;
    interruptAtCheck = *interruptRegister;
  }

  GFX_INFO HostRecord() { return LinkedHost::HostRecord(CountCheckInterrupts, reinterpret_cast<WindowHandle>(0x1234)); }

  // InitiateGFX and RomOpen, then forgets the calls they made.
  void OpenGame() {
    InitiateGFX(HostRecord());
    RomOpen();
    ResetFakeWindow();
    ClearRecordedGLCalls();
  }

  // OpenGame, then the VI width, and the calls that made forgotten too.
  void OpenGameAtWidth(uint32_t width) {
    OpenGame();
    SetWidth(width);
    ClearRecordedGLCalls();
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
