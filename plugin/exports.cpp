#include <cstring>

#include "dlist/display_list.h"
#include "dlist/emulated_memory.h"
#include "dlist/plugin_state.h"
#include "output/render_context.h"
#include "output/window_system.h"
#include "plugin/plugin_interface.h"

// The command table is built at load as well as at every RomOpen, so a task
// that comes before the first RomOpen runs like any other, with no context to
// draw into.
PluginBool ModuleEntry(uint32_t reason) {
  if (reason == DllProcessAttach) {
    State.WindowWidth = 640;
    State.WindowHeight = 480;
    State.RenderContext = {};
    BuildCommandTable();
  }
  return 1;
}

PLUGIN_EXPORT void PLUGIN_CALL GetDllInfo(PLUGIN_INFO* info) {
  info->Version = PluginInterfaceVersion;
  info->Type = PluginTypeGraphics;
  std::memcpy(info->Name, PluginName, sizeof PluginName);
  info->NormalMemory = 0;
  info->MemoryBswaped = 1;
}

PLUGIN_EXPORT void PLUGIN_CALL DllAbout(WindowHandle parent) {
  ShowMessageBox(parent, AboutText, PluginName, MessageBoxOk);
}

PLUGIN_EXPORT PluginBool PLUGIN_CALL InitiateGFX(GFX_INFO info) {
  State.HostInfo = {info.hWnd, info.RDRAM, info.DMEM, info.MI_INTR_REG, info.VI_WIDTH_REG, info.CheckInterrupts};
  State.RdramSize = info.RDRAM ? LargestRdramSize : 0;
  return 1;
}

PLUGIN_EXPORT void PLUGIN_CALL RomOpen() {
  BuildCommandTable();
  CreateRenderContext();
}

PLUGIN_EXPORT void PLUGIN_CALL RomClosed() { DestroyRenderContext(); }

// Without the host's memories and interrupt register (no InitiateGFX yet, or
// one that gave null pointers) there is no task to run and no interrupt to
// raise: the call returns at once.
PLUGIN_EXPORT void PLUGIN_CALL ProcessDList() {
  const HostPointers& host = State.HostInfo;
  if (!host.DMEM || !host.MI_INTR_REG) return;
  ClearFrameDepth();
  RunDisplayList(DmemWord(TaskDataPtrOffset));
  *host.MI_INTR_REG |= MI_INTR_DP;
  if (host.CheckInterrupts) host.CheckInterrupts();
}

PLUGIN_EXPORT void PLUGIN_CALL UpdateScreen() { PresentFrame(); }

PLUGIN_EXPORT void PLUGIN_CALL ViWidthChanged() {
  if (State.HostInfo.VI_WIDTH_REG) UpdateScreenMapping(*State.HostInfo.VI_WIDTH_REG);
}

PLUGIN_EXPORT void PLUGIN_CALL CaptureScreen(char*) {}
PLUGIN_EXPORT void PLUGIN_CALL ChangeWindow() {}
PLUGIN_EXPORT void PLUGIN_CALL CloseDLL() {}
PLUGIN_EXPORT void PLUGIN_CALL DllConfig(WindowHandle) {}
PLUGIN_EXPORT void PLUGIN_CALL DllTest(WindowHandle) {}
PLUGIN_EXPORT void PLUGIN_CALL DrawScreen() {}
PLUGIN_EXPORT void PLUGIN_CALL MoveScreen(int, int) {}
PLUGIN_EXPORT void PLUGIN_CALL ProcessRDPList() {}
PLUGIN_EXPORT void PLUGIN_CALL ShowCFB() {}
PLUGIN_EXPORT void PLUGIN_CALL ViStatusChanged() {}
