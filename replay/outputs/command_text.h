// A display-list command as one line of scene text: its name and operands in
// the command set's own names. The line reads back as the same command.
#pragma once

#include <cstdint>
#include <string>

std::string DescribeCommand(uint32_t w0, uint32_t w1);

// One line of a listing: nesting level, RDRAM address, both words, then the
// command indented by its level.
std::string ListingLine(uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1);
