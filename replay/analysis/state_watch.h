// The state at a command boundary of a replay, the plugin's and GL's, with
// the records the commands have sent: one watch serves the frame debugger,
// the report and the other build's replay.
#pragma once

#include <memory>

#include "replay/analysis/frame_state.h"
#include "replay/playback/replay.h"

struct StateWatch {
  BundledHost* host = nullptr;  // once the plugin is loaded
  DisplayListStateReader readState = nullptr;
  ExpectedGLStateReader readExpected = nullptr;
  SentRecords sent;

  // Whether the plugin exports its state.
  bool Readable() const { return readState != nullptr; }
  FrameState Read() const { return ReadFrameState(readState, readExpected, sent); }
  DisplayListState Plugin() const;
};

// Subscribes to the plugin's loading and, when the records sent are wanted,
// to each command. Subscribe it before FollowDraws (analysis/draw_steps.h),
// which then tells the state after a command before the watch notes what the
// next one sends.
std::shared_ptr<StateWatch> WatchState(ReplayHooks* hooks, bool noteSent = true);
