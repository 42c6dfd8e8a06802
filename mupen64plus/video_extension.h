// The emulator core's services that the window-system binding uses: its
// video extension (window and GL context), its debug callback (where message
// boxes go) and the front end's rendering callback.
#pragma once

#include <cstdint>

using DebugCallback = void (*)(void* context, int level, const char* message);
using RenderingCallback = void (*)(int redrawn);

// Looks up the video extension in the core library; false when it lacks a
// function the binding needs.
bool BindEmulatorCore(void* coreLibrary, void* debugContext, DebugCallback debug);
void UseRenderingCallback(RenderingCallback callback);
// The mode the next video mode is asked in: full screen or a window, with
// or without waiting for the vertical blank, with so many samples a pixel
// (0 for none). A driver that cannot give the samples gets a video mode
// without them, and the log says so.
void UseVideoMode(bool fullscreen, bool verticalSync, int multiSampling);
// What is drawn over each frame after it is finished and before the swap:
// into screenshots too, or after the front end has taken them. Null for
// nothing.
void UseFrameOverlay(void (*draw)(), bool inScreenshots);
// A GL function of the core's context, looked up by name; null when there
// is none.
void* LookUpGLFunction(const char* name);
// Microseconds on a clock that never goes back.
int64_t MonotonicMicroseconds();
// A line in the emulator's log, at one of its levels (M64MSG_*).
void WriteToEmulatorLog(int level, const char* text);
// Asks the core to resize its window; false when it cannot (no such
// function, or full screen).
bool ResizeVideoWindow(int width, int height);
// Logs how often each message came that is not logged yet, and starts afresh:
// called when a game starts and when it ends.
void FlushRepeatedMessages();
