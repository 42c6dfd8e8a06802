// The recording plugin (recording_plugin_exports.cpp) loaded by the bundled
// host: the GL calls it has made so far and the messages it has shown.
#pragma once

#include <string>
#include <vector>

#include "doubles/fake_window_system.h"
#include "doubles/recording_gl.h"
#include "host/bundled_host.h"
#include "replay/inputs/capture_reader.h"

inline const std::vector<GLCall>& RecordedCalls(const BundledHost& host) {
  using Log = const std::vector<GLCall>* (*)();
  return *reinterpret_cast<Log>(host.Symbol("RecordedGLCallLog"))();
}

inline const std::vector<ShownMessage>& ShownMessages(const BundledHost& host) {
  using Log = const std::vector<ShownMessage>* (*)();
  return *reinterpret_cast<Log>(host.Symbol("ShownMessageLog"))();
}

// The GL calls the recording plugin makes, freshly loaded, replaying the
// capture; the replay's error, if any, goes to error.
std::vector<GLCall> ReplayedGLCalls(const Capture& capture, std::string* error);

// Where two call logs first part, or empty when they are equal.
std::string FirstDifference(const std::vector<GLCall>& expected, const std::vector<GLCall>& actual);
