// A window system that always succeeds and shows nothing.
#include "interface/window_system.h"

void ResizeClientArea(WindowHandle, int, int) {}
// The handle, the format and the context are 1 because Windows' own calls report failure by 0; the
// value stands for nothing, as the functions here ignore their arguments.
uintptr_t GetDeviceContext(WindowHandle) { return 1; }
int ChooseSurfaceFormat(uintptr_t) { return 1; }
bool SetSurfaceFormat(uintptr_t, int) { return true; }
uintptr_t CreateGLContext(uintptr_t) { return 1; }
bool MakeGLContextCurrent(uintptr_t, uintptr_t) { return true; }
bool DeleteGLContext(uintptr_t) { return true; }
bool ReleaseDeviceContext(WindowHandle, uintptr_t) { return true; }
void SwapSurfaceBuffers(uintptr_t) {}
void ShowMessageBox(WindowHandle, const char*, const char*, uint32_t) {}
