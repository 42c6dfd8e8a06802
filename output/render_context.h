// The render window's GL context, the per-frame depth clear and swap, and the
// mapping from emulated screen pixels to window pixels.
#pragma once

#include <cstdint>

#include "dlist/plugin_state.h"

bool CreateRenderContext();
void DestroyRenderContext();
void ClearFrameDepth();
void PresentFrame();
void UpdateScreenMapping(uint32_t viWidth);
// Sizes the window and places the picture in it: the largest 4:3 rectangle
// that fits, centred, or, stretched, the whole window. The mapping of the
// last reported width follows.
void PlacePicture(uint16_t windowWidth, uint16_t windowHeight, bool stretch);
// A window with the picture where a capture recorded it: stretched when it
// is the whole window, the 4:3 fit when it is that fit or has no size, and
// anywhere else inside the window filled as a stretched picture fills its
// window.
void PlacePictureAs(uint16_t windowWidth, uint16_t windowHeight, PictureArea picture);
// The same for a window whose size changed under a live context: viewport
// and scissor box start again from the whole picture.
void ResizeRenderContext(uint16_t windowWidth, uint16_t windowHeight, bool stretch);
