// A window-system binding for tests: logs each step, hands out fixed handles
// and can be told to make any one step fail.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct ShownMessage {
  std::string text;
  std::string caption;
  uint32_t style;
  void* owner;
  bool operator==(const ShownMessage&) const = default;
};

struct FakeWindowSystem {
  std::vector<std::string> steps;  // e.g. "GetDeviceContext", "MakeCurrent(0,0)"
  std::vector<ShownMessage> messages;
  std::vector<size_t> glCallsBeforeMessage;  // how many GL calls each message came after
  std::set<std::string> failingSteps;  // the names of the steps that fail
  int resizedWidth = 0;
  int resizedHeight = 0;
  int liveContexts = 0;
};

FakeWindowSystem& FakeWindow();
void ResetFakeWindow();

inline constexpr uintptr_t FakeDeviceContext = 0xDC;
inline constexpr uintptr_t FakeGLContext = 0x61C;
