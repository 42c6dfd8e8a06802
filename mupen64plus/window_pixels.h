// The window's pixels as a screenshot takes them.
#pragma once

// Reads width x height pixels of the window, RGB, rows bottom-up. A
// multisampled window is read resolved: Mesa's glReadPixels on one gives
// each pixel's first sample, without the smoothing the player sees.
void ReadWindowRgb(int width, int height, void* rgb);
