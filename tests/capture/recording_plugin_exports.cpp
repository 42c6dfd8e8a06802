// The plugin built over the recording GL and the fake window system: what it
// adds to the native exports, so that a host in another module can read the
// GL calls it made and the messages it showed.
#include "doubles/fake_window_system.h"
#include "doubles/recording_gl.h"
#include "interface/plugin_interface.h"

PLUGIN_EXPORT const std::vector<GLCall>* RecordedGLCallLog() { return &RecordedGLCalls(); }
PLUGIN_EXPORT const std::vector<ShownMessage>* ShownMessageLog() { return &FakeWindow().messages; }
