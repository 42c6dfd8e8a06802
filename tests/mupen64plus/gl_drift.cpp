/*
 * Asks the plugin for its expected state, then compares that with what GL reports.
 */
#include "tests/mupen64plus/gl_drift.h"

#include "host/gl_state_watch.h"

std::string DescribeGLDriftFrom(void* getExpectedGLState) {
  ExpectedGLState expected{};
  reinterpret_cast<void(PLUGIN_CALL*)(ExpectedGLState*)>(getExpectedGLState)(&expected);
  return DescribeGLDrift(expected, ReadGLState());
}
