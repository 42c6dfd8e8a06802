// A frame against its reference for a reader: the largest difference in a
// colour channel, and a heat map of how far each pixel is off.
#pragma once

#include <vector>

#include "files/rgba_image.h"

int WorstChannelDifference(const RgbaImage& frame, const RgbaImage& reference);
// Pixels within the tolerance show the frame dimmed to grey; the others go
// from dark red through orange and yellow to white as their largest channel
// difference grows. differing marks the latter.
RgbaImage DifferenceHeatMap(const RgbaImage& frame, const RgbaImage& reference, int tolerance,
                            std::vector<bool>* differing);
