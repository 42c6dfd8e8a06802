// What the Windows loader does through DllMain happens here when the shared
// library is loaded.
#include "plugin/plugin_interface.h"

__attribute__((constructor)) static void OnLibraryLoad() { ModuleEntry(DllProcessAttach); }
