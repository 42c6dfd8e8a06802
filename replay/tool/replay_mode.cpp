// The replay: each frame written as a PNG, listed, compared with a picture
// or with another build, inspected, or gathered into a report.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "files/output_file.h"
#include "replay/analysis/frame_compare.h"
#include "replay/inputs/printable_text.h"
#include "replay/outputs/contact_sheet.h"
#include "replay/outputs/frame_hash.h"
#include "replay/outputs/picture_writer.h"
#include "replay/outputs/plugin_messages.h"
#include "replay/outputs/task_warnings.h"
#include "replay/playback/capture_replay.h"
#include "replay/playback/replay.h"
#include "replay/report/report.h"
#include "replay/report/report_folder.h"
#include "replay/tool/command_listing.h"
#include "replay/tool/frame_pattern.h"
#include "replay/tool/modes.h"
#include "replay/tool/output_plan.h"
#include "replay/tool/program_files.h"
#include "replay/tool/read_files.h"
#include "replay/tool/tool_input.h"

const ModeUsage ReplayUsage = {
    R"(vexto-replay [OPTIONS] SCENE
       vexto-replay [OPTIONS] CAPTURE
       vexto-replay [OPTIONS] --raw IMAGE --start ADDRESS --vi-width WIDTH
)",
    R"(Renders display lists with the Vexto's OpenGL plugin, which it loads and drives
through its exports exactly as an emulator does, and writes each frame as a PNG.
SCENE is a scene file (SCENE_FORMAT.md); CAPTURE is a capture of a live run
(CAPTURE_FORMAT.md, written where VEXTO_CAPTURE says), known by its magic,
whose frames are those the host showed with UpdateScreen; IMAGE is an RDRAM
image as the console holds it (big-endian, up to 8 MiB), replayed as one task.
A file, a pipe, or - for standard input.

Options:
  -o, --output PATH         PNG file of each frame; %d, or %03d and the like,
                            stands for the frame number (default: NAME-%03d.png,
                            NAME being the input's file name without extension);
                            missing folders are made, and a picture replaces
                            what is at its path only once it is whole
  -f, --frames LIST         the frames to write and list, numbered from 1, such
                            as 1,3-5 (default: all); every frame still runs
  -l, --list                print the commands each task executes, in order, one
                            a line: nesting level, address, w0, w1, the command;
                            writes pictures only when --output is given too
  -s, --contact-sheet PATH  also write one picture of all the frames written
  -p, --plugin PATH         the plugin to load, a path (plugin.so is the one in
                            the current folder; default: vexto-opengl.so beside
                            this program, else, as installed, in its folder's
                            )" VEXTO_INSTALLED_PLUGIN_DIR R"()
      --raw IMAGE           replay an RDRAM image instead of a scene
      --start ADDRESS       the image's task start (a display-list address)
      --vi-width WIDTH      the VI width reported for the image
  -e, --expect PATTERN      compare each frame written or listed with the
                            picture PATTERN names, numbered as --output numbers
                            frames; print how many pixels differ and, where any
                            do, write a difference picture beside the frame's
                            output path (NAME-001-diff.png) and name the draws
                            that wrote the differing pixels, the three that
                            wrote most; last, how many frames differ out of
                            how many, and which the most
  -t, --tolerance N         how far a colour channel may differ (default 0)
      --size WxH            draw a capture in a window of this size, such as
                            1920x1080, the picture stretched over it if it
                            filled its window, else fitted 4:3 (default: the
                            window each game was captured in, the picture where
                            it was); up to 8192 a side and 3840 x 2160 pixels
      --records             with --list, print under each command the records it
                            read: each vertex, a matrix as 4 x 4 decimals (row i
                            holds elements 4i to 4i + 3), a light's colour and
                            direction, the viewport's scale and translation
      --hash                print one hash of each frame chosen, a line each
                            ("frame 3: 1f0c..."), and write pictures only when
                            --output is given too
      --steps               also write the picture after each draw of each
                            frame written (the depth clear, each fill rectangle,
                            each triangle batch), numbered by draw as --list
                            numbers them: NAME-001-draw-004.png
      --until F:N           stop frame F after its N-th command (counted from 1
                            across its tasks, as --list lists them) and write
                            the picture as it then stands, with a name of its
                            own: NAME-003-until-030.png
      --state F:N           print the state after command N of frame F: the
                            matrix stacks, lights, geometry mode, viewport,
                            scissor, segments and every vertex of the buffer
                            with where it lands in the window
      --json                print --state as JSON
      --pixel X,Y           list, for each frame chosen, every draw that changed
                            the pixel at X,Y (from the picture's top left), with
                            its colour before and after, and for a triangle
                            batch the triangle that drew it: its command,
                            vertices, window corners (y up, as GL counts) and
                            the depth there; writes pictures only when --output
                            is given too
      --why X,Y             for each frame chosen, every triangle whose window
                            area covers the pixel at X,Y and, for each that did
                            not leave its colour there, why: outside the scissor
                            box or the viewport, clipped by the near or far
                            plane, failed the depth test (both depths), or drawn
                            and then overdrawn (by which draw); writes pictures
                            only when --output is given too
      --against PLUGIN      replay with PLUGIN too, in step; for the first frame
                            that differs beyond --tolerance, name the first draw
                            after which the two builds' pictures differ, write
                            both pictures and their difference there
                            (NAME-001-draw-004.png, ...-against.png,
                            ...-diff.png) and print the state of both; each
                            other frame that differs gets a line naming its
                            draw (--frames N tells frame N's in full)
      --report DIR          write DIR/index.html, a page of the frames written:
                            each with its picture, its listing with the picture
                            after each draw, and the state after each command
                            on a click; with --expect, the reference and where
                            the frame differs; pictures go to DIR/frames, and
                            frames are written elsewhere only with --output
)",
    ""};

namespace {
// What --expect found over the frames compared, for its last line.
struct ExpectTally {
  size_t compared = 0, differing = 0, unreadable = 0;
  size_t worstFrame = 0, worstPixels = 0;  // the frame with most pixels differing, from 1

  // "2 of 6 frames differ from ref/f-%03d.png, the most frame 4 (1,234 pixels)"
  std::string Summary(const std::string& pattern) const {
    std::string text = Grouped(differing) + " of " + Grouped(compared) + (compared == 1 ? " frame" : " frames") +
                       (differing == 1 ? " differs" : " differ") + " from " + pattern;
    if (worstFrame) {
      text += ", the most frame " + std::to_string(worstFrame) + " (" + Grouped(worstPixels) +
              (worstPixels == 1 ? " pixel)" : " pixels)");
    }
    if (unreadable) text += "; " + Grouped(unreadable) + " of them with no picture that could be read";
    return text;
  }
};

// Prints how many pixels differ and writes the difference picture where any
// do; false, with error set, when that picture cannot be written.
bool CompareWithPicture(size_t number, const RgbaImage& frame, const std::string& reference,
                        const std::string& framePath, int tolerance, ExpectTally* tally, std::string* error) {
  RgbaImage picture;
  std::string failure;
  ++tally->compared;
  if (!ReadPng(reference, &picture, &failure)) {
    std::printf("frame %zu: cannot read the picture %s: %s\n", number, reference.c_str(), failure.c_str());
    ++tally->differing;
    ++tally->unreadable;
    return true;
  }
  const FrameComparison comparison = CompareFrames(frame, picture, tolerance);
  if (comparison.sizesDiffer) {
    std::printf("frame %zu: %s is %u x %u, the frame %u x %u\n", number, reference.c_str(), picture.width,
                picture.height, frame.width, frame.height);
  } else {
    std::printf("frame %zu: %zu pixels differ from %s", number, comparison.differing, reference.c_str());
  }
  if (comparison.differing) {
    ++tally->differing;
    if (comparison.differing > tally->worstPixels) {
      tally->worstPixels = comparison.differing;
      tally->worstFrame = number;
    }
  }
  if (!comparison.difference.pixels.empty()) {
    const std::string path = DifferencePath(framePath);
    if (!WritePng(path, comparison.difference, &failure)) {
      std::puts("");
      *error = "cannot write " + path + ": " + failure;
      return false;
    }
    std::printf(", shown in %s", path.c_str());
  }
  if (!comparison.sizesDiffer) std::puts("");
  return true;
}

// Every output of the run, planned before any is written.
struct ReplayPlan {
  Pattern pattern, expected;
  bool writeFrames = false;  // options that answer on the terminal write pictures only when asked to
  std::optional<CommandPoint> until;  // its picture is a partial one, with a name of its own

  // The picture of a frame (from 0), as written: a frame stopped partway
  // is named by the command it stopped after when the name is numbered.
  std::string FrameOutput(size_t frame) const {
    const std::string path = FramePath(pattern, frame + 1);
    if (!until || until->frame != frame + 1 || !pattern.numbered) return path;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "-until-%03u", until->command);
    const std::filesystem::path file(path);
    return (file.parent_path() / (file.stem().string() + suffix + file.extension().string())).string();
  }
};

// The first output of the replay that would write over a file it reads.
std::string Overwrite(const Options& options, const ReadFiles& reads, const std::vector<bool>& selected,
                      const ReplayPlan& plan) {
  const bool writeFrames = plan.writeFrames;
  if (!options.report.empty()) {
    if (std::string clash = OverwriteAmong(reads, "the report's file", options.report, nullptr); !clash.empty()) {
      return clash;
    }
  }
  if (!options.contactSheet.empty()) {
    if (std::string clash = OverwriteOf(reads, "the contact sheet", options.contactSheet); !clash.empty()) return clash;
  }
  const bool drawPictures = options.debug.steps || (!options.debug.against.empty() && writeFrames);
  for (size_t frame = 0; frame < selected.size(); ++frame) {
    if (!selected[frame]) continue;
    const std::string path = plan.FrameOutput(frame);
    std::string clash;
    if (writeFrames) clash = OverwriteOf(reads, "the picture", path);
    if (clash.empty() && !options.expect.empty()) clash = OverwriteOf(reads, "the difference picture", DifferencePath(path));
    if (clash.empty() && drawPictures) {
      clash = OverwriteAmong(reads, "the picture", std::filesystem::path(path).parent_path().string(),
                             [&](const std::string& name) { return IsDrawPicture(name, path); });
    }
    if (!clash.empty()) return clash;
  }
  return {};
}

// Plans the outputs: their names, the files they must not be (what the run
// reads, the running program, each other), their folders made; Success,
// or the exit code of a refusal, already told.
int PlanReplay(const Options& options, const ToolInput& input, const std::vector<bool>& selected, ReplayPlan* plan) {
  const size_t selectedCount = static_cast<size_t>(std::count(selected.begin(), selected.end(), true));
  const bool reporting = !options.report.empty();
  plan->writeFrames = !(options.list || options.debug.state || options.debug.hash || options.debug.pixel ||
                        options.debug.why || reporting) ||
                      !options.output.empty();
  plan->until = options.debug.until;
  // With --report, what other options write beside the frames goes into its folder.
  const std::string output = !options.output.empty() ? options.output
                             : options.report.empty()
                                 ? EscapePercent(input.name) + "-%03d.png"
                                 : EscapePercent(options.report) + "/frames/" + EscapePercent(input.name) + "-%03d.png";
  if (std::string failure = ParsePattern(output, &plan->pattern); !failure.empty()) return Fail(BadInput, failure);
  // A pattern without a number names one file, which serves one frame only.
  auto oneFileForFrames = [&](const std::string& what, const Pattern& named) {
    return !named.numbered && selectedCount > 1
               ? what + " names one file for " + std::to_string(selectedCount) +
                     " frames: put %d in it for the frame number"
               : std::string();
  };
  if (std::string failure = oneFileForFrames("the output path " + output, plan->pattern);
      plan->writeFrames && !failure.empty()) {
    return Fail(BadInput, failure);
  }
  if (!options.expect.empty()) {
    if (std::string failure = ParsePattern(options.expect, &plan->expected); !failure.empty()) {
      return Fail(BadInput, failure);
    }
    if (std::string failure = oneFileForFrames("the pictures " + options.expect, plan->expected); !failure.empty()) {
      return Fail(BadInput, failure);
    }
  }

  // A plugin that cannot be loaded fails the run before any work.
  for (const std::string& plugin : {options.plugin.empty() ? DefaultPlugin() : options.plugin, options.debug.against}) {
    if (plugin.empty()) continue;
    if (std::string failure = PluginLoadFailure(plugin); !failure.empty()) return Fail(PluginFailure, failure);
  }

  // Nothing is written, not even a folder, where an output would be a file
  // this replay reads, or another of its outputs.
  ReadFiles reads = FilesRead(options);
  for (size_t frame = 0; !options.expect.empty() && frame < selected.size(); ++frame) {
    if (selected[frame]) AddReadFile(&reads, "the reference", FramePath(plan->expected, frame + 1));
  }
  if (std::string clash = Overwrite(options, reads, selected, *plan); !clash.empty()) return Fail(BadInput, clash);
  OutputPlan outputs;
  outputs.reportFolder = options.report;
  // The parting pictures of --against are written where frames are.
  const bool drawPictures = options.debug.steps || (!options.debug.against.empty() && plan->writeFrames);
  const bool reportsOwn = reporting && options.output.empty();
  for (size_t frame = 0; frame < selected.size(); ++frame) {
    if (!selected[frame]) continue;
    const std::string path = plan->FrameOutput(frame);
    if (plan->writeFrames || drawPictures) {
      outputs.outputs.push_back({"the picture", path, drawPictures, reportsOwn, plan->writeFrames});
    }
    if (!options.expect.empty() && !reporting) {
      outputs.outputs.push_back({"the difference picture", DifferencePath(path), false, reportsOwn});
    }
  }
  if (!options.contactSheet.empty()) outputs.outputs.push_back({"the contact sheet", options.contactSheet});
  if (std::string clash = OutputClash(outputs); !clash.empty()) return Fail(BadInput, clash);
  if (std::string refusal = reporting ? ReportFolderRefusal(options.report) : ""; !refusal.empty()) {
    return Fail(BadInput, refusal);
  }

  // Every folder a picture goes to is made, and found writable, before the
  // first frame is rendered.
  for (const PlannedOutput& planned : outputs.outputs) {
    if (planned.what == "the difference picture" || !planned.written) continue;
    std::string failure;
    if (!PrepareFolderOf(planned.path, &failure)) return Fail(OutputFailure, "cannot write " + planned.path + ": " + failure);
  }
  return Success;
}
// The one exit code of a replay that went wrong, in the order of what
// matters most, told; Success when nothing did. A stopped replay with no
// error had what the frame debugger asked for; with one, the capture
// changed while it was replayed.
int FailureCode(const std::string& writerFailure, ReplayResult result, const std::string& error,
                const FrameDebugResult& debug, const std::string& reportPluginError, const std::string& sheetError,
                const std::string& outputError) {
  const bool stopped = result == ReplayResult::Stopped;
  const std::pair<int, const std::string*> failures[] = {
      {OutputFailure, &writerFailure},
      {PluginFailure, result == ReplayResult::PluginFailed ? &error : nullptr},
      {PluginFailure, &debug.pluginError},
      {PluginFailure, &reportPluginError},
      {OutputFailure, &debug.outputError},
      {BadInput, &debug.inputError},
      {BadInput, &sheetError},
      {OutputFailure, stopped ? &outputError : nullptr},
      {BadInput, stopped ? &error : nullptr},
  };
  for (const auto& [code, message] : failures) {
    if (message && !message->empty()) return Fail(code, *message);
  }
  return Success;
}

// A replay under way: what its hooks gather, and the outputs they write.
struct ReplayRun {
  const Options& options;
  const ToolInput& input;
  const std::vector<bool>& selected;
  const ReplayPlan& plan;
  const bool progress = isatty(STDERR_FILENO);
  bool anyDiffers = false;
  ContactSheet sheet;
  std::string error, outputError, sheetError;
  ExpectTally expectTally;
  // The plugin's messages and its tasks' warnings, which may come every
  // frame, are told on the terminal once each at the end, with their counts,
  // and under each task in the listing.
  MessageCounts replayMessages, taskMessages, replayWarnings;
  PictureWriter pictures;  // on every core; a failure stops the replay at the next frame
  FrameDebugResult debugResult;
  std::shared_ptr<ReportBuilder> report;
  std::string reportPluginError;

  ReplayRun(const Options& options, const ToolInput& input, const std::vector<bool>& selected, const ReplayPlan& plan)
      : options(options), input(input), selected(selected), plan(plan) {
    const size_t chosen = static_cast<size_t>(std::count(selected.begin(), selected.end(), true));
    sheet = StartContactSheet(options.contactSheet.empty() ? 0 : chosen);
  }

  // A capture may run tasks after its last whole frame: they are listed
  // with no frame of their own.
  bool Listed(size_t frame) const { return frame < input.frameCount && selected[frame]; }
  ReplayResult Replay(const std::string& plugin, const ReplayHooks& with, std::string* failure) const {
    return input.isCapture ? ReplayCaptureFile(input.capture, plugin, with, failure, options.window)
                           : ReplayScene(input.scene, plugin, with, failure);
  }
  std::string Expected(size_t frame) const { return FramePath(plan.expected, frame + 1); }

  // Sets the hooks of every output the plan holds; Success, or the exit
  // code of an output that cannot start, told.
  int Attach(ReplayHooks* hooks);
  // The replay has run: the exit code of the whole run, told.
  int Finish(ReplayResult result);
};

int ReplayRun::Attach(ReplayHooks* hooks) {
  const bool reporting = !options.report.empty();
  const size_t frameCount = input.frameCount;
  auto listed = [this](size_t frame) { return Listed(frame); };
  hooks->taskStarts = [this, frameCount](size_t frame, uint32_t start, uint32_t viWidth) {
    // A capture's tasks after its last whole frame belong to no frame.
    if (progress && frame < frameCount) std::fprintf(stderr, "\rframe %zu of %zu", frame + 1, frameCount);
    if (options.list && Listed(frame)) std::printf("# frame %zu: task at 0x%08X, VI width %u\n", frame + 1, start, viWidth);
  };
  hooks->message = [this](size_t frame, const char* caption, const char* text) {
    CountMessage(&replayMessages, frame + 1, caption, text);
    CountMessage(&taskMessages, frame + 1, caption, text);
  };
  hooks->taskEnded = [this](size_t frame, const TaskReport& report) {
    for (const std::string& warning : TaskWarningTexts(report)) {
      CountLine(&replayWarnings, frame + 1, warning);
      if (options.list && Listed(frame)) std::printf("# frame %zu: %s\n", frame + 1, warning.c_str());
    }
    if (options.list && Listed(frame)) {
      for (const std::string& line : TaskMessageLines(frame + 1, taskMessages)) std::printf("# %s\n", line.c_str());
    }
    taskMessages.clear();
  };
  // Frames not chosen are not read back.
  hooks->frameWanted = [this](size_t frame) { return frame < selected.size() && selected[frame]; };
  // The report compares with the references and the other build itself, and
  // shows it: the terminal gets its summary.
  const bool comparedHere = !options.expect.empty() && !reporting;
  hooks->framePresented = [this, comparedHere](size_t frame, const RgbaImage& image) {
    if (!selected[frame]) return true;
    if (plan.writeFrames && !pictures.Write(plan.FrameOutput(frame), image)) return false;
    if (!AddToContactSheet(&sheet, image, &sheetError)) return false;
    return !comparedHere || CompareWithPicture(frame + 1, image, Expected(frame), plan.FrameOutput(frame),
                                               options.tolerance.value_or(0), &expectTally, &outputError);
  };

  auto replay = [this](const std::string& plugin, const ReplayHooks& with, std::string* failure) {
    return Replay(plugin, with, failure);
  };
  FrameDebugOptions debugOptions = options.debug;
  if (reporting) debugOptions.against.clear();
  AttachFrameDebugger(hooks, debugOptions,
                      {listed, [this](size_t frame) { return FramePath(plan.pattern, frame + 1); }, replay,
                       static_cast<int>(options.tolerance.value_or(0)),
                       !comparedHere ? std::function<std::string(size_t)>()
                                     : [this](size_t frame) { return Expected(frame); },
                       &pictures, plan.writeFrames},
                      &debugResult);
  if (options.list) ListCommands(hooks, listed, options.debug.records);
  if (options.debug.hash) PrintFrameHashes(hooks, listed);

  if (reporting && debugResult.pluginError.empty()) {
    const std::string& named = options.raw.empty() ? options.input : options.raw;
    ReportOptions reportOptions{options.report, input.name, named == "-" ? "standard input" : named,
                                listed, nullptr, static_cast<int>(options.tolerance.value_or(0)),
                                options.debug.against, replay, &pictures};
    if (!options.expect.empty()) reportOptions.reference = [this](size_t frame) { return Expected(frame); };
    report = AttachReport(hooks, reportOptions, &outputError, &reportPluginError);
    if (!reportPluginError.empty()) return Fail(PluginFailure, reportPluginError);
    if (!outputError.empty()) return Fail(OutputFailure, outputError);
  }
  return Success;
}

int ReplayRun::Finish(ReplayResult result) {
  if (progress) std::fputs("\r\033[K", stderr);
  TellMessages(replayWarnings);
  TellMessages(replayMessages);
  std::fflush(stdout);
  if (const int code = FailureCode(pictures.Finish(), result, error, debugResult, reportPluginError, sheetError, outputError);
      code != Success) {
    return code;
  }
  if (!options.contactSheet.empty()) {
    std::string failure;
    if (!WritePng(options.contactSheet, sheet.picture, &failure)) {
      return Fail(OutputFailure, "cannot write " + options.contactSheet + ": " + failure);
    }
  }
  if (report) {
    if (!FinishReport(*report, &error)) return Fail(OutputFailure, error);
    std::printf("%s\n", ReportSummary(*report).c_str());
    anyDiffers = ReportFramesDiffer(*report);
  }
  if (!options.expect.empty() && options.report.empty()) {
    std::printf("%s\n", expectTally.Summary(options.expect).c_str());
    anyDiffers = expectTally.differing != 0;
  }
  if (!input.capture.damage.empty()) return Fail(BadInput, input.capture.damage);
  return anyDiffers || debugResult.framesDiffer ? int{FramesDiffer} : int{Success};
}
}  // namespace

int RunReplay(const Options& options) {
  ToolInput input;
  if (int code; !LoadToolInput(options, &input, &code)) return code;
  std::vector<bool> selected;
  if (int code; !ChooseFrames(options, input, &selected, &code)) return code;
  ReplayPlan plan;
  if (const int code = PlanReplay(options, input, selected, &plan); code != Success) return code;
  ReplayRun run(options, input, selected, plan);
  ReplayHooks hooks;
  if (const int code = run.Attach(&hooks); code != Success) return code;
  const std::string plugin = options.plugin.empty() ? DefaultPlugin() : options.plugin;
  return run.Finish(run.debugResult.pluginError.empty() ? run.Replay(plugin, hooks, &run.error) : ReplayResult::Done);
}
