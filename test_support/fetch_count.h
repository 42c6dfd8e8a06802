// A command trace (SetCommandTrace) that counts the commands fetched, for
// the tests of how many commands a task runs. Each test sets the count to 0
// before its task.
#pragma once

#include <cstdint>

#include "interface/plugin_interface.h"

inline uint64_t fetchCount = 0;
inline void PLUGIN_CALL CountFetch(void*, uint32_t, uint32_t, uint32_t, uint32_t) { ++fetchCount; }
