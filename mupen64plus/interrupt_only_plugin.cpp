// A video plugin that draws nothing: each graphics task only raises the
// display-processor interrupt. The measurement runs the same ROM with it and
// with Vexto's OpenGL; the difference is what drawing costs.
#define M64P_PLUGIN_PROTOTYPES 1
#include <m64p_common.h>
#include <m64p_plugin.h>
#include <m64p_types.h>

namespace {
constexpr unsigned MiIntrDp = 0x20;
unsigned* MiIntrReg;
}  // namespace

m64p_error PluginStartup(m64p_dynlib_handle, void*, void (*)(void*, int, const char*)) { return M64ERR_SUCCESS; }
m64p_error PluginShutdown() { return M64ERR_SUCCESS; }

m64p_error PluginGetVersion(m64p_plugin_type* type, int* version, int* apiVersion, const char** name,
                            int* capabilities) {
  if (type) *type = M64PLUGIN_GFX;
  if (version) *version = 0x000100;
  if (apiVersion) *apiVersion = 0x020200;
  if (name) *name = "Interrupt-only video (measurement baseline)";
  if (capabilities) *capabilities = 0;
  return M64ERR_SUCCESS;
}

int InitiateGFX(GFX_INFO info) {
  MiIntrReg = info.MI_INTR_REG;
  return 1;
}

void ProcessDList() {
  if (MiIntrReg) *MiIntrReg |= MiIntrDp;
}

int RomOpen() { return 1; }
void RomClosed() {}
void UpdateScreen() {}
void ViWidthChanged() {}
void ReadScreen2(void*, int* width, int* height, int) {
  if (width) *width = 0;
  if (height) *height = 0;
}
void SetRenderingCallback(void (*)(int)) {}
