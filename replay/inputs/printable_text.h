// Text from an input (a scene file's line, a capture's game name, writer and
// host) as it may be shown on a terminal, and numbers as messages show them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The text as it stands, but every byte that is not printable text (control
// characters, C1 controls, bytes that are not UTF-8) as \xNN, so that no
// input can move the cursor, clear the screen or set a terminal's title.
std::string PrintableText(std::string_view text);

// 1234567 as "1,234,567".
std::string Grouped(uint64_t value);
