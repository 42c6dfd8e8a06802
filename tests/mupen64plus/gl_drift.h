// How GL differs from what the plugin holds it to (host/gl_state_watch.h),
// for a test that includes the emulator's headers: their GFX_INFO and the
// plugin's own cannot meet in one file.
#pragma once

#include <string>

// getExpectedGLState: the plugin's export of that name. Empty when GL holds
// what the plugin holds it to.
std::string DescribeGLDriftFrom(void* getExpectedGLState);
