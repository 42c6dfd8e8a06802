// vexto-replay: renders scenes, captures and RDRAM images with the plugin,
// driven through its exports as an emulator drives it; writes each frame as a
// PNG, lists the commands each task executes, compares frames with pictures.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/output_file.h"
#include "plugin/version.h"
#include "replay/playback/capture_replay.h"
#include "replay/outputs/contact_sheet.h"
#include "replay/outputs/picture_writer.h"
#include "replay/analysis/frame_compare.h"
#include "replay/inputs/raw_image.h"
#include "replay/playback/replay.h"
#include "replay/inputs/scene_text.h"
#include "replay/outputs/task_warnings.h"
#include "replay/tool/frame_debugger.h"
#include "replay/inputs/input.h"
#include "replay/inputs/capture_info.h"
#include "replay/outputs/capture_trim.h"
#include "replay/outputs/command_text.h"
#include "replay/report/report.h"

namespace {
// As comparison tools give them: 1 for a difference, 2 for input that cannot
// be used; so a script that compares frames tells the two apart.
enum ExitCode { Success = 0, FramesDiffer = 1, BadInput = 2, OutputFailure = 3, PluginFailure = 4 };

constexpr char Usage[] = R"(Usage: vexto-replay [OPTIONS] SCENE
       vexto-replay [OPTIONS] CAPTURE
       vexto-replay [OPTIONS] --raw IMAGE --start ADDRESS --vi-width WIDTH

Renders display lists with the Vexto's OpenGL plugin, which it loads and drives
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
  -p, --plugin PATH         the plugin to load (default: vexto-opengl.so beside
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
                            wrote most
  -t, --tolerance N         how far a colour channel may differ (default 0)
      --size WxH            draw a capture in a window of this size, such as
                            1920x1080, the picture stretched over it if it
                            filled its window, else fitted 4:3 (default: the
                            window each game was captured in, the picture where
                            it was); up to 8192 a side and 3840 x 2160 pixels
      --write-capture OUT   write the frames --frames names, one range such as
                            100-200, as a capture of their own, whose frame 1
                            draws what the first of them drew; runs no frame
      --info                print what a capture holds: its games, where they
                            ran and what wrote it, its frames, tasks and
                            commands, and its bytes per frame; writes nothing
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
                            the picture as it then stands, as frame F's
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
                            the depth there
      --why X,Y             for each frame chosen, every triangle whose window
                            area covers the pixel at X,Y and, for each that did
                            not leave its colour there, why: outside the scissor
                            box or the viewport, clipped by the near or far
                            plane, failed the depth test (both depths), or drawn
                            and then overdrawn (by which draw)
      --against PLUGIN      replay with PLUGIN too, in step; for each frame
                            that differs beyond --tolerance, name the first draw
                            after which the two builds' pictures differ, write
                            both pictures and their difference there
                            (NAME-001-draw-004.png, ...-against.png,
                            ...-diff.png) and print the state of both
      --report DIR          write DIR/index.html, a page of the frames written:
                            each with its picture, its listing with the picture
                            after each draw, and the state after each command
                            on a click; with --expect, the reference and where
                            the frame differs; pictures go to DIR/frames, and
                            frames are written elsewhere only with --output
  -h, --help                show this text
      --version             show the version

Exit status: 0 done; 1 a frame differs from its --expect picture (or the
picture cannot be read) or from the --against build's; 2 bad input
(options, scene file, image, capture; a capture that is cut short or damaged
gives 2 after the whole frames before the damage); 3 an output file could not
be written; 4 a plugin failed (it cannot be loaded, made no GL context or did
not finish a task).
The formats are described in SCENE_FORMAT.md and CAPTURE_FORMAT.md, in
)";

struct Options {
  std::string input;
  std::string raw;
  std::optional<uint32_t> start;
  std::optional<uint32_t> viWidth;
  std::string output;
  std::string frames;
  std::string contactSheet;
  std::string plugin;
  std::string expect;
  std::string report;
  std::optional<uint32_t> tolerance;
  std::string size;
  std::string writeCapture;
  WindowSize window;
  bool list = false;
  FrameDebugOptions debug;
  bool info = false;
};

int Fail(int code, const std::string& message) {
  std::fprintf(stderr, "vexto-replay: %s\n", message.c_str());
  return code;
}

// Decimal, or hexadecimal after 0x.
std::optional<uint32_t> ParseNumber(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* begin = text.data() + (hex ? 2 : 0);
  const char* end = text.data() + text.size();
  uint32_t value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value, hex ? 16 : 10);
  if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Returns an error message, empty when the options are sound.
std::string ParseOptions(int argc, char** argv, Options* options, bool* help, bool* version) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    const size_t equals = arg.find('=');
    const bool inlineValue = arg.rfind("--", 0) == 0 && equals != std::string::npos;
    if (inlineValue) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
    }
    auto take = [&](std::string* into) -> std::string {
      if (!inlineValue) {
        if (i + 1 >= argc) return "option " + arg + " expects a value";
        value = argv[++i];
      }
      *into = value;
      return {};
    };
    auto takeNumber = [&](std::optional<uint32_t>* into) -> std::string {
      std::string text;
      if (std::string failure = take(&text); !failure.empty()) return failure;
      *into = ParseNumber(text);
      return *into ? std::string() : "option " + arg + " expects a number, found '" + text + "'";
    };
    std::string failure;
    if (arg == "-h" || arg == "--help") {
      *help = true;
    } else if (arg == "--version") {
      *version = true;
    } else if (arg == "--write-capture") {
      failure = take(&options->writeCapture);
    } else if (arg == "--info") {
      options->info = true;
    } else if (arg == "--size") {
      failure = take(&options->size);
      const size_t x = options->size.find('x');
      const uint32_t width = ParseNumber(options->size.substr(0, x)).value_or(0);
      const uint32_t height = x == std::string::npos ? 0 : ParseNumber(options->size.substr(x + 1)).value_or(0);
      if (failure.empty() && !FitsAReplayWindow(width, height)) {
        failure = "expected --size as WIDTHxHEIGHT, each from 1 to 8192 and at most 8,294,400 pixels (3840 x 2160), "
                  "such as 1920x1080, found '" + options->size + "'";
      }
      options->window = {width, height};
    } else if (arg == "-l" || arg == "--list") {
      options->list = true;
    } else if (arg == "-o" || arg == "--output") {
      failure = take(&options->output);
    } else if (arg == "-f" || arg == "--frames") {
      failure = take(&options->frames);
    } else if (arg == "-s" || arg == "--contact-sheet") {
      failure = take(&options->contactSheet);
    } else if (arg == "-p" || arg == "--plugin") {
      failure = take(&options->plugin);
    } else if (arg == "-e" || arg == "--expect") {
      failure = take(&options->expect);
    } else if (arg == "-t" || arg == "--tolerance") {
      failure = takeNumber(&options->tolerance);
    } else if (arg == "--report") {
      failure = take(&options->report);
    } else if (arg == "--raw") {
      failure = take(&options->raw);
    } else if (arg == "--start") {
      failure = takeNumber(&options->start);
    } else if (arg == "--vi-width") {
      failure = takeNumber(&options->viWidth);
    } else if (ParseFrameDebugOption(arg, take, &options->debug, &failure)) {
    } else if (arg.size() > 1 && arg[0] == '-') {
      failure = "unknown option " + arg;
    } else if (!options->input.empty()) {
      failure = "expected one scene file or capture, found '" + options->input + "' and '" + arg + "'";
    } else {
      options->input = arg;
    }
    if (!failure.empty()) return failure;
  }
  if (*help || *version) return {};
  if (!options->raw.empty() && !options->input.empty()) {
    return "expected a scene file or --raw IMAGE, not both: found '" + options->input + "' and --raw " + options->raw;
  }
  if (options->raw.empty() && options->input.empty()) {
    return "expected a scene file, a capture or --raw IMAGE (see --help)";
  }
  if (options->tolerance && options->expect.empty() && options->debug.against.empty()) {
    return "--tolerance belongs to --expect and --against";
  }
  if (!options->report.empty() && (options->debug.until || options->debug.state || options->debug.steps)) {
    return "--report shows every draw and the state after every command itself: leave out --steps, --until and --state";
  }
  if (!options->raw.empty() && (!options->start || !options->viWidth)) {
    return "--raw needs --start ADDRESS and --vi-width WIDTH";
  }
  if (options->raw.empty() && (options->start || options->viWidth)) {
    return "--start and --vi-width belong to --raw; a scene sets them itself";
  }
  return {};
}

// "1,3-5" as a flag per frame; an error message, empty when it is sound.
std::string SelectFrames(const std::string& list, size_t count, std::vector<bool>* selected) {
  selected->assign(count, list.empty());
  size_t begin = 0;
  while (!list.empty() && begin <= list.size()) {
    const size_t end = std::min(list.find(',', begin), list.size());
    const std::string item = list.substr(begin, end - begin);
    const size_t dash = item.find('-');
    const std::optional<uint32_t> first = ParseNumber(item.substr(0, dash));
    const std::optional<uint32_t> last = dash == std::string::npos ? first : ParseNumber(item.substr(dash + 1));
    if (!first || !last) return "expected frames as N or N-M separated by commas, found '" + item + "'";
    if (*first < 1) return "frames count from 1, found '" + item + "'";
    if (*last < *first) {
      return "a range of frames runs upward, found '" + item + "' (for those frames: " + std::to_string(*last) + "-" +
             std::to_string(*first) + ")";
    }
    if (*last > count) {
      return "frame " + std::to_string(*last) + " is asked for, but the input has " + std::to_string(count) +
             (count == 1 ? " frame" : " frames");
    }
    for (uint32_t n = *first; n <= *last; ++n) (*selected)[n - 1] = true;
    begin = end + 1;
  }
  return {};
}

// The output pattern's one number field: %d or %0Nd; %% is a percent sign.
struct Pattern {
  std::string before, after;
  int width = 0;
  bool numbered = false;
};

std::string ParsePattern(const std::string& text, Pattern* pattern) {
  std::string* part = &pattern->before;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *part += text[i];
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '%') {
      *part += '%';
      ++i;
      continue;
    }
    size_t j = i + 1;
    int width = 0;
    if (j < text.size() && text[j] == '0') {
      ++j;
      if (j < text.size() && text[j] >= '1' && text[j] <= '9') width = text[j++] - '0';
    }
    if (j >= text.size() || text[j] != 'd' || pattern->numbered) {
      return "expected the output path to hold at most one %d or %0Nd (and %% for a percent sign), found '" + text + "'";
    }
    pattern->numbered = true;
    pattern->width = width;
    part = &pattern->after;
    i = j;
  }
  return {};
}

// A name put into a pattern as it stands: each % doubled.
std::string EscapePercent(const std::string& name) {
  std::string escaped;
  for (char c : name) escaped += c == '%' ? "%%" : std::string(1, c);
  return escaped;
}

std::string FramePath(const Pattern& pattern, size_t number) {
  if (!pattern.numbered) return pattern.before;
  std::string digits = std::to_string(number);
  if (digits.size() < static_cast<size_t>(pattern.width)) digits.insert(0, pattern.width - digits.size(), '0');
  return pattern.before + digits + pattern.after;
}

// Prints how many pixels differ and writes the difference picture where any
// do; false, with error set, when that picture cannot be written.
bool CompareWithPicture(size_t number, const RgbaImage& frame, const std::string& reference,
                        const std::string& framePath, int tolerance, bool* anyDiffers, std::string* error) {
  RgbaImage picture;
  std::string failure;
  if (!ReadPng(reference, &picture, &failure)) {
    std::printf("frame %zu: cannot read the picture %s: %s\n", number, reference.c_str(), failure.c_str());
    *anyDiffers = true;
    return true;
  }
  const FrameComparison comparison = CompareFrames(frame, picture, tolerance);
  if (comparison.sizesDiffer) {
    std::printf("frame %zu: %s is %u x %u, the frame %u x %u\n", number, reference.c_str(), picture.width,
                picture.height, frame.width, frame.height);
  } else {
    std::printf("frame %zu: %zu pixels differ from %s", number, comparison.differing, reference.c_str());
  }
  if (comparison.differing) *anyDiffers = true;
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

// This program's folder, with its slash; empty if unknown.
std::string ProgramFolder() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string self(path, static_cast<size_t>(length));
  return self.substr(0, self.find_last_of('/') + 1);
}

// Beside this program in the build tree; in the library folder, relative to
// this program's, where it is installed.
std::string DefaultPlugin() {
  constexpr char file[] = "vexto-opengl.so";
  const std::string folder = ProgramFolder();
  if (folder.empty()) return file;
  if (access((folder + file).c_str(), F_OK) == 0) return folder + file;
  return folder + VEXTO_INSTALLED_PLUGIN_DIR "/" + file;
}

// Where the formats' documents are: the package's documents folder when
// installed, else the source's replay folder.
std::string DocumentsFolder() {
  const std::filesystem::path installed = ProgramFolder() + VEXTO_INSTALLED_DOC_DIR;
  if (std::filesystem::exists(installed / "SCENE_FORMAT.md")) return installed.lexically_normal().string();
  return VEXTO_SOURCE_REPLAY_DIR;
}
}  // namespace

int main(int argc, char** argv) {
  Options options;
  bool help = false, version = false;
  if (std::string failure = ParseOptions(argc, argv, &options, &help, &version); !failure.empty()) {
    return Fail(BadInput, failure);
  }
  if (help || version) {
    if (help) std::printf("%s%s.\n", Usage, DocumentsFolder().c_str());
    else std::puts("vexto-replay (Vexto's OpenGL) " VEXTO_VERSION);
    return Success;
  }

  const char* captureOption = options.info                   ? "--info"
                              : !options.size.empty()         ? "--size"
                              : !options.writeCapture.empty() ? "--write-capture"
                                                              : nullptr;
  Scene scene;
  Capture capture;
  capture.windowGiven = options.window.width != 0;
  std::string error, warning;
  std::vector<std::string> sceneWarnings;
  bool isCapture = false;
  const bool loaded = options.raw.empty()
                          ? LoadInput(options.input, &scene, &capture, &isCapture, &sceneWarnings, &error)
                          : LoadRawImage(options.raw, *options.start, *options.viWidth, &scene, &error, &warning);
  if (!loaded) return Fail(BadInput, error);
  if (captureOption && !isCapture) {
    return Fail(BadInput, std::string(captureOption) + " belongs to a capture, and " +
                              (options.raw.empty() ? options.input : options.raw) + " is none");
  }
  if (!warning.empty()) std::fprintf(stderr, "vexto-replay: warning: %s\n", warning.c_str());
  for (const std::string& line : sceneWarnings) std::fprintf(stderr, "vexto-replay: %s\n", line.c_str());
  const size_t frameCount = isCapture ? capture.frames : scene.frames.size();
  const std::string& name = isCapture ? capture.name : scene.name;

  if (options.info) {
    const std::string plugin = options.plugin.empty() ? DefaultPlugin() : options.plugin;
    uint64_t commands = 0;
    ReplayHooks hooks;
    hooks.taskEnded = [&](size_t, const TaskReport& report) { commands += report.CommandsRun; };
    if (ReplayCaptureFile(capture, plugin, hooks, &error, options.window) == ReplayResult::PluginFailed) {
      return Fail(PluginFailure, error);
    }
    std::string text;
    if (!DescribeCapture(capture, commands, options.window, &text, &error)) return Fail(BadInput, error);
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
    return capture.damage.empty() ? int{Success} : Fail(BadInput, capture.damage);
  }

  std::vector<bool> selected;
  if (std::string failure = SelectFrames(options.frames, frameCount, &selected); !failure.empty()) {
    // The frames past a capture's damage are missing because of it.
    if (!capture.damage.empty()) Fail(BadInput, capture.damage);
    return Fail(BadInput, failure + (capture.damage.empty() ? "" : " whole before the damage"));
  }
  if (std::string failure = CheckFrameDebugOptions(options.debug, frameCount, options.list); !failure.empty()) {
    return Fail(BadInput, failure);
  }
  if (const std::optional<size_t> frame = FrameDebugged(options.debug)) {
    if (!options.frames.empty()) return Fail(BadInput, "--until and --state choose their frame themselves, not --frames");
    selected.assign(frameCount, false);
    selected[*frame - 1] = true;
  }
  const size_t selectedCount = static_cast<size_t>(std::count(selected.begin(), selected.end(), true));
  if (!options.writeCapture.empty()) {
    const size_t first = static_cast<size_t>(std::find(selected.begin(), selected.end(), true) - selected.begin());
    if (std::find(selected.begin() + static_cast<std::ptrdiff_t>(first), selected.end(), false) <
        selected.begin() + static_cast<std::ptrdiff_t>(first + selectedCount)) {
      return Fail(BadInput, "--write-capture takes one range of frames, such as 100-200, found '" + options.frames + "'");
    }
    if (std::string failure; !PrepareFolderOf(options.writeCapture, &failure)) {
      return Fail(OutputFailure, "cannot write " + options.writeCapture + ": " + failure);
    }
    if (selectedCount > 0 && !WriteTrimmedCapture(capture, first + 1, first + selectedCount, options.writeCapture, &error)) {
      return Fail(error.rfind("cannot write", 0) == 0 ? OutputFailure : BadInput, error);
    }
    return capture.damage.empty() ? int{Success} : Fail(BadInput, capture.damage);
  }
  const bool writeFrames =
      !(options.list || options.debug.state || options.debug.hash || !options.report.empty()) || !options.output.empty();
  Pattern pattern, expected;
  // With --report, what other options write beside the frames goes into its folder.
  const std::string output = !options.output.empty() ? options.output
                             : options.report.empty()
                                 ? EscapePercent(name) + "-%03d.png"
                                 : EscapePercent(options.report) + "/frames/" + EscapePercent(name) + "-%03d.png";
  if (std::string failure = ParsePattern(output, &pattern); !failure.empty()) return Fail(BadInput, failure);
  // A pattern without a number names one file, which serves one frame only.
  auto oneFileForFrames = [&](const std::string& what, const Pattern& named) {
    return !named.numbered && selectedCount > 1
               ? what + " names one file for " + std::to_string(selectedCount) +
                     " frames: put %d in it for the frame number"
               : std::string();
  };
  if (std::string failure = oneFileForFrames("the output path " + output, pattern); writeFrames && !failure.empty()) {
    return Fail(BadInput, failure);
  }

  if (!options.expect.empty()) {
    if (std::string failure = ParsePattern(options.expect, &expected); !failure.empty()) return Fail(BadInput, failure);
    if (std::string failure = oneFileForFrames("the pictures " + options.expect, expected); !failure.empty()) {
      return Fail(BadInput, failure);
    }
  }

  // Every folder a picture goes to is made, and found writable, before the
  // first frame is rendered.
  std::vector<std::string> outputs;
  for (size_t frame = 0; writeFrames && frame < selected.size(); ++frame) {
    if (selected[frame]) outputs.push_back(FramePath(pattern, frame + 1));
  }
  if (!options.contactSheet.empty()) outputs.push_back(options.contactSheet);
  for (const std::string& path : outputs) {
    std::string failure;
    if (!PrepareFolderOf(path, &failure)) return Fail(OutputFailure, "cannot write " + path + ": " + failure);
  }

  const bool progress = isatty(STDERR_FILENO);
  bool anyDiffers = false;
  ContactSheet sheet = StartContactSheet(options.contactSheet.empty() ? 0 : selectedCount);
  std::string outputError;
  ReplayHooks hooks;
  // A capture may run tasks after its last whole frame: they are listed
  // with no frame of their own.
  auto listed = [&](size_t frame) { return frame < frameCount && selected[frame]; };
  hooks.taskStarts = [&](size_t frame, uint32_t start, uint32_t viWidth) {
    // A capture's tasks after its last whole frame belong to no frame.
    if (progress && frame < frameCount) std::fprintf(stderr, "\rframe %zu of %zu", frame + 1, frameCount);
    if (options.list && listed(frame)) std::printf("# frame %zu: task at 0x%08X, VI width %u\n", frame + 1, start, viWidth);
  };
  hooks.taskEnded = [&](size_t frame, const TaskReport& report) {
    for (const std::string& warning : TaskWarnings(frame + 1, report)) {
      std::fprintf(stderr, "%svexto-replay: %s\n", progress ? "\r\033[K" : "", warning.c_str());
      if (options.list && listed(frame)) std::printf("# %s\n", warning.c_str());
    }
  };
  // Frames not chosen are not read back.
  hooks.frameWanted = [&](size_t frame) { return frame < selected.size() && selected[frame]; };
  PictureWriter pictures;  // on every core; a failure stops the replay at the next frame
  hooks.framePresented = [&](size_t frame, const RgbaImage& image) {
    if (!selected[frame]) return true;
    if (writeFrames && !pictures.Write(FramePath(pattern, frame + 1), image)) return false;
    AddToContactSheet(&sheet, image);
    if (!options.expect.empty() && !CompareWithPicture(frame + 1, image, FramePath(expected, frame + 1),
                                                        FramePath(pattern, frame + 1), options.tolerance.value_or(0),
                                                        &anyDiffers, &outputError)) {
      return false;
    }
    return true;
  };

  auto replay = [&](const std::string& plugin, const ReplayHooks& with, std::string* failure) {
    return isCapture ? ReplayCaptureFile(capture, plugin, with, failure, options.window)
                     : ReplayScene(scene, plugin, with, failure);
  };
  FrameDebugResult debugResult;
  AttachFrameDebugger(&hooks, options.debug,
                      {options.list, listed, [&](size_t frame) { return FramePath(pattern, frame + 1); }, replay,
                       static_cast<int>(options.tolerance.value_or(0)),
                       options.expect.empty() ? std::function<std::string(size_t)>()
                                              : [&](size_t frame) { return FramePath(expected, frame + 1); },
                       &pictures},
                      &debugResult);

  std::shared_ptr<ReportBuilder> report;
  std::string reportPluginError;
  if (!options.report.empty() && debugResult.pluginError.empty()) {
    const std::string& input = options.raw.empty() ? options.input : options.raw;
    ReportOptions reportOptions{options.report, name, input == "-" ? "standard input" : input,
                                listed, nullptr, static_cast<int>(options.tolerance.value_or(0)),
                                options.debug.against, replay, &pictures};
    if (!options.expect.empty()) {
      reportOptions.reference = [&](size_t frame) { return FramePath(expected, frame + 1); };
    }
    report = AttachReport(&hooks, reportOptions, &outputError, &reportPluginError);
    if (!reportPluginError.empty()) return Fail(PluginFailure, reportPluginError);
    if (!outputError.empty()) return Fail(OutputFailure, outputError);
  }

  const std::string plugin = options.plugin.empty() ? DefaultPlugin() : options.plugin;
  const ReplayResult result = debugResult.pluginError.empty() ? replay(plugin, hooks, &error) : ReplayResult::Done;
  if (progress) std::fputs("\r\033[K", stderr);
  std::fflush(stdout);
  if (const std::string failure = pictures.Finish(); !failure.empty()) return Fail(OutputFailure, failure);
  if (result == ReplayResult::PluginFailed) return Fail(PluginFailure, error);
  if (!debugResult.pluginError.empty()) return Fail(PluginFailure, debugResult.pluginError);
  if (!reportPluginError.empty()) return Fail(PluginFailure, reportPluginError);
  if (!debugResult.outputError.empty()) return Fail(OutputFailure, debugResult.outputError);
  if (!debugResult.inputError.empty()) return Fail(BadInput, debugResult.inputError);
  // Stopped with no output error and no error: the frame debugger had what
  // it asked for; with an error, the capture changed while it was replayed.
  if (result == ReplayResult::Stopped && !outputError.empty()) return Fail(OutputFailure, outputError);
  if (result == ReplayResult::Stopped && !error.empty()) return Fail(BadInput, error);
  if (!options.contactSheet.empty()) {
    std::string failure;
    if (!WritePng(options.contactSheet, sheet.picture, &failure)) {
      return Fail(OutputFailure, "cannot write " + options.contactSheet + ": " + failure);
    }
  }
  if (report && !FinishReport(*report, &error)) return Fail(OutputFailure, error);
  if (!capture.damage.empty()) return Fail(BadInput, capture.damage);
  if (isCapture && capture.tasksAfterLastFrame > 0) {
    std::fprintf(stderr, "vexto-replay: the capture ends inside frame %zu: its tasks ran, but the frame was never shown\n",
                 capture.frames + 1);
  }
  return anyDiffers || debugResult.framesDiffer ? int{FramesDiffer} : int{Success};
}
