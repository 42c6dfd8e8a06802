#include "recording_plugin.h"

#include <cstdio>

#include "replay/capture_replay.h"

namespace {
std::string Describe(const GLCall& call) {
  std::string text = call.name + "(";
  for (size_t i = 0; i < call.args.size(); ++i) {
    char item[16];
    std::snprintf(item, sizeof item, "%s0x%X", i ? ", " : "", call.args[i]);
    text += item;
  }
  return text + ")";
}
}  // namespace

std::string FirstDifference(const std::vector<GLCall>& expected, const std::vector<GLCall>& actual) {
  for (size_t i = 0; i < expected.size() || i < actual.size(); ++i) {
    const bool inExpected = i < expected.size(), inActual = i < actual.size();
    if (inExpected && inActual && expected[i] == actual[i]) continue;
    return "call " + std::to_string(i) + ": expected " + (inExpected ? Describe(expected[i]) : "no more calls") +
           ", found " + (inActual ? Describe(actual[i]) : "no more calls");
  }
  return {};
}

std::vector<GLCall> ReplayedGLCalls(const Capture& capture, std::string* error) {
  BundledHost host;
  if (!host.Load(VEXTO_RECORDING_PLUGIN)) {
    *error = host.Error();
    return {};
  }
  if (!RecordedCalls(host).empty()) {
    *error = "the recording plugin kept its calls from an earlier load";
    return {};
  }
  if (ReplayCapture(host, capture, VEXTO_RECORDING_PLUGIN, {}, error) != ReplayResult::Done) return {};
  error->clear();
  return RecordedCalls(host);
}
