// The output paths' patterns: one number field, %d or %0Nd, stands for the
// frame number ("out/f-%03d.png"); %% is a percent sign.
#pragma once

#include <cstddef>
#include <string>

struct Pattern {
  std::string before, after;
  int width = 0;
  bool numbered = false;
};

// An error message, empty when text is a sound pattern.
std::string ParsePattern(const std::string& text, Pattern* pattern);
// A name put into a pattern as it stands: each % doubled.
std::string EscapePercent(const std::string& name);
// The path the pattern gives the frame of that number.
std::string FramePath(const Pattern& pattern, size_t number);
