// What stands drawn in the plugin's GL context, read back as a picture: top
// row first, 640 x 480. A regression run reads every frame, so the buffers
// are kept: once they have their size, a read allocates nothing.
#pragma once

#include "host/rgba_image.h"

void ReadPicture(RgbaImage* picture);
