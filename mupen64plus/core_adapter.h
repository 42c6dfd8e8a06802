// The core's host interface as the mupen64plus exports use it. The
// emulator's headers and the native interface's both declare GFX_INFO and
// RomOpen, so the exports reach the core only through this header, in plain
// types.
#pragma once

#include <cstdint>

struct EmulatorPointers {
  uint8_t* RDRAM;
  uint8_t* DMEM;
  uint32_t* MI_INTR_REG;
  uint32_t* VI_WIDTH_REG;
  void (*CheckInterrupts)();
  // The size of RDRAM in bytes, as the emulator keeps it; null when the
  // emulator gives none.
  const uint32_t* RDRAM_SIZE;
  // The cartridge's header, word-swapped as RDRAM is; null when there is none.
  const uint8_t* HEADER;
};

const char* PluginDisplayName();
void KeepEmulatorPointers(const EmulatorPointers& pointers);
// Builds the command table and creates the render context; false when there
// is no context to draw into.
bool StartRom();
void StopRom();
// The window was resized to width x height by its user: the core's window and
// the picture in it follow.
void ResizeWindow(int width, int height);
void RunTask();
void ShowFrame();
void TakeViWidth();
// The window's size; with a buffer, its pixels too: RGB, rows bottom-up.
// Without a render context there are no pixels and the size is 0 x 0.
void ReadWindowPixels(void* rgb, int* width, int* height);
