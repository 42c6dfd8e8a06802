#include "plugin/host_interface.h"

#include <cstring>

#include "capture/capture_writer.h"
#include "dlist/display_list.h"
#include "dlist/emulated_memory.h"
#include "output/render_context.h"
#include "plugin/command_table.h"

// The command table is built at load as well as at every RomOpen, so a task
// that comes before the first RomOpen runs like any other, with no context to
// draw into.
PluginBool ModuleEntry(uint32_t reason) {
  if (reason == DllProcessAttach) {
    PlacePicture(640, 480, false);
    State.RenderContext = {};
    BuildCommandTable();
  }
  return 1;
}

void FillPluginInfo(PLUGIN_INFO* info) {
  info->Version = PluginInterfaceVersion;
  info->Type = PluginTypeGraphics;
  std::memcpy(info->Name, PluginName, sizeof PluginName);
  info->NormalMemory = 0;
  info->MemoryBswaped = 1;
}

// Without RDRAM there is nothing to read: a size of 0 makes every address lie
// outside it.
void KeepHostPointers(const HostPointers& host, uint32_t rdramSize) {
  State.HostInfo = host;
  State.RdramSize = host.RDRAM ? rdramSize : 0;
}

bool OpenRom() {
  CaptureRomOpen();
  BuildCommandTable();
  return CreateRenderContext();
}

void CloseRom() {
  CaptureRomClosed();
  DestroyRenderContext();
}

// Without the host's DMEM and interrupt register (no InitiateGFX yet, or one
// that gave null pointers) there is no task to run and no interrupt to raise:
// the call returns at once.
void RunGraphicsTask() {
  const HostPointers& host = State.HostInfo;
  if (!host.DMEM || !host.MI_INTR_REG) return;
  ClearFrameDepth();
  const uint32_t start = DmemWord(TaskDataPtrOffset);
  RunDisplayList(start);
  CaptureTask(start);
  *host.MI_INTR_REG |= MI_INTR_DP;
  if (host.CheckInterrupts) host.CheckInterrupts();
}

void PresentScreen() {
  CaptureUpdateScreen();
  PresentFrame();
}

void ReplayCapturedGame(const CapturedGame* game) {
  if (!game) return;
  if (State.HostInfo.RDRAM) State.RdramSize = game->RdramSize < GBI_LARGEST_RDRAM ? game->RdramSize : GBI_LARGEST_RDRAM;
  PlacePictureAs(game->WindowWidth, game->WindowHeight,
                 {game->PictureX, game->PictureY, game->PictureWidth, game->PictureHeight});
  char host[sizeof game->Host + 1] = {};
  std::memcpy(host, game->Host, sizeof game->Host);
  SetCaptureHost(host);
}

void ReadViWidth() {
  if (!State.HostInfo.VI_WIDTH_REG) return;
  const uint32_t width = *State.HostInfo.VI_WIDTH_REG;
  UpdateScreenMapping(width);
  CaptureViWidth(width);
}
