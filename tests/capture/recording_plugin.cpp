#include "recording_plugin.h"

#include <cstdio>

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
