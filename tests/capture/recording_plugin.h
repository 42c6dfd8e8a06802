// The recording plugin (recording_plugin_exports.cpp) loaded by the bundled
// host: the GL calls it has made so far and the messages it has shown.
#pragma once

#include <string>
#include <vector>

#include "doubles/fake_window_system.h"
#include "doubles/recording_gl.h"
#include "host/bundled_host.h"

inline const std::vector<GLCall>& RecordedCalls(const BundledHost& host) {
  using Log = const std::vector<GLCall>* (*)();
  return *reinterpret_cast<Log>(host.Symbol("RecordedGLCallLog"))();
}

inline const std::vector<ShownMessage>& ShownMessages(const BundledHost& host) {
  using Log = const std::vector<ShownMessage>* (*)();
  return *reinterpret_cast<Log>(host.Symbol("ShownMessageLog"))();
}

// Where two call logs first part, or empty when they are equal.
std::string FirstDifference(const std::vector<GLCall>& expected, const std::vector<GLCall>& actual);
