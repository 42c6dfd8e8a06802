#include "replay/tool/frame_debugger.h"

#include <charconv>
#include <cstdio>
#include <memory>

#include "host/bundled_host.h"
#include "host/png_image.h"
#include "replay/analysis/draw_steps.h"
#include "replay/analysis/frame_state.h"
#include "replay/outputs/command_text.h"

namespace {
std::optional<CommandPoint> ParseCommandPoint(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return std::nullopt;
  CommandPoint point{};
  const char* end = text.data() + text.size();
  const auto [frameEnd, frameError] = std::from_chars(text.data(), text.data() + colon, point.frame);
  const auto [commandEnd, commandError] = std::from_chars(text.data() + colon + 1, end, point.command);
  if (frameError != std::errc() || frameEnd != text.data() + colon || commandError != std::errc() ||
      commandEnd != end || point.frame < 1 || point.command < 1) {
    return std::nullopt;
  }
  return point;
}

RgbaImage ReadPicture(const BundledHost& host) {
  return ImageFromGLFrame(host.ReadFrame(), FrameWidth, FrameHeightPixels);
}

struct Debugger {
  FrameDebugOptions options;
  FrameDebugContext context;
  FrameDebugResult* result = nullptr;
  BundledHost* host = nullptr;
  DisplayListStateReader readState = nullptr;
  SentRecords sent;
  ListingContext listing;
  RgbaImage picture;  // as it stood at the last draw read back
  std::optional<RgbaImage> untilPicture;
  uint32_t untilDraw = 0;  // the batch whose picture --until waits for
  const Draw* lastMade = nullptr;
  Draw lastMadeCopy{};
  uint32_t commandsSeen = 0;
  bool statePrinted = false;

  bool At(const std::optional<CommandPoint>& point, size_t frame) const {
    return point && point->frame == frame + 1;
  }

  void CommandRan(size_t frame, const TracedCommand& command, const Draw* made) {
    lastMade = made ? &(lastMadeCopy = *made) : nullptr;
    if (!context.list) return;
    // Every command, listed or not, tells the listing of the segments.
    std::string line = ListingLine(listing, command.depth, command.address, command.w0, command.w1);
    if (!context.chosen(frame)) return;
    // The command's number within the frame, as --until and --state take
    // it, and the draw it made, ahead of the command's notes.
    std::string note = std::to_string(command.number);
    if (made) {
      note += ", draw " + std::to_string(made->number);
      if (made->kind == DrawKind::TriangleBatch) note += ": " + std::to_string(made->triangles) + " triangles";
    }
    const size_t notes = line.find("  # ");
    if (notes == std::string::npos) {
      line += "  # " + note;
    } else {
      line.insert(notes + 4, note + "; ");
    }
    std::puts(line.c_str());
  }

  void DrawStands(size_t frame, const Draw& draw, bool sameMoment) {
    if (context.list && context.chosen(frame) && draw.kind == DrawKind::DepthClear) {
      std::printf("# draw %u: %s\n", draw.number, DrawKindName(draw.kind));
    }
    const bool step = options.steps && context.chosen(frame);
    const bool until = At(options.until, frame) && untilDraw == draw.number;
    if (!step && !until) return;
    if (!sameMoment) picture = ReadPicture(*host);
    if (until) untilPicture = picture;
    if (!step || !result->outputError.empty()) return;
    const std::string path = StepPath(context.framePath(frame), draw.number);
    std::string failure;
    if (!WritePng(path, picture, &failure)) result->outputError = "cannot write " + path + ": " + failure;
  }

  void StateStands(size_t frame, uint32_t command) {
    commandsSeen = command;
    if (At(options.until, frame) && options.until->command == command) {
      if (lastMade && lastMade->kind == DrawKind::TriangleBatch) {
        untilDraw = lastMade->number;
      } else {
        untilPicture = ReadPicture(*host);
      }
    }
    if (!At(options.state, frame) || options.state->command != command) return;
    if (!readState) {
      result->pluginError = "the plugin has no GetDisplayListState export, which --state needs";
      return;
    }
    const FrameState state = ReadFrameState(readState, sent);
    if (options.json) {
      std::printf("{\"frame\": %zu, \"command\": %u, \"state\": %s}\n", frame + 1, command,
                  FrameStateJson(state).c_str());
    } else {
      std::printf("# state after command %u of frame %zu\n%s", command, frame + 1, FrameStateText(state).c_str());
    }
    statePrinted = true;
  }

  // The frame an option stops at has run: say when it did not reach the
  // command asked for.
  bool FrameEnds(size_t frame) {
    for (const auto* point : {&options.until, &options.state}) {
      if (!At(*point, frame)) continue;
      const bool reached = point == &options.until ? untilPicture.has_value() : statePrinted;
      if (!reached && result->inputError.empty() && result->pluginError.empty()) {
        result->inputError = "frame " + std::to_string(frame + 1) + " runs " + std::to_string(commandsSeen) +
                             " commands, fewer than " + std::to_string((*point)->command);
      }
    }
    return At(options.until, frame) || At(options.state, frame);
  }
};
}  // namespace

bool ParseFrameDebugOption(const std::string& arg, const std::function<std::string(std::string*)>& take,
                           FrameDebugOptions* options, std::string* failure) {
  if (arg == "--steps") {
    options->steps = true;
  } else if (arg == "--json") {
    options->json = true;
  } else if (arg == "--until" || arg == "--state") {
    std::string text;
    *failure = take(&text);
    if (!failure->empty()) return true;
    const std::optional<CommandPoint> point = ParseCommandPoint(text);
    if (!point) {
      *failure = "option " + arg + " expects FRAME:COMMAND, both from 1, found '" + text + "'";
    } else {
      (arg == "--until" ? options->until : options->state) = point;
    }
  } else {
    return false;
  }
  return true;
}

std::string CheckFrameDebugOptions(const FrameDebugOptions& options, size_t frameCount) {
  if (options.json && !options.state) return "--json belongs to --state";
  if (options.until && options.state && options.until->frame != options.state->frame) {
    return "--until and --state stop at frames of their own: give them the same frame";
  }
  for (const auto& point : {options.until, options.state}) {
    if (point && point->frame > frameCount) {
      return "frame " + std::to_string(point->frame) + " is asked for, but the input has " +
             std::to_string(frameCount) + " frames";
    }
  }
  return {};
}

std::optional<size_t> FrameDebugged(const FrameDebugOptions& options) {
  if (options.until) return options.until->frame;
  if (options.state) return options.state->frame;
  return std::nullopt;
}

std::string StepPath(const std::string& framePath, uint32_t draw) {
  const size_t slash = framePath.find_last_of('/');
  const size_t dot = framePath.find_last_of('.');
  const size_t stem = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? framePath.size() : dot;
  char number[16];
  std::snprintf(number, sizeof number, "-draw-%03u", draw);
  return framePath.substr(0, stem) + number + framePath.substr(stem);
}

void AttachFrameDebugger(ReplayHooks* hooks, const FrameDebugOptions& options, const FrameDebugContext& context,
                         FrameDebugResult* result) {
  if (!options.steps && !options.until && !options.state && !context.list) return;
  auto debugger = std::make_shared<Debugger>();
  debugger->options = options;
  debugger->context = context;
  debugger->result = result;
  hooks->pluginLoaded = [debugger, next = hooks->pluginLoaded](BundledHost& host) {
    debugger->host = &host;
    debugger->readState = FindDisplayListStateReader(host);
    if (next) next(host);
  };
  if (options.state) {
    // What the command about to run sends; the state after the one before
    // has been read by then.
    hooks->command = [debugger](uint32_t, uint32_t, uint32_t w0, uint32_t w1) {
      if (!debugger->readState) return;
      DisplayListState plugin;
      debugger->readState(&plugin);
      NoteSentRecords(w0, w1, plugin, *debugger->host, &debugger->sent);
    };
  }
  DrawStepHooks steps;
  steps.commandRan = [debugger](size_t frame, const TracedCommand& command, const Draw* made) {
    debugger->CommandRan(frame, command, made);
  };
  steps.drawStands = [debugger](size_t frame, const Draw& draw, bool sameMoment) {
    debugger->DrawStands(frame, draw, sameMoment);
  };
  steps.stateStands = [debugger](size_t frame, uint32_t command) { debugger->StateStands(frame, command); };
  FollowDraws(hooks, std::move(steps));
  hooks->framePresented = [debugger, next = hooks->framePresented](size_t frame, const RgbaImage& image) {
    if (!debugger->FrameEnds(frame)) return next(frame, image);
    if (debugger->untilPicture) next(frame, *debugger->untilPicture);
    return false;
  };
}
