// Where two builds part in a frame: this build's picture after each draw
// against the other's (analysis/peer_replay.h), as the other stands. They
// part at the first draw after which a pixel differs that did not before it:
// what differs at the task's depth clear, which draws no colour, the frame
// began with.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "files/rgba_image.h"
#include "replay/analysis/draw_steps.h"
#include "replay/analysis/peer_replay.h"

// Marks the pixels that differ by more than tolerance in a colour channel;
// true when one of them was not marked before. Pictures of other sizes (or
// none, from a replay that failed) differ everywhere.
bool MarkDifferingPixels(const RgbaImage& ours, const RgbaImage& theirs, int tolerance, std::vector<bool>* marked);

// How the commands this build walked in a frame (and its tasks' ends)
// compare with those the other build walked. parting: a line for the first
// command at which they differ, and one for each task of either build that
// ended otherwise than by its list when they do; empty when the walks agree.
// uncompared: what of an agreeing walk lay past what the other build keeps
// (PeerWalk::Kept commands, KeptTasks tasks' ends), so was not compared;
// empty when all was.
struct WalkComparison {
  std::string parting, uncompared;
};
WalkComparison CompareWalks(const std::vector<TracedCommand>& ours, const std::vector<TaskReport>& ourTasks,
                            const PeerWalk& theirs);

struct Parting {
  Draw draw;
  bool theirsMissing = false;  // the other build made no such draw
  RgbaImage ours, theirs;
  std::string ourState, theirState;
};

struct PartingFinder {
  PeerReplay* peer = nullptr;
  int tolerance = 0;
  std::vector<bool> differing;     // where the pictures differ at the last draw
  std::optional<Parting> parting;  // in the frame that runs

  // This build's picture after the draw, and its state there.
  void Draw(size_t frame, const ::Draw& draw, const RgbaImage& ours, const std::function<std::string()>& ourState);
  // The frame has ended: the other build's further draws. True when the
  // other build stands at the same frame's end, its picture in peer.
  bool ReachFrameEnd(size_t frame, const RgbaImage& image, const std::function<std::string()>& ourState);
};
