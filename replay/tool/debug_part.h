// The frame debugger's parts: each option of tool/frame_debugger.h that is
// given makes a part of its own, which hears the replay through these hooks.
// A part registers itself with its place among the others (the order in
// which parts hear a hook, so that what they print comes in that order);
// the debugger makes every part whose option is given and calls each hook on
// each part, so that a new part is a file of its own and nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "files/rgba_image.h"
#include "replay/analysis/draw_steps.h"
#include "replay/tool/debug_run.h"
#include "replay/tool/frame_debugger.h"

struct DebuggerPart {
  virtual ~DebuggerPart() = default;
  // The part names draws by their commands (FrameRun::commands).
  virtual bool NamesCommands() const { return false; }
  // The part reads the records the commands sent (StateWatch::sent).
  virtual bool ReadsSentRecords() const { return false; }
  virtual void CommandRan(size_t /*frame*/, const TracedCommand& /*command*/, const Draw* /*made*/) {}
  virtual void PictureAfterDraw(size_t /*frame*/, const Draw& /*draw*/) {}
  virtual void StateAfterCommand(size_t /*frame*/, uint32_t /*command*/) {}
  // The frame has been drawn, before the outputs are handed its picture.
  virtual void FrameEnds(size_t /*frame*/, const RgbaImage& /*image*/) {}
  // When the replay stops at this frame: the picture the outputs are handed
  // in its place (null for none).
  virtual std::optional<const RgbaImage*> StopsAt(size_t /*frame*/) { return std::nullopt; }
  // After the outputs have had the frame's picture.
  virtual void FramePresented(size_t /*frame*/, const RgbaImage& /*image*/) {}
};

// What a part is made with. A part that cannot start sets
// run->result->pluginError and is not made.
struct DebuggerPartSetup {
  ReplayHooks* hooks;
  const FrameDebugOptions& options;
  std::shared_ptr<FrameRun> run;
};
using MakeDebuggerPart = std::unique_ptr<DebuggerPart> (*)(const DebuggerPartSetup& setup);

struct DebuggerPartEntry {
  int place;  // parts hear each hook in the order of their places
  // Whether its option is given.
  bool (*given)(const FrameDebugOptions& options, const FrameDebugContext& context);
  MakeDebuggerPart make;
};

// A part that is made with the run and, if it keeps them, the options.
template <typename Part>
std::unique_ptr<DebuggerPart> MakePart(const DebuggerPartSetup& setup) {
  auto part = std::make_unique<Part>();
  part->run = setup.run;
  if constexpr (requires { part->options; }) part->options = setup.options;
  return part;
}

// In a part's file: static const bool registered = RegisterDebuggerPart({...});
bool RegisterDebuggerPart(const DebuggerPartEntry& entry);
const std::vector<DebuggerPartEntry>& DebuggerParts();  // in the order of their places
