// A function of the emulator core, looked up by name in its library.
#pragma once

#include <dlfcn.h>

template <typename Function>
bool LookUpCoreFunction(void* coreLibrary, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(coreLibrary, name));
  return function != nullptr;
}
