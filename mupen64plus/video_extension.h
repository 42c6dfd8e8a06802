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
// Logs how often each message came that is not logged yet, and starts afresh:
// called when a game starts and when it ends.
void FlushRepeatedMessages();
