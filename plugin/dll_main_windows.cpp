// The module entry that the Windows loader calls.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "plugin/plugin_interface.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) { return ModuleEntry(reason); }
