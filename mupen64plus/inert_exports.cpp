// The exports of the video-plugin API that have nothing to do in a plugin
// that keeps no frame buffer in emulated memory and has no window of its own;
// shared by both plugins here.
#define M64P_PLUGIN_PROTOTYPES 1
#include <m64p_common.h>
#include <m64p_plugin.h>
#include <m64p_types.h>

void ChangeWindow() {}
void MoveScreen(int, int) {}
void ProcessRDPList() {}
void ShowCFB() {}
void ViStatusChanged() {}
void FBRead(unsigned int) {}
void FBWrite(unsigned int, unsigned int) {}
// The first entry of the list says there is no frame buffer.
void FBGetFrameBufferInfo(void* infos) {
  if (infos) *static_cast<FrameBufferInfo*>(infos) = {};
}
