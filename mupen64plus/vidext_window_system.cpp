// The window-system binding for mupen64plus: the emulator core owns the
// window and the GL context and lends them through its video extension. A
// video mode comes with its context, already current on the emulation
// thread, which is the only thread that calls the plugin; so the context
// steps have nothing of their own to do. Message boxes go to the core's debug
// callback, each text once and then as a count (mupen64plus/message_log.h).
// What is drawn over a frame goes in before the swap, on either side of the
// front end's screenshot.
#include <m64p_vidext.h>

#include <cstdio>
#include <ctime>

#include "mupen64plus/core_adapter.h"
#include "mupen64plus/core_function.h"
#include "mupen64plus/message_log.h"
#include "mupen64plus/video_extension.h"
#include "output/window_system.h"

namespace {
ptr_VidExt_Init VidExtInit;
ptr_VidExt_Quit VidExtQuit;
ptr_VidExt_SetVideoMode VidExtSetVideoMode;
ptr_VidExt_GL_SetAttribute VidExtSetAttribute;
ptr_VidExt_GL_SwapBuffers VidExtSwapBuffers;
ptr_VidExt_ResizeWindow VidExtResizeWindow;
ptr_VidExt_GL_GetProcAddress VidExtGetProcAddress;
bool Bound;
void* DebugContext;
DebugCallback Debug;
RenderingCallback Rendering;
int WindowWidth;
int WindowHeight;
bool Fullscreen;
bool VerticalSync;
int MultiSampling;
void (*Overlay)();
bool OverlayInScreenshots;

// The video extension has one window, so its handles are tokens. Every step
// after the first runs only once that one has given a handle.
constexpr uintptr_t ExtensionToken = 1;

int64_t MonotonicSeconds() { return MonotonicMicroseconds() / 1000000; }

void AskForSamples(int samples) {
  VidExtSetAttribute(M64P_GL_MULTISAMPLEBUFFERS, samples ? 1 : 0);
  VidExtSetAttribute(M64P_GL_MULTISAMPLESAMPLES, samples);
}

bool SetVideoMode() {
  const m64p_video_mode mode = Fullscreen ? M64VIDEO_FULLSCREEN : M64VIDEO_WINDOWED;
  const bool resizable = VidExtResizeWindow && !Fullscreen;
  const auto flags = static_cast<m64p_video_flags>(resizable ? M64VIDEOFLAG_SUPPORT_RESIZING : 0);
  return VidExtSetVideoMode(WindowWidth, WindowHeight, 0, mode, flags) == M64ERR_SUCCESS;
}
}  // namespace

bool BindEmulatorCore(void* coreLibrary, void* debugContext, DebugCallback debug) {
  DebugContext = debugContext;
  Debug = debug;
  Bound = LookUpCoreFunction(coreLibrary, "VidExt_Init", VidExtInit) &&
          LookUpCoreFunction(coreLibrary, "VidExt_Quit", VidExtQuit) &&
          LookUpCoreFunction(coreLibrary, "VidExt_SetVideoMode", VidExtSetVideoMode) &&
          LookUpCoreFunction(coreLibrary, "VidExt_GL_SetAttribute", VidExtSetAttribute) &&
          LookUpCoreFunction(coreLibrary, "VidExt_GL_SwapBuffers", VidExtSwapBuffers);
  // Only a core that can resize its window offers a resizable one.
  LookUpCoreFunction(coreLibrary, "VidExt_ResizeWindow", VidExtResizeWindow);
  LookUpCoreFunction(coreLibrary, "VidExt_GL_GetProcAddress", VidExtGetProcAddress);
  return Bound;
}

void* LookUpGLFunction(const char* name) {
  return VidExtGetProcAddress ? reinterpret_cast<void*>(VidExtGetProcAddress(name)) : nullptr;
}

int64_t MonotonicMicroseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

void WriteToEmulatorLog(int level, const char* text) {
  if (Debug) {
    Debug(DebugContext, level, text);
  } else {
    std::fprintf(stderr, "%s: %s\n", PluginDisplayName(), text);
  }
}

void UseRenderingCallback(RenderingCallback callback) { Rendering = callback; }

void UseVideoMode(bool fullscreen, bool verticalSync, int multiSampling) {
  Fullscreen = fullscreen;
  VerticalSync = verticalSync;
  MultiSampling = multiSampling;
}

void UseFrameOverlay(void (*draw)(), bool inScreenshots) {
  Overlay = draw;
  OverlayInScreenshots = inScreenshots;
}

bool ResizeVideoWindow(int width, int height) {
  return VidExtResizeWindow && !Fullscreen && VidExtResizeWindow(width, height) == M64ERR_SUCCESS;
}

void ResizeClientArea(WindowHandle, int width, int height) {
  WindowWidth = width;
  WindowHeight = height;
}

uintptr_t GetDeviceContext(WindowHandle) {
  return Bound && VidExtInit() == M64ERR_SUCCESS ? ExtensionToken : 0;
}

int ChooseSurfaceFormat(uintptr_t) {
  const bool chosen = VidExtSetAttribute(M64P_GL_DOUBLEBUFFER, 1) == M64ERR_SUCCESS &&
                      VidExtSetAttribute(M64P_GL_BUFFER_SIZE, 32) == M64ERR_SUCCESS &&
                      VidExtSetAttribute(M64P_GL_DEPTH_SIZE, 16) == M64ERR_SUCCESS;
  // The swap interval and the samples are wishes: a driver that cannot keep
  // them still draws. The samples must be asked before the video mode is set.
  if (chosen && MultiSampling) AskForSamples(MultiSampling);
  if (chosen) VidExtSetAttribute(M64P_GL_SWAP_CONTROL, VerticalSync ? 1 : 0);
  return chosen ? 1 : 0;
}

// A video mode that the driver cannot give with the samples asked is asked
// again, once, without them. The core has logged its own error by then
// ("SDL_SetVideoMode failed: Couldn't find matching GLX visual"), as the
// video extension gives no way to ask first what the display can give: the
// warning names it as the same event.
bool SetSurfaceFormat(uintptr_t, int) {
  if (SetVideoMode()) return true;
  if (!MultiSampling) return false;
  char line[192];
  std::snprintf(line, sizeof line,
                "MultiSampling: the driver cannot give %d samples, so the video mode with them failed (the core's "
                "error above); drawing without multisampling",
                MultiSampling);
  WriteToEmulatorLog(M64MSG_WARNING, line);
  AskForSamples(0);
  return SetVideoMode();
}

uintptr_t CreateGLContext(uintptr_t) { return ExtensionToken; }
bool MakeGLContextCurrent(uintptr_t, uintptr_t) { return true; }
bool DeleteGLContext(uintptr_t) { return true; }
bool ReleaseDeviceContext(WindowHandle, uintptr_t) { return VidExtQuit() == M64ERR_SUCCESS; }

// The front end takes its screenshots in the rendering callback, while the
// frame is still in the back buffer.
void SwapSurfaceBuffers(uintptr_t) {
  if (Overlay && OverlayInScreenshots) Overlay();
  if (Rendering) Rendering(1);
  if (Overlay && !OverlayInScreenshots) Overlay();
  VidExtSwapBuffers();
}

void ShowMessageBox(WindowHandle, const char* text, const char*, uint32_t style) {
  const int level = (style & MessageBoxIconError) ? M64MSG_ERROR : M64MSG_WARNING;
  LogMessage(WriteToEmulatorLog, level, text, MonotonicSeconds());
}

void FlushRepeatedMessages() { FlushMessageCounts(WriteToEmulatorLog, MonotonicSeconds()); }
