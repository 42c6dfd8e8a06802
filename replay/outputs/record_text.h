// The records a command reads from RDRAM, as text for the listing
// (--list --records): each vertex, a matrix as 4 x 4 decimals, a light's
// colour and direction, the viewport's scale and translation. The address
// is resolved through the segments that stand when the command runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One line per row of values; none for a command that reads no record. lit:
// G_LIGHTING stands, so a vertex's last bytes are a signed normal and alpha.
std::vector<std::string> RecordLines(uint32_t w0, uint32_t w1, const uint32_t segments[16],
                                     const std::vector<uint8_t>& rdram, bool lit);
