// What one task of a scene frame runs, as the command trace reports it: every
// command fetched, in order, and how many of them were triangles.
#pragma once

#include <cstdint>
#include <vector>

#include "interface/plugin_interface.h"
#include "dlist/gbi.h"

struct TaskCounts {
  std::vector<GbiCommand> executed;
  uint32_t triangles = 0;
};

inline void PLUGIN_CALL RecordCommand(void* context, uint32_t, uint32_t, uint32_t w0, uint32_t w1) {
  TaskCounts& counts = *static_cast<TaskCounts*>(context);
  counts.executed.push_back({w0, w1});
  if ((w0 >> 24) == G_TRI1) ++counts.triangles;
}
