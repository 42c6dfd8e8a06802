/*
 * Stands in for the window system in tests: the functions append their step's name to one shared
 * log, and those that return a result take it from whether that name is in failingSteps.
 */
#include "doubles/fake_window_system.h"

#include "doubles/recording_gl.h"
#include "interface/window_system.h"

FakeWindowSystem& FakeWindow() {
  static FakeWindowSystem fake;
  return fake;
}

// Assigns over the one instance, so references already taken from FakeWindow() stay valid and see
// the cleared state.
void ResetFakeWindow() { FakeWindow() = FakeWindowSystem{}; }

namespace {
// Logs the step and tells whether it succeeds.
bool Step(const std::string& name) {
  // Logged before the lookup, so a failing step still appears in the log.
  FakeWindow().steps.push_back(name);
  return !FakeWindow().failingSteps.contains(name);
}
}  // namespace

void ResizeClientArea(WindowHandle, int width, int height) {
  Step("ResizeClientArea");
  FakeWindow().resizedWidth = width;
  FakeWindow().resizedHeight = height;
}

uintptr_t GetDeviceContext(WindowHandle) { return Step("GetDeviceContext") ? FakeDeviceContext : 0; }

int ChooseSurfaceFormat(uintptr_t) { return Step("ChooseSurfaceFormat") ? 7 : 0; }

bool SetSurfaceFormat(uintptr_t, int) { return Step("SetSurfaceFormat"); }

uintptr_t CreateGLContext(uintptr_t) {
  // A failed creation returns before the count, leaving liveContexts unchanged.
  if (!Step("CreateGLContext")) return 0;
  ++FakeWindow().liveContexts;
  return FakeGLContext;
}

bool MakeGLContextCurrent(uintptr_t deviceContext, uintptr_t glContext) {
  // Only two zero handles give the second name, so a test can fail binding and unbinding
  // separately.
  return Step(deviceContext || glContext ? "MakeCurrent" : "MakeCurrent(0,0)");
}

bool DeleteGLContext(uintptr_t) {
  --FakeWindow().liveContexts;
  return Step("DeleteGLContext");
}

bool ReleaseDeviceContext(WindowHandle, uintptr_t) { return Step("ReleaseDeviceContext"); }

void SwapSurfaceBuffers(uintptr_t) { Step("SwapBuffers"); }

void ShowMessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t style) {
  FakeWindow().steps.push_back("MessageBox");
  FakeWindow().messages.push_back({text, caption, style, owner});
  // Pushed once per message, so index i here belongs to messages[i].
  FakeWindow().glCallsBeforeMessage.push_back(RecordedGLCalls().size());
}
