// A recording OpenGL: the GL 1.1 entry points the plugin calls, each logged
// with its arguments (floats by their bits) instead of drawing.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct GLCall {
  std::string name;
  std::vector<uint32_t> args;  // integers as they are, floats and doubles by their bits
  bool operator==(const GLCall&) const = default;
};

std::vector<GLCall>& RecordedGLCalls();
void ClearRecordedGLCalls();
// One line per call, as "glName(arg, arg)", floats in decimal, for messages.
std::string DescribeGLCall(const GLCall& call);

// Lets test frameworks print a call readably.
inline void PrintTo(const GLCall& call, std::ostream* out) { *out << DescribeGLCall(call); }
