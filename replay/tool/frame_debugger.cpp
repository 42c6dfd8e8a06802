#include "replay/tool/frame_debugger.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "capture/capture_format.h"
#include "replay/tool/debug_part.h"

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

}  // namespace

bool ParseFrameDebugOption(const std::string& arg, const std::function<std::string(std::string*)>& take,
                           FrameDebugOptions* options, std::string* failure) {
  if (arg == "--steps") {
    options->steps = true;
  } else if (arg == "--hash") {
    options->hash = true;
  } else if (arg == "--records") {
    options->records = true;
  } else if (arg == "--json") {
    options->json = true;
  } else if (arg == "--pixel" || arg == "--why") {
    std::string text;
    *failure = take(&text);
    if (!failure->empty()) return true;
    unsigned x = 0, y = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%u,%u%c", &x, &y, &end) != 2 || x >= LargestWindowSide || y >= LargestWindowSide) {
      *failure = "option " + arg + " expects X,Y, a pixel of the picture from its top left, found '" + text + "'";
    } else {
      (arg == "--pixel" ? options->pixel : options->why) = std::array<uint32_t, 2>{x, y};
    }
  } else if (arg == "--depth") {
    options->depth = true;
  } else if (arg == "--overlay") {
    std::string text;
    *failure = take(&text);
    if (!failure->empty()) return true;
    for (size_t start = 0; start <= text.size();) {
      const size_t end = std::min(text.find(',', start), text.size());
      const std::string name = text.substr(start, end - start);
      const auto* kind = std::find_if(std::begin(OverlayKinds), std::end(OverlayKinds),
                                      [&](OverlayKind k) { return name == OverlayKindName(k); });
      if (kind == std::end(OverlayKinds)) {
        *failure = "option --overlay expects coverage, depth, wireframe, regions or overdraw (or several, with "
                   "commas between), found '" + text + "'";
        return true;
      }
      if (std::find(options->overlays.begin(), options->overlays.end(), *kind) == options->overlays.end()) {
        options->overlays.push_back(*kind);
      }
      start = end + 1;
    }
  } else if (arg == "--against") {
    *failure = take(&options->against);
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

std::string CheckFrameDebugOptions(const FrameDebugOptions& options, size_t frameCount, bool list) {
  if (options.json && !options.state) return "--json belongs to --state";
  if (options.records && !list) return "--records belongs to --list";
  if (!options.overlays.empty() && !options.until && !options.steps) return "--overlay belongs to --until or --steps";
  if (options.until && options.state && options.until->frame != options.state->frame) {
    return "--until and --state stop at frames of their own: give them the same frame";
  }
  for (const auto& point : {options.until, options.state}) {
    if (point && point->frame > frameCount) {
      return "frame " + std::to_string(point->frame) + " is asked for, but the input has " +
             std::to_string(frameCount) + (frameCount == 1 ? " frame" : " frames");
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
  return WithSuffix(framePath, Format("-draw-%03u", draw));
}

std::string OverlayPath(const std::string& picturePath, OverlayKind kind) {
  return WithSuffix(picturePath, std::string("-overlay-") + OverlayKindName(kind));
}

std::string DepthPath(const std::string& picturePath) { return WithSuffix(picturePath, "-depth"); }

std::vector<std::string> BesidePictureSuffixes() {
  std::vector<std::string> suffixes{"-depth"};
  for (OverlayKind kind : OverlayKinds) suffixes.push_back(std::string("-overlay-") + OverlayKindName(kind));
  return suffixes;
}

bool RegisterDebuggerPart(const DebuggerPartEntry& entry) {
  std::vector<DebuggerPartEntry>& parts = const_cast<std::vector<DebuggerPartEntry>&>(DebuggerParts());
  parts.insert(std::find_if(parts.begin(), parts.end(), [&](const auto& part) { return part.place > entry.place; }),
               entry);
  return true;
}

const std::vector<DebuggerPartEntry>& DebuggerParts() {
  static std::vector<DebuggerPartEntry> parts;
  return parts;
}

void AttachFrameDebugger(ReplayHooks* hooks, const FrameDebugOptions& options, const FrameDebugContext& context,
                         FrameDebugResult* result) {
  auto run = std::make_shared<FrameRun>();
  run->context = context;
  if (!run->context.writtenPath) run->context.writtenPath = context.framePath;
  run->result = result;
  for (const auto& pixel : {options.pixel, options.why}) {
    if (pixel) run->pixelsAsked.push_back(*pixel);
  }
  // Each option that is given, a part of its own.
  std::vector<std::shared_ptr<DebuggerPart>> parts;
  bool readsSent = false;
  for (const DebuggerPartEntry& entry : DebuggerParts()) {
    if (!entry.given(options, context)) continue;
    std::shared_ptr<DebuggerPart> part = entry.make({hooks, options, run});
    if (!part) return;
    run->keepCommands |= part->NamesCommands();
    readsSent |= part->ReadsSentRecords();
    parts.push_back(std::move(part));
  }
  if (parts.empty()) return;
  run->state = WatchState(hooks, readsSent);
  DrawStepHooks follow;
  follow.commandRan = [=](size_t frame, const TracedCommand& command, const Draw* made) {
    run->CommandRan(frame, command, made);
    for (const auto& part : parts) part->CommandRan(frame, command, made);
  };
  follow.pictureAfterDraw = [=](size_t frame, const Draw& draw, bool sharesPictureWithDrawBefore) {
    run->PictureAfterDraw(draw, sharesPictureWithDrawBefore);
    if (run->refused) return;
    for (const auto& part : parts) part->PictureAfterDraw(frame, draw);
  };
  follow.stateAfterCommand = [=](size_t frame, uint32_t command) {
    for (const auto& part : parts) part->StateAfterCommand(frame, command);
  };
  FollowDraws(hooks, std::move(follow));
  // The frame's end is no subscriber's like the others: --until hands the
  // outputs its own picture in place of the frame's, and --expect names the
  // writers once the outputs have compared the frame.
  hooks->framePresented = [=, next = hooks->framePresented](size_t frame, const RgbaImage& image) {
    if (run->refused) return false;
    for (const auto& part : parts) part->FrameEnds(frame, image);
    for (const auto& part : parts) {
      if (const std::optional<const RgbaImage*> shown = part->StopsAt(frame)) {
        if (*shown) next(frame, **shown);
        return false;
      }
    }
    const bool goOn = next(frame, image);
    for (const auto& part : parts) part->FramePresented(frame, image);
    return goOn;
  };
}
