// A display-list command as one line of scene text: its name and operands in
// the command set's own names. The line reads back as the same command.
#pragma once

#include <cstdint>
#include <string>

std::string DescribeCommand(uint32_t w0, uint32_t w1);

// What a listing knows of the commands before: the segments they set, which
// resolve the image addresses of later commands.
struct ListingContext {
  uint32_t segments[16] = {};
};

// The operands of a command that the scene text leaves in hexadecimal, decoded
// for a reader: tiles, formats and sizes, colours as RGBA, other-mode fields,
// image addresses resolved through the segments. Empty for the others.
std::string CommandNotes(const ListingContext& context, uint32_t w0, uint32_t w1);

// One line of a listing: nesting level, RDRAM address, both words, then the
// command indented by its level, with its notes as a comment. The context
// takes in the segments the command sets.
std::string ListingLine(ListingContext& context, uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1);
