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
// The placement a window of that size was given by PlacePicture: stretched
// when the picture is the whole window, else the 4:3 fit.
void PlacePictureAs(uint16_t windowWidth, uint16_t windowHeight, PictureArea picture);
// The same for a window whose size changed under a live context: viewport
// and scissor box start again from the whole picture.
void ResizeRenderContext(uint16_t windowWidth, uint16_t windowHeight, bool stretch);
