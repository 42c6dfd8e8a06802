// The module entry that the Windows loader calls.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstring>

#include "capture/capture_writer.h"
#include "interface/plugin_interface.h"

// The emulator's program file, without its folder, names the host in captures.
static void NameCaptureHost() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH - 1);
  const char* name = std::strrchr(path, '\\');
  SetCaptureHost(name ? name + 1 : path);
}

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DllProcessAttach) NameCaptureHost();
  return ModuleEntry(reason);
}
