// A recording OpenGL: the GL 1.1 entry points the plugin calls, each logged
// with its arguments by their bits instead of drawing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct GLCall {
  std::string name;
  // Integers as they are, floats by their bits, doubles by their bits as two
  // words, the high one first.
  std::vector<uint32_t> args;
  bool operator==(const GLCall&) const = default;
};

std::vector<GLCall>& RecordedGLCalls();
void ClearRecordedGLCalls();
// One line per call, as "glName(0x..., 0x...)", for messages.
std::string DescribeGLCall(const GLCall& call);

// While a sink is set, each call goes to it as it is made, and nothing is
// kept: a run of millions of calls needs no memory. Null sets it back.
using GLCallSink = void (*)(const char* name, const uint32_t* args, size_t count);
void SetGLCallSink(GLCallSink sink);

// Lets test frameworks print a call readably.
inline void PrintTo(const GLCall& call, std::ostream* out) { *out << DescribeGLCall(call); }
