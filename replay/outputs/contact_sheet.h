// One picture of many frames: each at half size, in rows of up to four.
#pragma once

#include <vector>

#include "host/png_image.h"

RgbaImage ComposeContactSheet(const std::vector<RgbaImage>& frames);
