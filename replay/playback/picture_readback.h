// What stands drawn in the plugin's GL context, read back as a picture: top
// row first, the size of the window the replay draws into (640 x 480 unless
// a capture says otherwise). A regression run reads every frame, so the
// buffers are kept: once they have their size, a read allocates nothing.
#pragma once

#include <cstdint>

#include "files/rgba_image.h"

// The window's size, as the replay sets it up.
void SetPictureSize(uint32_t width, uint32_t height);
uint32_t PictureWidth();
uint32_t PictureHeight();

void ReadPicture(RgbaImage* picture);
