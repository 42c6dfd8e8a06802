#include "output/render_context.h"

#include <limits>

#include "dlist/gl_api.h"
#include "dlist/plugin_state.h"
#include "output/screen_commands.h"
#include "output/window_system.h"

static void ShowError(const char* text) {
  ShowMessageBox(State.HostInfo.hWnd, text, PluginName, MessageBoxIconError);
}

static bool ContextIsLive() { return State.RenderContext.DeviceContext && State.RenderContext.GLContext; }

static bool PictureFillsWindow() {
  const PictureArea& picture = State.Picture;
  return picture.X == 0 && picture.Y == 0 && picture.Width == State.WindowWidth &&
         picture.Height == State.WindowHeight;
}

// A new context's viewport and scissor box cover the window; where the
// picture does not, they are brought onto it.
static void ShowWholePicture() {
  const PictureArea& picture = State.Picture;
  SendViewport(picture.X, picture.Y, picture.Width, picture.Height);
  SendScissor(picture.X, picture.Y, picture.Width, picture.Height);
}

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
  // A new context starts with GL's defaults: boxes over the window, lighting,
  // depth test and every light off, the model-view matrix selected.
  const int32_t width = State.WindowWidth, height = State.WindowHeight;
  State.GLExpected = ExpectedGLState{GL_MODELVIEW, {0, 0, width, height}, {0, 0, width, height}, 0, 0, 0};
  if (!PictureFillsWindow()) ShowWholePicture();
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

// The window outside the picture is black in every frame, whatever the
// buffers held before and whatever a display list's scissor box let through.
static void ClearBars() {
  const int windowWidth = State.WindowWidth, windowHeight = State.WindowHeight;
  const PictureArea& picture = State.Picture;
  const int right = picture.X + picture.Width, top = picture.Y + picture.Height;
  const int bars[4][4] = {{0, 0, picture.X, windowHeight},
                          {right, 0, windowWidth - right, windowHeight},
                          {0, 0, windowWidth, picture.Y},
                          {0, top, windowWidth, windowHeight - top}};
  glPushAttrib(GL_SCISSOR_BIT);
  for (const auto& bar : bars) {
    if (bar[2] <= 0 || bar[3] <= 0) continue;
    glScissor(bar[0], bar[1], bar[2], bar[3]);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glPopAttrib();
}

// The scissor test, on for the context's whole life, would confine the clear
// to the last box a display list set and leave the previous frame's depth
// outside it, hiding what is drawn there next.
void ClearFrameDepth() {
  if (!ContextIsLive()) return;
  glDisable(GL_SCISSOR_TEST);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  if (!PictureFillsWindow()) ClearBars();
}

void PresentFrame() {
  if (ContextIsLive()) SwapSurfaceBuffers(State.RenderContext.DeviceContext);
}

void UpdateScreenMapping(uint32_t viWidth) {
  State.ViWidth = viWidth;
  State.ViWidthReported = true;
  State.FrameHeight = static_cast<uint16_t>((viWidth * 3u) >> 2);
  const int32_t width = static_cast<int32_t>(viWidth);
  // A width of 0 gives positive infinity, as IEEE division would; it is
  // written out so that no division by zero is evaluated.
  State.ScreenScale = width ? static_cast<float>(static_cast<double>(State.Picture.Width) / width)
                            : std::numeric_limits<float>::infinity();
}

void PlacePicture(uint16_t windowWidth, uint16_t windowHeight, bool stretch) {
  State.WindowWidth = windowWidth;
  State.WindowHeight = windowHeight;
  uint16_t width = windowWidth, height = windowHeight;
  if (!stretch) {
    if (uint32_t{windowWidth} * 3 > uint32_t{windowHeight} * 4) {
      width = static_cast<uint16_t>(uint32_t{windowHeight} * 4 / 3);
    } else {
      height = static_cast<uint16_t>(uint32_t{windowWidth} * 3 / 4);
    }
  }
  State.Picture = {static_cast<uint16_t>((windowWidth - width) / 2), static_cast<uint16_t>((windowHeight - height) / 2),
                   width, height};
  // The emulated frame has width x 3/4 lines. A 4:3 picture, off that shape
  // by less than a pixel, shows them at the scale of its width; a stretched
  // one at the scale its height gives.
  State.PictureStretch = stretch && width ? static_cast<float>(height * 4.0 / (width * 3.0)) : 1.0f;
  if (State.ViWidthReported) UpdateScreenMapping(State.ViWidth);
}

void PlacePictureAs(uint16_t windowWidth, uint16_t windowHeight, PictureArea picture) {
  PlacePicture(windowWidth, windowHeight, false);
  const PictureArea fitted = State.Picture;
  const bool whole = picture.X == 0 && picture.Y == 0 && picture.Width == windowWidth && picture.Height == windowHeight;
  const bool asFitted = (picture.Width == 0 || picture.Height == 0) ||
                        (picture.X == fitted.X && picture.Y == fitted.Y && picture.Width == fitted.Width &&
                         picture.Height == fitted.Height);
  if (whole) {
    PlacePicture(windowWidth, windowHeight, true);
  } else if (!asFitted) {
    // Any other place is filled as a stretched picture fills its window.
    State.Picture = picture;
    State.PictureStretch = static_cast<float>(picture.Height * 4.0 / (picture.Width * 3.0));
    if (State.ViWidthReported) UpdateScreenMapping(State.ViWidth);
  }
}

void ResizeRenderContext(uint16_t windowWidth, uint16_t windowHeight, bool stretch) {
  PlacePicture(windowWidth, windowHeight, stretch);
  if (ContextIsLive()) ShowWholePicture();
}
