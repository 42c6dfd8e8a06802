// The export for debuggers that the native build has too: the GL state the
// plugin holds GL to, which tests read back against GL after frames drawn
// with the frame counter and multisampling.
#include "dlist/plugin_state.h"
#include "plugin/plugin_interface.h"

PLUGIN_EXPORT void PLUGIN_CALL GetExpectedGLState(ExpectedGLState* state) {
  if (state) *state = State.GLExpected;
}
