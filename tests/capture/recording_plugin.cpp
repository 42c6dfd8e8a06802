/*
 * Replays a capture through a newly loaded recording plugin to get its GL calls, and finds the
 * first place where two lists of calls differ, so that tests can hold a live run against its
 * replay.
 */
#include "recording_plugin.h"

#include "replay/playback/capture_replay.h"

std::string FirstDifference(const std::vector<GLCall>& expected, const std::vector<GLCall>& actual) {
  // Runs to the end of the longer list: three calls expected and only the first two found gives a
  // difference at call 2.
  for (size_t i = 0; i < expected.size() || i < actual.size(); ++i) {
    const bool inExpected = i < expected.size(), inActual = i < actual.size();
    if (inExpected && inActual && expected[i] == actual[i]) continue;
    return "call " + std::to_string(i) + ": expected " + (inExpected ? DescribeGLCall(expected[i]) : "no more calls") +
           ", found " + (inActual ? DescribeGLCall(actual[i]) : "no more calls");
  }
  return {};
}

std::vector<GLCall> ReplayedGLCalls(const Capture& capture, std::string* error) {
  BundledHost host;
  if (!host.Load(VEXTO_RECORDING_PLUGIN)) {
    *error = host.Error();
    return {};
  }
  // Calls left from an earlier load would be returned as the replay's own.
  if (!RecordedCalls(host).empty()) {
    *error = "the recording plugin kept its calls from an earlier load";
    return {};
  }
  if (ReplayCapture(host, capture, VEXTO_RECORDING_PLUGIN, {}, error) != ReplayResult::Done) return {};
  error->clear();
  return RecordedCalls(host);
}
