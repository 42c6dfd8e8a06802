#include <dlfcn.h>

#include "host/plugin_library.h"

void* OpenPluginLibrary(const std::string& path, std::string& error) {
  // A plugin is named by its path, as any file is: dlopen would look a name
  // without a slash up on the library path, not in the current folder.
  const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
  void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) error = dlerror();
  return library;
}

void* PluginSymbol(void* library, const char* name) { return dlsym(library, name); }

void ClosePluginLibrary(void* library) { dlclose(library); }
