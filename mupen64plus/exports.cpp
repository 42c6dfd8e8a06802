// The exports of the mupen64plus video-plugin API, version 2.x.
#define M64P_PLUGIN_PROTOTYPES 1
#include <m64p_common.h>
#include <m64p_plugin.h>
#include <m64p_types.h>

#include "interface/version.h"
#include "mupen64plus/core_adapter.h"
#include "mupen64plus/video_extension.h"
#include "mupen64plus/video_settings.h"

namespace {
// Two hex digits a part: 0x020200 reads as 2.2.0.
constexpr int VideoApiVersion = 0x020200;
// GFX_INFO gives SP_STATUS_REG and RDRAM_SIZE from this version on.
constexpr unsigned GfxInfoWithRdramSize = 2;
}  // namespace

m64p_error PluginStartup(m64p_dynlib_handle coreLibrary, void* context, void (*debug)(void*, int, const char*)) {
  // This goes first because it stores the debug callback and its context, which WriteToEmulatorLog
  // needs as soon as PrepareVideoSettings logs a line.
  if (!BindEmulatorCore(coreLibrary, context, debug)) {
    if (debug) debug(context, M64MSG_ERROR, "The core lacks the video extension functions this plugin needs.");
    return M64ERR_INCOMPATIBLE;
  }
  // Missing configuration functions do not fail the startup: every setting then keeps its default.
  PrepareVideoSettings(coreLibrary, WriteToEmulatorLog);
  return M64ERR_SUCCESS;
}

m64p_error PluginShutdown() { return M64ERR_SUCCESS; }

m64p_error PluginGetVersion(m64p_plugin_type* type, int* version, int* apiVersion, const char** name,
                            int* capabilities) {
  // A caller may pass null for whatever it does not want to know.
  if (type) *type = M64PLUGIN_GFX;
  if (version) *version = VEXTO_VERSION_NUMBER;
  if (apiVersion) *apiVersion = VideoApiVersion;
  if (name) *name = PluginDisplayName();
  if (capabilities) *capabilities = 0;
  return M64ERR_SUCCESS;
}

int InitiateGFX(GFX_INFO info) {
  // An older core's GFX_INFO ends before RDRAM_SIZE, so the version is tested before the field is
  // read; null stands for a size not given.
  KeepEmulatorPointers({info.RDRAM, info.DMEM, info.MI_INTR_REG, info.VI_WIDTH_REG, info.CheckInterrupts,
                        info.version >= GfxInfoWithRdramSize ? info.RDRAM_SIZE : nullptr, info.HEADER});
  return 1;
}

int RomOpen() {
  // Counts left from before this game are logged first, so they do not mix with its own.
  FlushRepeatedMessages();
  return StartRom() ? 1 : 0;
}
void RomClosed() {
  // Stopping comes before the flush, so that a message raised while stopping is still counted in
  // it.
  StopRom();
  FlushRepeatedMessages();
}
void ProcessDList() { RunTask(); }
void UpdateScreen() { ShowFrame(); }
void ViWidthChanged() { TakeViWidth(); }
void ResizeVideoOutput(int width, int height) { ResizeWindow(width, height); }
void ReadScreen2(void* dest, int* width, int* height, int) { ReadWindowPixels(dest, width, height); }
void SetRenderingCallback(void (*callback)(int)) { UseRenderingCallback(callback); }
