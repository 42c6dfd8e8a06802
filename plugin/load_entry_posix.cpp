// What the Windows loader does through DllMain happens here when the shared
// library is loaded.
#include <errno.h>

#include "capture/capture_writer.h"
#include "interface/plugin_interface.h"

__attribute__((constructor)) static void OnLibraryLoad() {
  ModuleEntry(DllProcessAttach);
  SetCaptureHost(program_invocation_short_name);
}
