// The commands of each frame and the draws they make, followed through the
// command trace: the depth clear at each task's start, each fill rectangle
// and each batch of up to 32 triangles that a run of G_TRI1 gathers. Commands
// and draws are numbered from 1 within a frame, across all its tasks.
//
// The trace is called before each command runs, so the state after a command
// stands when the next one is traced, or when the task has ended. A batch is
// drawn only once its run has looked at the command after it: its picture
// stands one command later, and shares its moment with a fill rectangle that
// comes straight after the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "replay/playback/replay.h"

enum class DrawKind { DepthClear, FillRectangle, TriangleBatch };

struct Draw {
  uint32_t number;
  uint32_t command;  // the command that made it (a batch's last G_TRI1); 0 for the task's depth clear
  DrawKind kind;
  uint32_t triangles;  // in a batch
};

struct TracedCommand {
  uint32_t number;
  uint32_t depth, address, w0, w1;
};

// At each moment the command that has run is told first, then the draws
// whose picture stands, then the state.
struct DrawStepHooks {
  // A command has run; made is the draw it made, or null. Called in order,
  // once whether the command ended a batch is known: when the next command
  // is traced, or at the task's end.
  std::function<void(size_t frame, const TracedCommand& command, const Draw* made)> commandRan;
  // The state after the frame's command-th command stands (the commands of
  // earlier tasks of the frame counted).
  std::function<void(size_t frame, uint32_t command)> stateAfterCommand;
  // The picture after the draw stands (and after no later one, unless a
  // fill rectangle followed a batch at once: then both are in it, and the
  // second is told that it shares the moment with the draw before).
  std::function<void(size_t frame, const Draw& draw, bool sharesPictureWithDrawBefore)> pictureAfterDraw;
};

const char* DrawKindName(DrawKind kind);

// Subscribes to the tasks and their commands (playback/replay.h's Subscribe)
// to follow the draws and call steps.
void FollowDraws(ReplayHooks* hooks, DrawStepHooks steps);
