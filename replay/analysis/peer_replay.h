// A second replay of the same input in a child process, with another plugin,
// kept in step with this one draw by draw. Each process holds one plugin and
// its GL context, so neither build's state touches the other's. The child
// tells each draw and each frame's end, with the picture as it then stands,
// through shared memory, and waits until this process has looked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "files/rgba_image.h"
#include "replay/analysis/draw_steps.h"
#include "replay/playback/replay.h"

enum class PeerEventKind : uint32_t { Draw, FrameEnd, Done };

struct PeerEvent {
  PeerEventKind kind;
  size_t frame;
  Draw draw;  // of a Draw event
};

struct PeerShared;

// A command the other build walked: where it was fetched and its words.
struct WalkedCommand {
  uint32_t address, w0, w1;
};
// The commands of the frame the child stands in, as many as are kept, and
// how its tasks ended.
struct PeerWalk {
  static constexpr uint32_t Kept = 1u << 20;  // commands
  static constexpr uint32_t KeptTasks = 64;
  uint32_t commands = 0;  // walked in the frame, kept or not
  uint32_t tasks = 0;
  TaskReport taskReports[KeptTasks];
  WalkedCommand walked[Kept];
};

struct PeerReplay {
  PeerShared* shared = nullptr;
  PeerWalk* walk = nullptr;  // the frame's walk so far, while the child waits
  int fromChild = -1, toChild = -1;
  int child = -1;
  bool waiting = false;  // an event has been read and the child waits

  // The event the child stands at; Done once it has finished or died.
  const PeerEvent& Peek();
  // Its picture: at a draw, or the whole frame at a frame's end.
  RgbaImage Picture() const;
  // The child's state where it stands, as FrameStateText gives it.
  std::string State();
  // Lets the child go on to its next event.
  void Release();
  // What went wrong in the child, when its replay failed.
  std::string Failure() const;
};

using ReplayFunction =
    std::function<ReplayResult(const std::string& plugin, const ReplayHooks& hooks, std::string* error)>;

// Starts the child, which replays with plugin through replay(), telling the
// draws of the frames chosen. Call it before this process loads a plugin.
// False, with error set, when it cannot start.
bool StartPeerReplay(const std::string& plugin, const ReplayFunction& replay,
                     const std::function<bool(size_t frame)>& chosen, PeerReplay* peer, std::string* error);
// Waits for the child to end.
void FinishPeerReplay(PeerReplay* peer);
