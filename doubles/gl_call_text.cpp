/*
 * Turns a recorded call into text with its arguments in hexadecimal, as in Name(0x0, 0x10).
 */
#include "doubles/recording_gl.h"

#include <cstdio>

std::string DescribeGLCall(const GLCall& call) {
  std::string text = call.name + "(";
  for (size_t i = 0; i < call.args.size(); ++i) {
    char item[32];
    std::snprintf(item, sizeof item, "%s0x%X", i ? ", " : "", call.args[i]);
    text += item;
  }
  return text + ")";
}
