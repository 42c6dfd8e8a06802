// The frame counter drawn over the finished frame (mupen64plus/frame_rates.h
// gives its figures).
#pragma once

// Draws the figures in the window's lower-left corner, in the bar beside or
// below the picture where there is one large enough, and leaves the GL state
// as it found it.
void DrawFrameCounter();
