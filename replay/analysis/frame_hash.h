// One number per frame, as a regression farm keeps: equal pictures give
// equal hashes, and a picture read back from its PNG gives the same one.
#pragma once

#include <cstdint>

#include "host/rgba_image.h"

uint64_t FrameHash(const RgbaImage& image);
