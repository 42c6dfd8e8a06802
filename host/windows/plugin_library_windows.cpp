/*
 * Wraps LoadLibraryA, GetProcAddress and FreeLibrary, passing the HMODULE around as a plain
 * pointer; a failed load gives the GetLastError number as its reason.
 */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "host/plugin_library.h"

void* OpenPluginLibrary(const std::string& path, std::string& error) {
  HMODULE library = LoadLibraryA(path.c_str());
  if (!library) error = "LoadLibrary failed with error " + std::to_string(GetLastError());
  return library;
}

void* PluginSymbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

void ClosePluginLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }
