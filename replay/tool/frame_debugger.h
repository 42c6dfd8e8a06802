// The frame debugger's options of vexto-replay: the picture after each draw
// (--steps), a frame stopped after a command (--until), the state there
// (--state), two builds compared (--against), the draws behind a reference's
// differences (--expect), a pixel's history (--pixel) and why a pixel shows
// what it shows (--why). Its options include --list's --records and --hash,
// whose outputs are their own (tool/command_listing.h, outputs/frame_hash.h).
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "replay/analysis/peer_replay.h"
#include "replay/outputs/picture_writer.h"
#include "replay/playback/replay.h"

struct CommandPoint {
  size_t frame;      // from 1
  uint32_t command;  // from 1, counted across the frame's tasks
};

struct FrameDebugOptions {
  bool steps = false;
  bool hash = false;  // one hash per frame chosen
  bool records = false;  // the listing shows the records each command read
  std::optional<CommandPoint> until, state;
  bool json = false;
  std::string against;  // a second plugin, compared draw by draw
  std::optional<std::array<uint32_t, 2>> pixel;  // x, y from the picture's top left
  std::optional<std::array<uint32_t, 2>> why;    // the same
};

// True when arg is one of these options; a value is taken through take,
// which returns an error message, and failure says what is wrong with it.
bool ParseFrameDebugOption(const std::string& arg, const std::function<std::string(std::string*)>& take,
                           FrameDebugOptions* options, std::string* failure);
// An error message, empty when the options fit an input of that many frames.
std::string CheckFrameDebugOptions(const FrameDebugOptions& options, size_t frameCount, bool list);
// The frame an option is about, or none: it is the only frame written.
std::optional<size_t> FrameDebugged(const FrameDebugOptions& options);

struct FrameDebugContext {
  std::function<bool(size_t frame)> chosen;              // from 0
  std::function<std::string(size_t frame)> framePath;    // from 0
  ReplayFunction replay;                                 // the input, with a plugin
  int tolerance = 0;
  std::function<std::string(size_t frame)> expectPath;   // with --expect
  PictureWriter* pictures = nullptr;                     // where --steps pictures go
  bool partingPictures = true;  // --against writes the pictures where builds part
};

struct FrameDebugResult {
  std::string outputError;  // a picture that could not be written
  std::string inputError;   // a command point the frame does not reach
  std::string pluginError;  // an export the options need is missing, or the second plugin failed
  bool framesDiffer = false;  // with --against
};

// "out/f-003.png" becomes "out/f-003-draw-012.png".
std::string StepPath(const std::string& framePath, uint32_t draw);

// Sets the hooks the options need; the picture of an --until frame reaches
// hooks.framePresented in place of the whole frame, and the replay then
// stops. result is filled as the replay goes. With --against the second
// replay starts here, before this process loads its plugin: call it first.
void AttachFrameDebugger(ReplayHooks* hooks, const FrameDebugOptions& options, const FrameDebugContext& context,
                         FrameDebugResult* result);
