// The records and exports of the graphics-plugin interface, version 0x0103.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/version.h"

#if defined(_WIN32)
#define PLUGIN_CALL __cdecl
#define PLUGIN_EXPORT extern "C"
#else
#define PLUGIN_CALL
#define PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

using PluginBool = int32_t;
using WindowHandle = void*;

struct PLUGIN_INFO {
  uint16_t Version;
  uint16_t Type;
  char Name[100];
  PluginBool NormalMemory;
  PluginBool MemoryBswaped;
};
static_assert(sizeof(PLUGIN_INFO) == 112);
static_assert(offsetof(PLUGIN_INFO, Name) == 0x04);
static_assert(offsetof(PLUGIN_INFO, NormalMemory) == 0x68);
static_assert(offsetof(PLUGIN_INFO, MemoryBswaped) == 0x6C);

// Handles and pointers take the platform's native width: 124 bytes on a
// 32-bit build, 248 on a 64-bit one.
struct GFX_INFO {
  WindowHandle hWnd;
  WindowHandle hStatusBar;
  PluginBool MemoryBswaped;
  uint8_t* HEADER;
  uint8_t* RDRAM;
  uint8_t* DMEM;
  uint8_t* IMEM;
  uint32_t* MI_INTR_REG;
  uint32_t* DPC_START_REG;
  uint32_t* DPC_END_REG;
  uint32_t* DPC_CURRENT_REG;
  uint32_t* DPC_STATUS_REG;
  uint32_t* DPC_CLOCK_REG;
  uint32_t* DPC_BUFBUSY_REG;
  uint32_t* DPC_PIPEBUSY_REG;
  uint32_t* DPC_TMEM_REG;
  uint32_t* VI_STATUS_REG;
  uint32_t* VI_ORIGIN_REG;
  uint32_t* VI_WIDTH_REG;
  uint32_t* VI_INTR_REG;
  uint32_t* VI_V_CURRENT_LINE_REG;
  uint32_t* VI_TIMING_REG;
  uint32_t* VI_V_SYNC_REG;
  uint32_t* VI_H_SYNC_REG;
  uint32_t* VI_LEAP_REG;
  uint32_t* VI_H_START_REG;
  uint32_t* VI_V_START_REG;
  uint32_t* VI_V_BURST_REG;
  uint32_t* VI_X_SCALE_REG;
  uint32_t* VI_Y_SCALE_REG;
  void (PLUGIN_CALL* CheckInterrupts)();
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(GFX_INFO) == 124);
static_assert(offsetof(GFX_INFO, RDRAM) == 0x10);
static_assert(offsetof(GFX_INFO, MI_INTR_REG) == 0x1C);
static_assert(offsetof(GFX_INFO, VI_WIDTH_REG) == 0x48);
static_assert(offsetof(GFX_INFO, CheckInterrupts) == 0x78);
#else
static_assert(sizeof(GFX_INFO) == 248);
static_assert(offsetof(GFX_INFO, HEADER) == 0x18);
static_assert(offsetof(GFX_INFO, MI_INTR_REG) == 0x38);
static_assert(offsetof(GFX_INFO, VI_WIDTH_REG) == 0x90);
static_assert(offsetof(GFX_INFO, CheckInterrupts) == 0xF0);
#endif

inline constexpr uint16_t PluginInterfaceVersion = 0x0103;
inline constexpr uint16_t PluginTypeGraphics = 2;
inline constexpr char PluginName[] = "Vexto's OpenGL v" VEXTO_VERSION;
inline constexpr char AboutText[] = "Vexto's OpenGL Plugin v" VEXTO_VERSION;
inline constexpr uint32_t DllProcessAttach = 1;
inline constexpr uint32_t MI_INTR_DP = 0x20;
inline constexpr uint32_t TaskDataPtrOffset = 0xFF0;

PLUGIN_EXPORT void PLUGIN_CALL GetDllInfo(PLUGIN_INFO* info);
PLUGIN_EXPORT void PLUGIN_CALL DllAbout(WindowHandle parent);
PLUGIN_EXPORT PluginBool PLUGIN_CALL InitiateGFX(GFX_INFO info);
PLUGIN_EXPORT void PLUGIN_CALL RomOpen();
PLUGIN_EXPORT void PLUGIN_CALL RomClosed();
PLUGIN_EXPORT void PLUGIN_CALL ProcessDList();
PLUGIN_EXPORT void PLUGIN_CALL UpdateScreen();
PLUGIN_EXPORT void PLUGIN_CALL ViWidthChanged();
PLUGIN_EXPORT void PLUGIN_CALL CaptureScreen(char* directory);
PLUGIN_EXPORT void PLUGIN_CALL ChangeWindow();
PLUGIN_EXPORT void PLUGIN_CALL CloseDLL();
PLUGIN_EXPORT void PLUGIN_CALL DllConfig(WindowHandle parent);
PLUGIN_EXPORT void PLUGIN_CALL DllTest(WindowHandle parent);
PLUGIN_EXPORT void PLUGIN_CALL DrawScreen();
PLUGIN_EXPORT void PLUGIN_CALL MoveScreen(int xpos, int ypos);
PLUGIN_EXPORT void PLUGIN_CALL ProcessRDPList();
PLUGIN_EXPORT void PLUGIN_CALL ShowCFB();
PLUGIN_EXPORT void PLUGIN_CALL ViStatusChanged();

// Beyond the interface, for debuggers and the replay tool: the trace is called
// with every command a task fetches (nesting level, RDRAM address, both
// words), in order. A null trace turns it off.
using CommandTrace = void(PLUGIN_CALL*)(void* context, uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1);
PLUGIN_EXPORT void PLUGIN_CALL SetCommandTrace(CommandTrace trace, void* context);

// Beyond the interface, in the Linux builds that have no message boxes: each
// message goes to the sink instead of standard error, for a host that tells
// its user itself. A null sink sends them to standard error again.
using MessageSink = void(PLUGIN_CALL*)(void* context, const char* caption, const char* text);
PLUGIN_EXPORT void PLUGIN_CALL SetMessageSink(MessageSink sink, void* context);

// Beyond the interface as well: why the last task ended and what it skipped.
// The plugin keeps the record whether or not a host asks for it, so a host
// that never does sees the plugin behave exactly as without it.
enum TaskEnding : uint32_t {
  TaskEndedByList = 0,          // G_ENDDL at level 0
  TaskEndedByNesting = 1,       // a G_DL call made at the deepest level (of GBI_LIST_LEVELS)
  TaskEndedByCommandLimit = 2,  // CommandsPerTaskLimit commands had run
  TaskEndedOutsideRdram = 3,    // the next command did not lie wholly inside RDRAM
};
inline constexpr uint32_t NoAddress = 0xFFFFFFFF;

struct TaskReport {
  uint32_t Ending;       // a TaskEnding
  uint32_t CommandsRun;  // every command the task fetched and ran
  // By the list or by nesting: the command that ended the task. By the limit:
  // the first command that did not run. Outside RDRAM: the address of the
  // command that could not be read.
  uint32_t EndAddress;
  // Outside RDRAM: the G_DL that jumped there, or NoAddress when the task's
  // start or a list running on past the end of RDRAM led there.
  uint32_t JumpAddress;
  // Commands whose record (matrix, viewport, light, vertices) did not lie
  // wholly inside RDRAM and was skipped; the first of them: its command byte,
  // its address and the record's address.
  uint32_t SkippedRecords;
  uint32_t SkippedCommand;
  uint32_t SkippedCommandAddress;
  uint32_t SkippedRecordAddress;
};
static_assert(sizeof(TaskReport) == 32);

// Copies the record of the last task that ran.
PLUGIN_EXPORT void PLUGIN_CALL GetTaskReport(TaskReport* report);

// Beyond the interface as well, for the replay tool's inspection of a frame:
// what the plugin keeps between commands besides what it sets in GL, copied
// as it stands. Records keep the swapped byte order in which they were read
// (host/swapped_memory.h); the plugin's matrices are GL's own stacks.
//
// The kept values in the record's order, each written once here:
// X(name, type, extent, held), where held is the field of the plugin's state
// it is copied from (plugin/state_exports.cpp copies each, and asserts that
// an array is held with the same dimensions, dlist/gbi.h's, and a number in
// no more bytes). A build may append values of its own by defining
// EXTRA_KEPT_VALUES before the first inclusion; appended, they move no
// offset of those before them.
#define DISPLAY_LIST_KEPT_VALUES(X)                                                                 \
  X(GeometryMode, uint32_t, , GeometryMode)                                                         \
  X(LightCount, uint32_t, , LightCount)    /* the lights in use besides the ambient one */          \
  X(Lights, uint32_t, [8][3], LightTable)  /* each as sent: colour, colour copy, direction */       \
  X(Segments, uint32_t, [16], SegmentTable)                                                         \
  X(Vertices, uint8_t, [32][16], VertexBuffer) /* x, y, z, flag, s, t, colour or normal */          \
  X(FillColor, uint32_t, , FillColor)      /* the 16-bit fill colour, 5-5-5-1 */                    \
  X(ListDepth, uint32_t, , DListDepth)     /* the nesting level of the command that runs */         \
  X(ListStack, uint32_t, [8], DListStack)  /* the address each level runs at */                     \
  X(FrameHeight, uint32_t, , FrameHeight)  /* the picture's height in console pixels */             \
  X(ScreenScale, float, , ScreenScale)     /* window pixels per console pixel across */             \
  X(PictureStretch, float, , PictureStretch) /* down, times ScreenScale */                          \
  X(Picture, uint16_t, [4], Picture)       /* where the picture lies in the window: x, y, w, h */   \
  EXTRA_KEPT_VALUES(X)
#ifndef EXTRA_KEPT_VALUES
#define EXTRA_KEPT_VALUES(X)
#endif

#define KEPT_VALUE_FIELD(name, type, extent, held) type name extent;
struct DisplayListState {
  DISPLAY_LIST_KEPT_VALUES(KEPT_VALUE_FIELD)
};
#undef KEPT_VALUE_FIELD
// No padding anywhere, so that each field's offset is the sum of the sizes
// before it; the values every build has take the first 740 bytes.
#define KEPT_VALUE_BYTES(name, type, extent, held) +sizeof(DisplayListState::name)
static_assert(sizeof(DisplayListState) == 0 DISPLAY_LIST_KEPT_VALUES(KEPT_VALUE_BYTES));
#undef KEPT_VALUE_BYTES
static_assert(offsetof(DisplayListState, Lights) == 0x08);
static_assert(offsetof(DisplayListState, Vertices) == 0xA8);
static_assert(offsetof(DisplayListState, Picture) == 0x2DC);
static_assert(offsetof(DisplayListState, Picture) + sizeof(DisplayListState::Picture) == 740);

// Copies it; the copy costs the task nothing, as the plugin keeps these
// fields for itself.
PLUGIN_EXPORT void PLUGIN_CALL GetDisplayListState(DisplayListState* state);

// Beyond the interface too: the GL state that the plugin has set and relies
// on GL to keep, as the plugin holds it, so that a debugger can read GL back
// against it. A box that GL refused (a negative size) is not taken; GL clamps
// a viewport's size to its GL_MAX_VIEWPORT_DIMS, which this does not.
struct ExpectedGLState {
  uint32_t MatrixMode;     // GL_MODELVIEW or GL_PROJECTION
  int32_t Viewport[4];     // x, y, width, height, as last sent to glViewport
  int32_t Scissor[4];      // as last sent to glScissor
  uint32_t DepthTest;      // 1 when GL_DEPTH_TEST is on
  uint32_t Lighting;       // 1 when GL_LIGHTING is on
  uint32_t LightsEnabled;  // GL_LIGHT0 up to this one (exclusive) are on, the rest off
};
static_assert(sizeof(ExpectedGLState) == 48);

// Copies it; all zero before the first GL context.
PLUGIN_EXPORT void PLUGIN_CALL GetExpectedGLState(ExpectedGLState* state);

// Beyond the interface, for the replay tool: the game a capture recorded ran
// with this much RDRAM, in this window with the picture placed so, under this
// host. Until InitiateGFX the plugin reads inside that RDRAM; from the next
// RomOpen it draws into that window; a capture of the replay records the same
// game. The picture is drawn where it says (x and y from the window's lower
// left), stretched over its place; one of no size is the window's 4:3 fit.
struct CapturedGame {
  uint32_t RdramSize;
  uint16_t WindowWidth;
  uint16_t WindowHeight;
  uint16_t PictureX;
  uint16_t PictureY;
  uint16_t PictureWidth;
  uint16_t PictureHeight;
  char Host[32];  // NUL-padded
};
static_assert(sizeof(CapturedGame) == 48);
PLUGIN_EXPORT void PLUGIN_CALL SetCapturedGame(const CapturedGame* game);

// The module entry: the system loader calls it on Windows, the load-time
// entry on other platforms.
PluginBool ModuleEntry(uint32_t reason);
