// The display lists the benchmarks run, each as a one-frame scene so that
// the interpreter benchmark and the whole-frame benchmark run the very same
// memory image.
#pragma once

#include <cstdint>

#include "scenes/scene.h"

// Commands without a handler of their own (syncs, other modes, combiner,
// texture and image commands), then G_ENDDL.
Scene NoHandlerCommands(uint32_t count);
// Calls seven levels deep and back, again and again.
Scene NestedDisplayLists(uint32_t calls);
// G_MOVEWORD segment changes across all sixteen segments.
Scene SegmentChanges(uint32_t count);
// 16 vertices loaded, then a run of runLength triangles, until 1024
// triangles are drawn; vertex-coloured or lit by one directional light.
Scene TriangleRuns(uint32_t runLength, bool lit);
// Matrix loads, multiplies with a push, and pops.
Scene MatrixLoads(uint32_t count);
