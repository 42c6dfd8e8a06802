// The seam between the render context and the platform's window system. Each
// platform links one binding that implements these steps; the render context
// calls them in its fixed order and reports every failure.
#pragma once

#include <cstdint>

#include "interface/plugin_interface.h"

inline constexpr uint32_t MessageBoxOk = 0x00;        // MB_OK
inline constexpr uint32_t MessageBoxIconError = 0x10;  // MB_ICONERROR

// Resizes the window so that its client area is width x height; unchecked.
void ResizeClientArea(WindowHandle window, int width, int height);
// The window's device context, 0 on failure.
uintptr_t GetDeviceContext(WindowHandle window);
// A pixel format for a double-buffered RGBA surface of 32 colour bits and a
// 16-bit depth buffer; 0 when there is none.
int ChooseSurfaceFormat(uintptr_t deviceContext);
bool SetSurfaceFormat(uintptr_t deviceContext, int format);
// A new GL context on the device context, 0 on failure.
uintptr_t CreateGLContext(uintptr_t deviceContext);
// Makes the context current on this thread; two zeros make none current.
bool MakeGLContextCurrent(uintptr_t deviceContext, uintptr_t glContext);
bool DeleteGLContext(uintptr_t glContext);
bool ReleaseDeviceContext(WindowHandle window, uintptr_t deviceContext);
void SwapSurfaceBuffers(uintptr_t deviceContext);
// A modal message; returns when the user has dismissed it.
void ShowMessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t style);
