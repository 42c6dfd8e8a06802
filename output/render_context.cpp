#include "output/render_context.h"

#include <limits>

#include "dlist/gl_api.h"
#include "dlist/plugin_state.h"
#include "output/window_system.h"

static void ShowError(const char* text) {
  ShowMessageBox(State.HostInfo.hWnd, text, PluginName, MessageBoxIconError);
}

static bool ContextIsLive() { return State.RenderContext.DeviceContext && State.RenderContext.GLContext; }

static bool FailCreation(const char* text) {
  ShowError(text);
  DestroyRenderContext();
  return false;
}

bool CreateRenderContext() {
  RenderHandles& context = State.RenderContext;
  ResizeClientArea(State.HostInfo.hWnd, State.WindowWidth, State.WindowHeight);
  DestroyRenderContext();

  context.DeviceContext = GetDeviceContext(State.HostInfo.hWnd);
  if (!context.DeviceContext) {
    ShowError("Error while getting a device context!");
    return false;
  }
  const int format = ChooseSurfaceFormat(context.DeviceContext);
  if (!format) return FailCreation("Unable to find a suitable pixel format!");
  if (!SetSurfaceFormat(context.DeviceContext, format)) return FailCreation("Error while setting pixel format!");
  context.GLContext = CreateGLContext(context.DeviceContext);
  if (!context.GLContext) return FailCreation("Error while creating OpenGL context!");
  if (!MakeGLContextCurrent(context.DeviceContext, context.GLContext)) {
    return FailCreation("Error while making OpenGL context current!");
  }

  static const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
  glEnable(GL_NORMALIZE);
  glEnable(GL_SCISSOR_TEST);
  return true;
}

void DestroyRenderContext() {
  RenderHandles& context = State.RenderContext;
  if (context.GLContext) {
    if (!MakeGLContextCurrent(0, 0)) ShowError("Error while uncurrentizing the OpenGL context!");
    if (!DeleteGLContext(context.GLContext)) ShowError("Error while deleting the OpenGL context!");
    context.GLContext = 0;
  }
  if (context.DeviceContext) {
    if (!ReleaseDeviceContext(State.HostInfo.hWnd, context.DeviceContext)) {
      ShowError("Error while releasing the device context!");
    }
    context.DeviceContext = 0;
  }
}

// The scissor test, on for the context's whole life, would confine the clear
// to the last box a display list set and leave the previous frame's depth
// outside it, hiding what is drawn there next.
void ClearFrameDepth() {
  if (!ContextIsLive()) return;
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
}

void PresentFrame() {
  if (ContextIsLive()) SwapSurfaceBuffers(State.RenderContext.DeviceContext);
}

void UpdateScreenMapping(uint32_t viWidth) {
  State.FrameHeight = static_cast<uint16_t>((viWidth * 3u) >> 2);
  const int32_t width = static_cast<int32_t>(viWidth);
  // A width of 0 gives positive infinity, as IEEE division would; it is
  // written out so that no division by zero is evaluated.
  State.ScreenScale = width ? static_cast<float>(static_cast<double>(State.WindowWidth) / width)
                            : std::numeric_limits<float>::infinity();
}
