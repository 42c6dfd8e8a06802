// Loading a plugin library and finding its exports: dlopen on POSIX,
// LoadLibrary on Windows.
#pragma once

#include <string>

// The library at path (a file name alone is in the current folder), or null
// with error set.
void* OpenPluginLibrary(const std::string& path, std::string& error);
// The export of that name, null when there is none.
void* PluginSymbol(void* library, const char* name);
void ClosePluginLibrary(void* library);
