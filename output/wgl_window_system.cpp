// The Windows binding: the host's own window, sized through user32, with a
// WGL context on its device context. Messages are modal boxes owned by the
// window the core names.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "interface/window_system.h"

namespace {
HWND AsWindow(WindowHandle window) { return static_cast<HWND>(window); }
HDC AsDC(uintptr_t deviceContext) { return reinterpret_cast<HDC>(deviceContext); }
HGLRC AsGLRC(uintptr_t glContext) { return reinterpret_cast<HGLRC>(glContext); }

// Double-buffered RGBA, 32 colour bits, a 16-bit depth buffer; nothing else.
const PIXELFORMATDESCRIPTOR SurfaceDescriptor = {
    .nSize = 40,
    .nVersion = 1,
    .dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER,
    .iPixelType = PFD_TYPE_RGBA,
    .cColorBits = 32,
    .cRedBits = 0,
    .cRedShift = 0,
    .cGreenBits = 0,
    .cGreenShift = 0,
    .cBlueBits = 0,
    .cBlueShift = 0,
    .cAlphaBits = 0,
    .cAlphaShift = 0,
    .cAccumBits = 0,
    .cAccumRedBits = 0,
    .cAccumGreenBits = 0,
    .cAccumBlueBits = 0,
    .cAccumAlphaBits = 0,
    .cDepthBits = 16,
    .cStencilBits = 0,
    .cAuxBuffers = 0,
    .iLayerType = PFD_MAIN_PLANE,
    .bReserved = 0,
    .dwLayerMask = 0,
    .dwVisibleMask = 0,
    .dwDamageMask = 0,
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);
static_assert((PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER) == 0x25);
static_assert((SWP_NOMOVE | SWP_NOZORDER) == 6);
}  // namespace

// The client rectangle keeps its left and top edges; the outer size follows
// from the style and whether there is a menu.
void ResizeClientArea(WindowHandle window, int width, int height) {
  HWND hwnd = AsWindow(window);
  RECT rect{};
  GetClientRect(hwnd, &rect);
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  AdjustWindowRect(&rect, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), GetMenu(hwnd) != nullptr);
  SetWindowPos(hwnd, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER);
}

uintptr_t GetDeviceContext(WindowHandle window) { return reinterpret_cast<uintptr_t>(GetDC(AsWindow(window))); }

int ChooseSurfaceFormat(uintptr_t deviceContext) { return ChoosePixelFormat(AsDC(deviceContext), &SurfaceDescriptor); }

bool SetSurfaceFormat(uintptr_t deviceContext, int format) {
  return SetPixelFormat(AsDC(deviceContext), format, &SurfaceDescriptor);
}

uintptr_t CreateGLContext(uintptr_t deviceContext) {
  return reinterpret_cast<uintptr_t>(wglCreateContext(AsDC(deviceContext)));
}

bool MakeGLContextCurrent(uintptr_t deviceContext, uintptr_t glContext) {
  return wglMakeCurrent(AsDC(deviceContext), AsGLRC(glContext));
}

bool DeleteGLContext(uintptr_t glContext) { return wglDeleteContext(AsGLRC(glContext)); }

bool ReleaseDeviceContext(WindowHandle window, uintptr_t deviceContext) {
  return ReleaseDC(AsWindow(window), AsDC(deviceContext)) != 0;
}

void SwapSurfaceBuffers(uintptr_t deviceContext) { SwapBuffers(AsDC(deviceContext)); }

void ShowMessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t style) {
  MessageBoxA(AsWindow(owner), text, caption, style);
}
