/*
 * Wraps dlopen, dlsym and dlclose; RTLD_NOW makes an unresolved function fail the open instead of
 * a later call.
 */
#include <dlfcn.h>

#include "host/plugin_library.h"

void* OpenPluginLibrary(const std::string& path, std::string& error) {
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) error = dlerror();
  return library;
}

void* PluginSymbol(void* library, const char* name) { return dlsym(library, name); }

void ClosePluginLibrary(void* library) { dlclose(library); }
