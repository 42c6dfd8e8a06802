#include "mupen64plus/core_adapter.h"

#include "dlist/gl_api.h"
#include "plugin/host_interface.h"

namespace {
EmulatorPointers Emulator;

// The emulator fills in its RDRAM size only once a game is loaded, so it is
// read whenever the core is about to need it rather than when it is handed
// over. Reads never go past the console's largest RDRAM either.
void BoundReadsByRdramSize() {
  uint32_t size = Emulator.RDRAM_SIZE ? *Emulator.RDRAM_SIZE : LargestRdramSize;
  if (size > LargestRdramSize) size = LargestRdramSize;
  KeepHostPointers({nullptr, Emulator.RDRAM, Emulator.DMEM, Emulator.MI_INTR_REG, Emulator.VI_WIDTH_REG,
                    Emulator.CheckInterrupts},
                   size);
}
}  // namespace

const char* PluginDisplayName() { return PluginName; }

void KeepEmulatorPointers(const EmulatorPointers& pointers) {
  Emulator = pointers;
  BoundReadsByRdramSize();
}

bool StartRom() {
  BoundReadsByRdramSize();
  return OpenRom();
}

void StopRom() { CloseRom(); }
void RunTask() { RunGraphicsTask(); }
void ShowFrame() { PresentScreen(); }
void TakeViWidth() { ReadViWidth(); }

void ReadWindowPixels(void* rgb, int* width, int* height) {
  const bool live = State.RenderContext.DeviceContext && State.RenderContext.GLContext;
  const int w = live ? State.WindowWidth : 0;
  const int h = live ? State.WindowHeight : 0;
  if (width) *width = w;
  if (height) *height = h;
  if (!rgb || !live) return;
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}
