// The headless binding for Linux hosts, which hand the plugin no native
// window: an off-screen EGL surface of the window's size on Mesa's surfaceless
// platform. The device context is the EGL display; the surface that a pixel
// format is set on is the pbuffer. Messages go to standard error, one line
// each, or to the host's sink.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "dlist/gl_api.h"
#include "output/window_system.h"

namespace {
int SurfaceWidth;
int SurfaceHeight;
EGLConfig SurfaceConfig;
EGLSurface Surface = EGL_NO_SURFACE;
bool SurfaceCleared;
MessageSink HostMessageSink;
void* HostMessageContext;

EGLDisplay AsDisplay(uintptr_t deviceContext) { return reinterpret_cast<EGLDisplay>(deviceContext); }
}  // namespace

void ResizeClientArea(WindowHandle, int width, int height) {
  SurfaceWidth = width;
  SurfaceHeight = height;
}

uintptr_t GetDeviceContext(WindowHandle) {
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return 0;
  return reinterpret_cast<uintptr_t>(display);
}

int ChooseSurfaceFormat(uintptr_t deviceContext) {
  static const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                      EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                      EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                      EGL_DEPTH_SIZE,   16,              EGL_STENCIL_SIZE,    0,
                                      EGL_NONE};
  EGLint found = 0;
  if (!eglChooseConfig(AsDisplay(deviceContext), attributes, &SurfaceConfig, 1, &found) || found < 1) return 0;
  return 1;
}

bool SetSurfaceFormat(uintptr_t deviceContext, int) {
  const EGLint attributes[] = {EGL_WIDTH, SurfaceWidth, EGL_HEIGHT, SurfaceHeight, EGL_NONE};
  Surface = eglCreatePbufferSurface(AsDisplay(deviceContext), SurfaceConfig, attributes);
  SurfaceCleared = false;
  return Surface != EGL_NO_SURFACE;
}

uintptr_t CreateGLContext(uintptr_t deviceContext) {
  if (!eglBindAPI(EGL_OPENGL_API)) return 0;
  EGLContext context = eglCreateContext(AsDisplay(deviceContext), SurfaceConfig, EGL_NO_CONTEXT, nullptr);
  return context == EGL_NO_CONTEXT ? 0 : reinterpret_cast<uintptr_t>(context);
}

bool MakeGLContextCurrent(uintptr_t deviceContext, uintptr_t glContext) {
  if (!deviceContext) {
    EGLDisplay display = eglGetCurrentDisplay();
    return display == EGL_NO_DISPLAY || eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  if (!eglMakeCurrent(AsDisplay(deviceContext), Surface, Surface, reinterpret_cast<EGLContext>(glContext))) return false;
  // A new pbuffer holds whatever memory it was made from, and the plugin
  // never clears colour: what a frame does not draw over would differ from
  // run to run. It starts black, with the new context's clear colour, once.
  if (!SurfaceCleared) {
    glClear(GL_COLOR_BUFFER_BIT);
    SurfaceCleared = true;
  }
  return true;
}

bool DeleteGLContext(uintptr_t glContext) {
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  return eglDestroyContext(display, reinterpret_cast<EGLContext>(glContext));
}

// The display stays initialised for the life of the process: terminating it
// unloads Mesa's driver, and loading it again at the next game costs time and
// leaves some KiB behind every time. The next GetDeviceContext finds it
// initialised already.
bool ReleaseDeviceContext(WindowHandle, uintptr_t deviceContext) {
  if (Surface == EGL_NO_SURFACE) return true;
  const bool released = eglDestroySurface(AsDisplay(deviceContext), Surface);
  Surface = EGL_NO_SURFACE;
  return released;
}

void SwapSurfaceBuffers(uintptr_t deviceContext) { eglSwapBuffers(AsDisplay(deviceContext), Surface); }

void ShowMessageBox(WindowHandle, const char* text, const char* caption, uint32_t) {
  if (HostMessageSink) HostMessageSink(HostMessageContext, caption, text);
  else std::fprintf(stderr, "%s: %s\n", caption, text);
}

PLUGIN_EXPORT void PLUGIN_CALL SetMessageSink(MessageSink sink, void* context) {
  HostMessageSink = sink;
  HostMessageContext = context;
}
