#include "replay/tool/frame_debugger.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <type_traits>

#include "dlist/gbi.h"
#include "files/png_image.h"
#include "replay/analysis/build_parting.h"
#include "replay/analysis/draw_steps.h"
#include "replay/analysis/frame_compare.h"
#include "replay/analysis/frame_state.h"
#include "replay/analysis/gl_transform.h"
#include "replay/analysis/pixel_changes.h"
#include "replay/analysis/state_watch.h"
#include "replay/analysis/why_not_drawn.h"
#include "replay/outputs/command_text.h"
#include "replay/playback/capture_replay.h"
#include "replay/playback/picture_readback.h"

namespace {
// Each number has to fill its side of the colon, which the end pointers check, since from_chars
// stops quietly at the first character it cannot use. "3:46" gives frame 3, command 46; "3:46x",
// "3:", "0:5" and "3" give nothing.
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

// snprintf cuts the text at 127 characters, so this is for short pieces such as a colour or a
// suffix. The values pass through C varargs: their types must match the format.
std::string Format(const char* format, auto... values) {
  char text[128];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}


// Leaves error untouched on success, so a chain of calls joined with || can share one error and
// stop at the first failure.
bool WritePicture(const std::string& path, const RgbaImage& image, std::string* error) {
  std::string failure;
  if (WritePng(path, image, &failure)) return true;
  *error = "cannot write " + path + ": " + failure;
  return false;
}

// "out/f-003.png" with "-draw-004" becomes "out/f-003-draw-004.png".
std::string WithSuffix(const std::string& path, const std::string& suffix) {
  // Only the file name is taken apart, so a dot in a folder's name does no harm, and a name
  // without an extension gets the suffix at its end.
  const std::filesystem::path file(path);
  return (file.parent_path() / (file.stem().string() + suffix + file.extension().string())).string();
}

// What every part of the debugger reads of the frame that runs: its
// commands and the draw each made, how its tasks ended, the state, and the
// picture after the last draw, read back once for every part that wants it.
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

  void CommandRan(size_t frame, const TracedCommand& command, const Draw* made) {
    lastMade = made ? std::optional<Draw>(*made) : std::nullopt;
    commandsSeen = command.number;
    if (keepCommands && context.chosen(frame)) commands.push_back(command);
  }

  // A new moment; at the frame's first draw, a new frame, and once the
  // plugin has made its window the pixels asked for are checked against it.
  void PictureAfterDraw(const Draw& draw, bool sharesPictureWithDrawBefore) {
    if (!sharesPictureWithDrawBefore) pictureRead = false;
    if (draw.number != 1) return;
    commands.clear();
    tasks.clear();
    for (const auto& [x, y] : pixelsAsked) {
      if (refused || (x < PictureWidth() && y < PictureHeight())) continue;
      refused = true;
      result->inputError =
          Format("pixel %u,%u lies outside the picture, which is %u x %u", x, y, PictureWidth(), PictureHeight());
    }
  }

  const RgbaImage& Picture() {
    if (!pictureRead) ReadPicture(&picture);
    pictureRead = true;
    return picture;
  }

  // "draw 4 (triangle batch, command 46: G_TRI1 12 14 15)"
  std::string DrawText(const Draw& draw) const {
    std::string text = "draw " + std::to_string(draw.number) + " (" + DrawKindName(draw.kind);
    // A draw that belongs to no command has number 0 and is named by its kind alone; so is one
    // whose command was not recorded.
    if (draw.command && draw.command <= commands.size()) {
      const TracedCommand& command = commands[draw.command - 1];
      text += ", command " + std::to_string(draw.command) + ": " + DescribeCommand(command.w0, command.w1);
    }
    return text + ")";
  }

  std::string State() const {
    return StandsAfterText(commandsSeen) + (state->Readable() ? FrameStateText(state->Read()) : std::string());
  }

  // The batch the command ended is about to be drawn, with the vertices and
  // matrices that stand: where GL puts each of its triangles.
  std::vector<BatchTriangle> PlaceBatch(const Draw& made) const {
    std::vector<BatchTriangle> batch;
    if (!state->Readable() || made.command < made.triangles || made.command > commands.size()) return batch;
    const DisplayListState plugin = state->Plugin();
    const GLTransform transform = ReadGLTransform();
    for (uint32_t number = made.command - made.triangles + 1; number <= made.command; ++number) {
      const uint32_t w1 = commands[number - 1].w1;
      BatchTriangle triangle{number, {gbi_tri1_slot(w1, 0), gbi_tri1_slot(w1, 1), gbi_tri1_slot(w1, 2)}, {}, {}};
      for (int i = 0; i < 3; ++i) {
        const VertexState corner = DecodeVertex(plugin.Vertices[triangle.vertices[i] % 32]);
        triangle.positions[i] = {static_cast<float>(corner.x), static_cast<float>(corner.y),
                                 static_cast<float>(corner.z)};
        triangle.corners[i] = WindowOf(transform, triangle.positions[i]);
      }
      batch.push_back(std::move(triangle));
    }
    return batch;
  }

  // A pixel's question, after a draw.
  void Judge(PixelQuestion* pixel, const std::array<uint32_t, 2>& at, const Draw& draw) const {
    pixel->x = at[0];
    pixel->y = at[1];
    if (draw.number == 1) {
      pixel->FrameStarts(ReadWindowPixel(at[0], at[1]));
    } else {
      pixel->AfterDraw(draw, ReadWindowPixel(at[0], at[1]), [this](const Draw& d) { return DrawText(d); });
    }
  }
};

// --steps: the picture after each draw of the frames chosen.
struct StepPictures {
  std::shared_ptr<FrameRun> run;

  void PictureAfterDraw(size_t frame, const Draw& draw) {
    if (run->context.chosen(frame)) {
      run->context.pictures->Write(StepPath(run->context.framePath(frame), draw.number), run->Picture());
    }
  }
};

// --until and --state: the frame stopped after a command, its picture and
// the state there.
struct StopAtCommand {
  std::shared_ptr<FrameRun> run;
  FrameDebugOptions options;
  std::optional<RgbaImage> untilPicture;
  uint32_t untilDraw = 0;  // the batch whose picture --until waits for
  bool statePrinted = false;

  // The point counts frames from 1, the replay from 0: "3:46" matches frame 2 here.
  bool At(const std::optional<CommandPoint>& point, size_t frame) const {
    return point && point->frame == frame + 1;
  }

  void PictureAfterDraw(size_t frame, const Draw& draw) {
    if (At(options.until, frame) && untilDraw == draw.number) untilPicture = run->Picture();
  }

  void StateAfterCommand(size_t frame, uint32_t command) {
    const std::vector<TracedCommand>& commands = run->commands;
    const std::optional<Draw>& lastMade = run->lastMade;
    const StateWatch& state = *run->state;
    if (At(options.until, frame) && options.until->command == command) {
      if (lastMade && lastMade->kind == DrawKind::TriangleBatch) {
        untilDraw = lastMade->number;
      } else {
        ReadPicture(&untilPicture.emplace());
        // A G_TRI1 that does not end its batch: its triangles are drawn
        // with the batch, after this picture.
        if (options.until->command <= commands.size() && commands[options.until->command - 1].w0 >> 24 == G_TRI1) {
          std::printf("frame %zu: command %u lies inside a triangle batch that is drawn later; the picture stands "
                      "before that batch, without its triangles\n",
                      frame + 1, command);
        }
      }
    }
    if (!At(options.state, frame) || options.state->command != command) return;
    if (!state.Readable()) {
      run->result->pluginError = "the plugin has no GetDisplayListState export, which --state needs";
      return;
    }
    const FrameState standing = state.Read();
    if (options.json) {
      std::printf("{\"frame\": %zu, \"command\": %u, \"state\": %s}\n", frame + 1, command,
                  FrameStateJson(standing).c_str());
    } else {
      std::printf("# state after command %u of frame %zu\n%s", command, frame + 1, FrameStateText(standing).c_str());
    }
    statePrinted = true;
  }

  // The frame it stops at has run: says when it did not reach the command
  // asked for. True when this is that frame.
  bool FrameEnds(size_t frame) {
    FrameDebugResult* result = run->result;
    const uint32_t commandsSeen = run->commandsSeen;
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

// --against: this build's picture after each draw against the other's, and
// the commands the two walk.
struct BuildComparison {
  std::shared_ptr<FrameRun> run;
  std::string against;
  int tolerance = 0;
  PeerReplay peer;
  PartingFinder finder{&peer, 0, {}, {}};
  size_t framesTold = 0;  // that differ

  ~BuildComparison() { FinishPeerReplay(&peer); }

  void PictureAfterDraw(size_t frame, const Draw& draw) {
    if (run->context.chosen(frame)) finder.Draw(frame, draw, run->Picture(), [&] { return run->State(); });
  }

  // The frame's end: the other build's further draws, then the frames.
  void FrameEnds(size_t frame, const RgbaImage& image) {
    if (!run->context.chosen(frame)) return;
    FrameDebugResult* result = run->result;
    const std::vector<TracedCommand>& commands = run->commands;
    const std::vector<TaskReport>& tasks = run->tasks;
    if (!finder.ReachFrameEnd(frame, image, [&] { return run->State(); })) {
      if (result->pluginError.empty()) {
        const std::string failure = peer.Failure();
        result->pluginError =
            "the replay with " + against + " failed: " + (failure.empty() ? "it has no frame " + std::to_string(frame + 1) : failure);
      }
      return;
    }
    const FrameComparison whole = CompareFrames(image, peer.Picture(), tolerance);
    const WalkComparison walks = CompareWalks(commands, tasks, *peer.walk);
    peer.Release();
    // A walk compared in part says so, and is no difference.
    const std::string uncompared = walks.uncompared.empty() ? "" : "  " + walks.uncompared + "\n";
    if (whole.differing || !walks.parting.empty()) {
      ReportParting(frame, whole.differing, walks.parting.empty() ? uncompared : walks.parting, !walks.parting.empty());
    } else if (!uncompared.empty()) {
      std::printf("frame %zu: 0 pixels differ from %s\n%s", frame + 1, against.c_str(), uncompared.c_str());
    }
    finder.parting.reset();
  }

  // The first frame that differs is told in full: where the builds part, the
  // pictures there and both states. Each later one gets a line, as a long
  // run would otherwise print both states for every frame; --frames N tells
  // frame N's in full, and the report holds them all.
  void ReportParting(size_t frame, size_t differing, const std::string& walks, bool walksPart) {
    FrameDebugResult* result = run->result;
    result->framesDiffer = true;
    const bool inFull = framesTold++ == 0;
    if (framesTold == 2) {
      std::printf("# each other frame that differs in a line; --frames N tells frame N's in full\n");
    }
    std::printf("frame %zu: %zu pixels differ from %s", frame + 1, differing, against.c_str());
    const std::string walksToo = inFull || !walksPart ? "" : "; their walks part too";
    if (!differing || !finder.parting) {
      std::printf("%s%s\n", differing ? "; every difference stands from the frame's start" : "", walksToo.c_str());
      if (inFull) std::fputs(walks.c_str(), stdout);
      return;
    }
    const Parting& parting = *finder.parting;
    const Draw& draw = parting.draw;
    std::printf("; they part at %s%s%s\n", run->DrawText(draw).c_str(),
                parting.theirsMissing ? ", which the other build does not make" : "", walksToo.c_str());
    if (!inFull) return;
    std::fputs(walks.c_str(), stdout);
    const std::string ours = StepPath(run->context.framePath(frame), draw.number);
    const std::string theirs = WithSuffix(ours, "-against");
    const std::string difference = DifferencePath(ours);
    const FrameComparison comparison = CompareFrames(parting.ours, parting.theirs, tolerance);
    const RgbaImage& shown = comparison.difference.pixels.empty() ? parting.ours : comparison.difference;
    // Options that answer on the terminal tell the parting without its pictures.
    if (run->context.partingPictures) {
      if (!WritePicture(ours, parting.ours, &result->outputError) ||
          !WritePicture(theirs, parting.theirs, &result->outputError) ||
          !WritePicture(difference, shown, &result->outputError)) {
        return;
      }
      std::printf("  this build's picture %s, the other's %s, the difference %s\n", ours.c_str(), theirs.c_str(),
                  difference.c_str());
    }
    std::printf("# the state there with this build\n%s# the state there with %s\n%s", parting.ourState.c_str(),
                against.c_str(), parting.theirState.c_str());
  }
};

// --expect: the draws that last wrote the pixels that differ from the
// reference.
struct ReferenceWriters {
  std::shared_ptr<FrameRun> run;
  int tolerance = 0;
  PixelChanges changes;  // of the frame that runs

  void PictureAfterDraw(size_t frame, const Draw& draw) {
    if (!run->context.chosen(frame)) return;
    if (draw.number == 1) changes.Clear();
    changes.Add(draw, run->Picture());
  }

  // After the frame's comparison with its picture: the three that wrote
  // most of them.
  void NameWriters(size_t frame, const RgbaImage& image) {
    if (!run->context.chosen(frame)) return;
    const FrameDebugContext& context = run->context;
    RgbaImage reference;
    std::string failure;
    if (!ReadPng(context.expectPath(frame), &reference, &failure) || reference.width != image.width ||
        reference.height != image.height) {
      return;
    }
    std::vector<bool> pixels;
    MarkDifferingPixels(image, reference, tolerance, &pixels);
    if (std::find(pixels.begin(), pixels.end(), true) == pixels.end()) return;
    const std::vector<std::pair<Draw, size_t>> writers = changes.Writers(pixels);
    std::printf("frame %zu: the differing pixels were written by ", frame + 1);
    if (writers.empty()) std::printf("no draw of the frame");
    for (size_t i = 0; i < std::min<size_t>(writers.size(), 3); ++i) {
      std::printf("%s%s: %zu", i ? "; " : "", run->DrawText(writers[i].first).c_str(), writers[i].second);
    }
    std::printf("%s\n", writers.size() > 3 ? Format("; and %zu draws more", writers.size() - 3).c_str() : "");
  }
};

// --pixel: the pixel's history, every write that passed the depth test.
struct PixelHistory {
  std::shared_ptr<FrameRun> run;
  std::array<uint32_t, 2> pixel;
  PixelQuestion history;

  void CommandRan(size_t frame, const Draw* made) {
    if (!run->context.chosen(frame) || !made || made->kind != DrawKind::TriangleBatch) return;
    history.x = pixel[0];
    history.y = pixel[1];
    history.BatchComes(*made, run->PlaceBatch(*made));
  }

  // After a draw: a line for each write that passed every test, the colour
  // it left when that is known, and whether it changed the pixel's colour.
  void PictureAfterDraw(size_t frame, const Draw& draw) {
    if (!run->context.chosen(frame)) return;
    const FrameRun& run = *this->run;
    const std::array<uint8_t, 4> before = history.before;
    run.Judge(&history, pixel, draw);
    const std::array<uint8_t, 4>& now = history.before;
    auto colour = [](const std::array<uint8_t, 4>& c) { return Format("%u %u %u", c[0], c[1], c[2]); };
    if (draw.number == 1) {
      std::printf("# pixel %u,%u of frame %zu: %s as the frame starts\n", history.x, history.y, frame + 1,
                  colour(now).c_str());
      return;
    }
    if (draw.kind != DrawKind::TriangleBatch) {
      // A fill rectangle writes every pixel it covers, with no depth test.
      if (now != before) {
        std::printf("%s: %s -> %s\n", run.DrawText(draw).c_str(), colour(before).c_str(), colour(now).c_str());
      } else if (draw.kind == DrawKind::FillRectangle &&
                 QuadCovers(LastQuadSent(), pixel[0] + 0.5, PictureHeight() - pixel[1] - 0.5)) {
        std::printf("%s: %s again, no change to the colour\n", run.DrawText(draw).c_str(), colour(now).c_str());
      }
      return;
    }
    for (size_t i = 0; i < history.writes.size(); ++i) {
      const PixelQuestion::Candidate& write = history.candidates[history.writes[i]];
      const BatchTriangle& triangle = write.triangle;
      std::string what;
      if (i + 1 < history.writes.size()) {
        what = "written, then overdrawn in the same batch";
      } else if (now != before) {
        what = colour(before) + " -> " + colour(now);
      } else {
        what = colour(now) + " again, no change to the colour";
      }
      std::printf("%s: %s, by the triangle of command %u, vertices %u %u %u, at", run.DrawText(draw).c_str(),
                  what.c_str(), triangle.command, triangle.vertices[0], triangle.vertices[1], triangle.vertices[2]);
      for (const std::optional<WindowPoint>& corner : triangle.corners) {
        if (corner) {
          std::printf(" (%.3f %.3f %.6f)", corner->window[0], corner->window[1], corner->window[2]);
        } else {
          std::printf(" (behind the eye)");
        }
      }
      std::printf("; depth there %.6f\n", *write.depth);
    }
    // A change no write of the batch accounts for.
    if (history.writes.empty() && now != before) {
      std::printf("%s: %s -> %s\n", run.DrawText(draw).c_str(), colour(before).c_str(), colour(now).c_str());
    }
  }
};

// --why: every triangle of the frame over the pixel, and what kept each
// from leaving its colour there; with --until, of the frame as it stands
// there, as its picture does.
struct WhyPixel {
  std::shared_ptr<FrameRun> run;
  std::array<uint32_t, 2> pixel;
  std::optional<CommandPoint> until;
  bool stopped = false;    // the frame stands where --until stops it
  uint32_t lastDraw = 0;   // the batch --until's command ends, whose picture stands a command later
  PixelQuestion question;

  void CommandRan(size_t frame, const Draw* made) {
    if (!stopped && run->context.chosen(frame) && made && made->kind == DrawKind::TriangleBatch) {
      question.BatchComes(*made, run->PlaceBatch(*made));
    }
  }

  void PictureAfterDraw(size_t frame, const Draw& draw) {
    if (stopped || !run->context.chosen(frame)) return;
    run->Judge(&question, pixel, draw);
    stopped = draw.number == lastDraw;
  }

  void StateAfterCommand(size_t frame, uint32_t command) {
    if (!until || until->frame != frame + 1 || until->command != command) return;
    const std::optional<Draw>& made = run->lastMade;
    if (made && made->kind == DrawKind::TriangleBatch) {
      lastDraw = made->number;
    } else {
      stopped = true;
    }
  }

  void FrameEnds(size_t frame) {
    if (!run->context.chosen(frame)) return;
    std::fputs(question.Report(frame, [&](const Draw& d) { return run->DrawText(d); }).c_str(), stdout);
  }
};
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

// Either may answer first, since CheckFrameDebugOptions has made sure that the two agree.
std::optional<size_t> FrameDebugged(const FrameDebugOptions& options) {
  if (options.until) return options.until->frame;
  if (options.state) return options.state->frame;
  return std::nullopt;
}

// Three digits are the least, not the limit: draw 1234 gives "-draw-1234".
std::string StepPath(const std::string& framePath, uint32_t draw) {
  return WithSuffix(framePath, Format("-draw-%03u", draw));
}

void AttachFrameDebugger(ReplayHooks* hooks, const FrameDebugOptions& options, const FrameDebugContext& context,
                         FrameDebugResult* result) {
  if (!options.steps && !options.until && !options.state && options.against.empty() && !context.expectPath &&
      !options.pixel && !options.why) {
    return;
  }
  auto run = std::make_shared<FrameRun>();
  run->context = context;
  run->result = result;
  run->keepCommands = !options.against.empty() || context.expectPath || options.pixel || options.why || options.until;
  for (const auto& pixel : {options.pixel, options.why}) {
    if (pixel) run->pixelsAsked.push_back(*pixel);
  }
  // Each option that is given, a part of its own.
  std::shared_ptr<BuildComparison> comparison;
  if (!options.against.empty()) {
    comparison = std::make_shared<BuildComparison>();
    comparison->run = run;
    comparison->against = options.against;
    comparison->tolerance = comparison->finder.tolerance = context.tolerance;
    if (!StartPeerReplay(options.against, context.replay, context.chosen, &comparison->peer, &result->pluginError)) {
      return;
    }
  }
  auto part = [&](auto* made, bool given) {
    using Part = std::remove_reference_t<decltype(**made)>;
    if (!given) return;
    *made = std::make_shared<Part>();
    (*made)->run = run;
  };
  std::shared_ptr<StepPictures> steps;
  std::shared_ptr<StopAtCommand> stop;
  std::shared_ptr<ReferenceWriters> writers;
  std::shared_ptr<PixelHistory> history;
  std::shared_ptr<WhyPixel> why;
  part(&steps, options.steps);
  part(&stop, options.until || options.state);
  part(&writers, static_cast<bool>(context.expectPath));
  part(&history, options.pixel.has_value());
  part(&why, options.why.has_value());
  if (stop) stop->options = options;
  if (writers) writers->tolerance = context.tolerance;
  if (history) history->pixel = *options.pixel;
  if (why) {
    why->pixel = *options.why;
    why->until = options.until;
  }

  run->state = WatchState(hooks, options.state || comparison || history || why);
  if (comparison) {
    ReplayHooks tasks;
    tasks.taskEnded = [run, context](size_t frame, const TaskReport& report) {
      if (context.chosen(frame)) run->tasks.push_back(report);
    };
    Subscribe(hooks, std::move(tasks));
  }
  DrawStepHooks follow;
  follow.commandRan = [=](size_t frame, const TracedCommand& command, const Draw* made) {
    run->CommandRan(frame, command, made);
    if (history) history->CommandRan(frame, made);
    if (why) why->CommandRan(frame, made);
  };
  follow.pictureAfterDraw = [=](size_t frame, const Draw& draw, bool sharesPictureWithDrawBefore) {
    run->PictureAfterDraw(draw, sharesPictureWithDrawBefore);
    if (run->refused) return;
    if (history) history->PictureAfterDraw(frame, draw);
    if (why) why->PictureAfterDraw(frame, draw);
    if (stop) stop->PictureAfterDraw(frame, draw);
    if (writers) writers->PictureAfterDraw(frame, draw);
    if (comparison) comparison->PictureAfterDraw(frame, draw);
    if (steps) steps->PictureAfterDraw(frame, draw);
  };
  follow.stateAfterCommand = [=](size_t frame, uint32_t command) {
    if (stop) stop->StateAfterCommand(frame, command);
    if (why) why->StateAfterCommand(frame, command);
  };
  FollowDraws(hooks, std::move(follow));
  // The frame's end is no subscriber's like the others: --until hands the
  // outputs its own picture in place of the frame's, and --expect names the
  // writers once the outputs have compared the frame.
  hooks->framePresented = [=, next = hooks->framePresented](size_t frame, const RgbaImage& image) {
    if (run->refused) return false;
    if (comparison) comparison->FrameEnds(frame, image);
    if (why) why->FrameEnds(frame);
    if (!stop || !stop->FrameEnds(frame)) {
      const bool goOn = next(frame, image);
      if (writers) writers->NameWriters(frame, image);
      return goOn;
    }
    if (stop->untilPicture) next(frame, *stop->untilPicture);
    return false;
  };
}
