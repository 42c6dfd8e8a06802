// What every part of the frame debugger reads of the frame that runs: its
// commands and the draw each made, how its tasks ended, the state, and the
// picture after the last draw, read back once for every part that wants it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/rgba_image.h"
#include "replay/analysis/draw_steps.h"
#include "replay/analysis/state_watch.h"
#include "replay/analysis/why_not_drawn.h"
#include "replay/tool/frame_debugger.h"

std::string Format(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Writes the picture, or says in *error why it could not.
bool WritePicture(const std::string& path, const RgbaImage& image, std::string* error);

// "out/f-003.png" with "-draw-004" becomes "out/f-003-draw-004.png".
std::string WithSuffix(const std::string& path, const std::string& suffix);

struct FrameRun {
  FrameDebugContext context;
  FrameDebugResult* result = nullptr;
  std::shared_ptr<StateWatch> state;
  bool keepCommands = false;            // some part names draws by their commands
  std::vector<TracedCommand> commands;  // of the frame that runs, when kept
  std::vector<TaskReport> tasks;        // how its tasks ended
  std::optional<Draw> lastMade;         // by the command that ran last
  uint32_t commandsSeen = 0;
  RgbaImage picture;
  bool pictureRead = false;  // at the moment that stands
  std::vector<std::array<uint32_t, 2>> pixelsAsked;  // by --pixel and --why
  bool refused = false;  // a pixel asked for lies outside the picture

  void CommandRan(size_t frame, const TracedCommand& command, const Draw* made);
  // A new moment; at the frame's first draw, a new frame, and once the
  // plugin has made its window the pixels asked for are checked against it.
  void PictureAfterDraw(const Draw& draw, bool sharesPictureWithDrawBefore);
  const RgbaImage& Picture();
  // "draw 4 (triangle batch, command 46: G_TRI1 12 14 15)"
  std::string DrawText(const Draw& draw) const;
  std::string State() const;
  // The batch the command ended is about to be drawn, with the vertices and
  // matrices that stand: where GL puts each of its triangles.
  std::vector<BatchTriangle> PlaceBatch(const Draw& made) const;
  // A pixel's question, after a draw.
  void Judge(PixelQuestion* pixel, const std::array<uint32_t, 2>& at, const Draw& draw) const;
};
