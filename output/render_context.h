// The render window's GL context, the per-frame depth clear and swap, and the
// mapping from emulated screen pixels to window pixels.
#pragma once

#include <cstdint>

bool CreateRenderContext();
void DestroyRenderContext();
void ClearFrameDepth();
void PresentFrame();
void UpdateScreenMapping(uint32_t viWidth);
