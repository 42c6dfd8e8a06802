// The plugin's one state record: what the interpreter, its subsystems and the
// render context keep, all of it here and none allocated. Three parts that
// the core never reads keep theirs in their own files, beside the code that
// uses it: the capture writer (capture/capture_writer.cpp: the file, the
// shadow of RDRAM and the ring of frames, which it allocates and which the
// fetch loop must not carry), the EGL binding (output/egl_window_system.cpp:
// its surface and the host's message sink, one binding's own, where WGL's
// are others) and the emulator adapter (mupen64plus/core_adapter.cpp: the
// emulator's pointers and the settings only the adapter's exports read).
#pragma once

#include <cstdint>

#include "dlist/gbi.h"
#include "interface/plugin_interface.h"

#ifndef EXTRA_STATE_FIELDS
#define EXTRA_STATE_FIELDS
#endif

using CommandHandler = void (*)();
// Told of each record a handler reads out of RDRAM: its offset and length.
using RecordObserver = void (*)(uint32_t offset, uint32_t length);


struct HostPointers {
  WindowHandle hWnd;
  uint8_t* RDRAM;
  uint8_t* DMEM;
  uint32_t* MI_INTR_REG;
  uint32_t* VI_WIDTH_REG;
  void (PLUGIN_CALL* CheckInterrupts)();
  const uint8_t* HEADER;  // the ROM header, word-swapped like RDRAM; read by captures only
};

// Window-system handles, opaque to the core: a Windows HDC and HGLRC, or the
// counterparts of another binding.
struct RenderHandles {
  uintptr_t DeviceContext;
  uintptr_t GLContext;
};

// Where the emulated picture lies in the window, in window pixels; y counts
// from the bottom, as GL does.
struct PictureArea {
  uint16_t X;
  uint16_t Y;
  uint16_t Width;
  uint16_t Height;
};

struct TriangleIndices {
  uint8_t First;
  uint8_t Second;
  uint8_t Third;
  uint8_t Unused;
};

struct PluginState {
  // What the fetch loop reads for every command comes first: the program
  // counter and its bound, the command's words, then the host's pointers
  // (RDRAM), on the record's first two cache lines (the record is aligned to
  // one); the command table starts a line of its own. No field added
  // elsewhere can move them. Their offsets are also the displacements in the
  // loop's instructions: a host pointer added once moved them by 8 bytes,
  // which lengthened the loop and moved its code, and commands without
  // handlers of their own became about a fifth of the floor loop dearer (the
  // loop's own alignment: CMakeLists.txt).
  alignas(64) uint32_t DListStack[GBI_LIST_LEVELS];
  // The fetch loop's bound: a command is fetched only while its 8 bytes lie
  // below it. It is the end of RDRAM or the end of the task's allowance of
  // commands, whichever comes first; 0 once the task has ended.
  uint32_t FetchLimit;
  uint32_t w0;
  uint32_t w1;
  uint8_t DListDepth;
  uint32_t DListDone;
  HostPointers HostInfo;
  alignas(64) CommandHandler CommandTable[256];
  // Bytes of the host's RDRAM block that may be read. The native interface
  // gives no size, so it is the largest RDRAM of the console; a host that
  // knows its size sets it.
  uint32_t RdramSize;
  RenderHandles RenderContext;
  uint16_t WindowWidth;
  uint16_t WindowHeight;
  PictureArea Picture;
  // Window pixels per emulated pixel across the picture; down it, that
  // times PictureStretch, which is 1 unless the picture is stretched out of
  // the 4:3 shape.
  float ScreenScale;
  float PictureStretch;
  uint16_t FillColor;
  uint16_t FrameHeight;
  // The video width last reported, kept so that a new picture size maps it
  // anew.
  uint32_t ViWidth;
  bool ViWidthReported;
  // The current run: the commands that follow one another at one level since
  // a G_DL, a G_ENDDL or the task's start began it, each moving the program
  // counter by 8. Its commands are the program counter's distance from
  // RunStart, so nothing is counted per command. (The fields that G_DL and
  // G_ENDDL store together are kept apart: the compiler would join them into
  // one store through a vector register, which lengthened the wait of each
  // run on the run before.)
  uint32_t CommandsBeforeRun;
  uint32_t RunStart;
  uint32_t SegmentTable[GBI_SEGMENTS];
  uint8_t LightCount;
  uint8_t TriangleCount;
  uint32_t GeometryMode;
  uint32_t LightTable[GBI_LIGHTS][GBI_LIGHT_BYTES / 4];
  TriangleIndices TriangleBatch[GBI_TRIANGLE_BATCH_LIMIT];
  uint8_t VertexBuffer[GBI_VERTEX_SLOTS][GBI_VTX_BYTES];
  // LightsChanged: the light records or their count changed since
  // UpdateLights last sent them to GL. No other bit has a meaning.
  uint32_t DirtyFlags;
  CommandTrace Trace;
  void* TraceContext;
  RecordObserver RecordRead;
  // The G_DL that began the current run, or NoAddress.
  uint32_t RunOpener;
  TaskReport Report;
  // What the plugin has set in GL and relies on it to keep.
  ExpectedGLState GLExpected;
  // Fields a build of its own adds (a test's made-up command), last, where
  // they move no other.
  EXTRA_STATE_FIELDS
};

extern PluginState State;

inline constexpr uint32_t LightsChanged = 1u << 0;

// A task ends after this many commands even if no G_ENDDL ends it. That is
// one pass over every command slot of the largest RDRAM: far beyond any real
// frame, which runs some thousands, yet a list that loops for ever (a branch
// to itself, calls that never return) is given up within milliseconds. The
// fuzz build sets a lower limit, so that a looping input ends in microseconds.
#ifdef VEXTO_COMMANDS_PER_TASK_LIMIT
inline constexpr uint32_t CommandsPerTaskLimit = VEXTO_COMMANDS_PER_TASK_LIMIT;
#else
inline constexpr uint32_t CommandsPerTaskLimit = GBI_LARGEST_RDRAM / GBI_COMMAND_BYTES;
#endif
