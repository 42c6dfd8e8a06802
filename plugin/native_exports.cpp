// The exports of the native graphics-plugin interface.
#include "capture/capture_writer.h"
#include "dlist/display_list.h"
#include "interface/window_system.h"
#include "plugin/host_interface.h"

// FillPluginInfo writes through the host's pointer, so the record must be the host's own and
// writable.
PLUGIN_EXPORT void PLUGIN_CALL GetDllInfo(PLUGIN_INFO* info) { FillPluginInfo(info); }

PLUGIN_EXPORT void PLUGIN_CALL DllAbout(WindowHandle parent) {
  ShowMessageBox(parent, AboutText, PluginName, MessageBoxOk);
}

// The interface gives no size of RDRAM: reads stay inside the console's
// largest.
PLUGIN_EXPORT PluginBool PLUGIN_CALL InitiateGFX(GFX_INFO info) {
  // GFX_INFO comes by value and is gone on return, so the members needed later are passed on here.
  // The braces fill their record by position: keep the order.
  KeepHostPointers(
      {info.hWnd, info.RDRAM, info.DMEM, info.MI_INTR_REG, info.VI_WIDTH_REG, info.CheckInterrupts, info.HEADER},
      GBI_LARGEST_RDRAM);
  // Returned on every path; KeepHostPointers gives no result that is looked at.
  return 1;
}

// These five take no arguments: the host's memory and registers reach the plugin through
// InitiateGFX, which has to come first.
PLUGIN_EXPORT void PLUGIN_CALL RomOpen() { OpenRom(); }
PLUGIN_EXPORT void PLUGIN_CALL RomClosed() { CloseRom(); }
PLUGIN_EXPORT void PLUGIN_CALL ProcessDList() { RunGraphicsTask(); }
PLUGIN_EXPORT void PLUGIN_CALL UpdateScreen() { PresentScreen(); }
PLUGIN_EXPORT void PLUGIN_CALL ViWidthChanged() { ReadViWidth(); }

// From here to ViStatusChanged the bodies are empty: a host finds each entry point, and calling it
// changes nothing.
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

PLUGIN_EXPORT void PLUGIN_CALL SetCommandTrace(CommandTrace trace, void* context) {
  SetHostCommandTrace(trace, context);
}

PLUGIN_EXPORT void PLUGIN_CALL SetCapturedGame(const CapturedGame* game) { ReplayCapturedGame(game); }
