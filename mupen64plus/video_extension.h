// The emulator core's services that the window-system binding uses: its
// video extension (window and GL context), its debug callback (where message
// boxes go) and the front end's rendering callback.
#pragma once

using DebugCallback = void (*)(void* context, int level, const char* message);
using RenderingCallback = void (*)(int redrawn);

// Looks up the video extension in the core library; false when it lacks a
// function the binding needs.
bool BindEmulatorCore(void* coreLibrary, void* debugContext, DebugCallback debug);
void UseRenderingCallback(RenderingCallback callback);
// The mode the next video mode is asked in: full screen or a window, with
// or without waiting for the vertical blank.
void UseVideoMode(bool fullscreen, bool verticalSync);
// Asks the core to resize its window; false when it cannot (no such
// function, or full screen).
bool ResizeVideoWindow(int width, int height);
// Logs how often each message came that is not logged yet, and starts afresh:
// called when a game starts and when it ends.
void FlushRepeatedMessages();
