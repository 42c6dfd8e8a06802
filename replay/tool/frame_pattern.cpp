/*
 * Splits an output path's text once at its number field, and afterwards joins the two halves
 * around each frame's number. Without a field the whole text stays in before.
 */
#include "replay/tool/frame_pattern.h"

std::string ParsePattern(const std::string& text, Pattern* pattern) {
  std::string* part = &pattern->before;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *part += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      *part += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    int width = 0;
    if (j < text.size() && text[j] == '0') {
      ++j;
      if (j < text.size() && text[j] >= '1' && text[j] <= '9') width = text[j++] - '0';
    }
    // A second field is refused here too, as is a width without the leading 0, such as %3d.
    if (j >= text.size() || text[j] != 'd' || pattern->numbered) {
      return "expected the output path to hold at most one %d or %0Nd (and %% for a percent sign), found '" + text + "'";
    }
    pattern->numbered = true;
    pattern->width = width;
    part = &pattern->after;
    i = j;
  }
  return {};
}

std::string EscapePercent(const std::string& name) {
  std::string escaped;
  for (char c : name) escaped += c == '%' ? "%%" : std::string(1, c);
  return escaped;
}

std::string FramePath(const Pattern& pattern, size_t number) {
  if (!pattern.numbered) return pattern.before;
  std::string digits = std::to_string(number);
  // Width 3 turns 7 into 007; 1234 is longer and stays whole, never cut.
  if (digits.size() < static_cast<size_t>(pattern.width)) digits.insert(0, pattern.width - digits.size(), '0');
  return pattern.before + digits + pattern.after;
}
