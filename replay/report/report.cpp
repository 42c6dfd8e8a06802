/*
 * Builds the HTML report of a replay while it runs. AttachReport hooks a ReportBuilder into the
 * replay; a frame's tasks, commands, draws and distinct states gather in one FrameRecord, which
 * FramePresented turns into pictures, a script file of data and a FrameSummary. FinishReport then
 * writes index.html from the summaries. Pictures and states are stored by content, so an equal one
 * is written once and named again. A failed write sets an error string or a flag, and
 * framePresented then returns false, which stops the replay.
 */
#include "replay/report/report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "host/bundled_host.h"
#include "files/output_file.h"
#include "files/png_image.h"
#include "replay/analysis/draw_steps.h"
#include "replay/analysis/frame_compare.h"
#include "replay/analysis/frame_state.h"
#include "replay/analysis/state_watch.h"
#include "replay/analysis/pixel_changes.h"
#include "replay/playback/picture_readback.h"
#include "replay/outputs/command_text.h"
#include "replay/outputs/plugin_messages.h"
#include "replay/outputs/task_warnings.h"
#include "replay/report/heat_map.h"
#include "replay/report/report_against.h"
#include "replay/report/report_folder.h"
#include "replay/report/report_page.h"

namespace {
constexpr uint32_t ThumbnailScale = 4;

// Formats that take only the frame get the draw number too, and printf ignores it there. Frame 7
// and draw 12 give "frames/frame-007-draw-012.png". A name longer than 63 characters is cut.
std::string Numbered(const char* format, size_t frame, uint32_t draw = 0) {
  char name[64];
  std::snprintf(name, sizeof name, format, frame, draw);
  return name;
}

std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Every scale-th pixel's block averaged.
RgbaImage Thumbnail(const RgbaImage& image, uint32_t scale) {
  RgbaImage small;
  // Pixels past the last whole block are dropped: at scale 4 a width of 642 gives 160 columns and
  // leaves 2 pixels out. The scale must not be 0.
  small.width = image.width / scale;
  small.height = image.height / scale;
  small.pixels.resize(size_t{small.width} * small.height * 4);
  for (uint32_t y = 0; y < small.height; ++y) {
    for (uint32_t x = 0; x < small.width; ++x) {
      for (uint32_t c = 0; c < 4; ++c) {
        uint32_t sum = 0;
        for (uint32_t dy = 0; dy < scale; ++dy) {
          for (uint32_t dx = 0; dx < scale; ++dx) {
            sum += image.pixels[((size_t{y} * scale + dy) * image.width + x * scale + dx) * 4 + c];
          }
        }
        small.pixels[(size_t{y} * small.width + x) * 4 + c] = static_cast<uint8_t>(sum / (scale * scale));
      }
    }
  }
  return small;
}

struct ReportTask {
  // firstCommand is the number, from 1, that the task's first command has in the frame: after 40
  // recorded commands it is 41.
  uint32_t start, viWidth, firstCommand;
  std::vector<std::string> warnings;
  TaskReport report{};
};

struct ReportCommand {
  TracedCommand command;
  std::string text, notes;
  uint32_t made = 0;   // the number of the draw it made, 0 for none
  uint32_t shows = 0;  // the last draw whose picture stands after it
  // An index into the frame's states. It stays 0 when the plugin's state cannot be read, and is
  // then left out of the data file.
  size_t state = 0;
};

struct ReportDraw {
  Draw draw{};
  uint32_t after = 0;  // the commands of the frame run when it stands
  std::string picture;
};

struct FrameRecord {
  std::vector<ReportTask> tasks;
  std::vector<ReportCommand> commands;
  std::vector<ReportDraw> draws;  // by number, from 1
  std::vector<std::string> states;  // distinct, as JSON
  // From a state's JSON to its index in states, so that a repeat is found without a search.
  std::unordered_map<std::string, size_t> stateIndex;
};
}  // namespace

// A picture, or a frame's states, known by its size and two 64-bit hashes
// of its bytes, taken a word at a time in one pass: two that differ share a
// key with a chance of about 2^-128.
using ContentKey = std::array<uint64_t, 3>;

ContentKey KeyOf(const uint8_t* bytes, size_t size, uint64_t shape) {
  uint64_t first = 0xCBF29CE484222325u, second = 0x9E3779B97F4A7C15u;
  auto mix = [&](uint64_t word) {
    first = (first ^ word) * 0x100000001B3u;
    second = (second + word) * 0xFF51AFD7ED558CCDu;
    second ^= second >> 31;
  };
  // Of 21 bytes, 16 are mixed as two words and the last 5 one by one. The words are copied out
  // with memcpy because the bytes need not be aligned for a uint64_t.
  const size_t whole = size / 8 * 8;
  for (size_t at = 0; at < whole; at += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + at, 8);
    mix(word);
  }
  for (size_t at = whole; at < size; ++at) mix(bytes[at]);
  return {shape, first, second};
}

ContentKey KeyOf(const RgbaImage& image) {
  // The dimensions go into the key, as a 2 x 8 picture and a 4 x 4 one can hold the same bytes.
  return KeyOf(image.pixels.data(), image.pixels.size(), uint64_t{image.width} << 32 | image.height);
}

// Fed by the hooks in the order the replay runs. frame and changes start afresh with a new frame,
// and taskMessages is emptied as a task ends, while listing, page and the two maps of written
// files last for the whole replay.
struct ReportBuilder {
  ReportOptions options;
  std::string* error = nullptr;        // an output that cannot be written
  std::string* pluginError = nullptr;  // the other build's
  std::shared_ptr<StateWatch> state;
  ListingContext listing;
  FrameRecord frame;
  MessageCounts taskMessages;  // the plugin's, in the task that runs
  PixelChanges changes;  // of the frame, with --expect
  std::unique_ptr<ReportAgainst> against;
  RgbaImage picture;  // after the last draw that stands
  bool picturesFailed = false;
  // No real frame has this index, so the first TaskStarts begins a new record even for frame 0.
  size_t frameIndex = SIZE_MAX;
  PageSummary page;
  std::map<ContentKey, std::string> written;  // each picture's file, by its pixels
  std::map<ContentKey, std::string> statesWritten;  // each file of a frame's states, by its text

  bool Chosen(size_t index) const { return options.chosen(index); }

  // Handed to the tool's writer, once for each picture: one equal to a
  // picture written before (a draw that changed nothing, the frame after its
  // last draw, the same frame again) is that file. The name the page is to
  // use comes back. A picture that cannot be written stops the replay at the
  // frame's end.
  std::string Write(const std::string& name, const RgbaImage& image) {
    const auto [place, added] = written.try_emplace(KeyOf(image), name);
    if (added && !options.pictures->Write(options.folder + "/" + name, image)) picturesFailed = true;
    return place->second;
  }

  void TaskStarts(size_t index, uint32_t start, uint32_t viWidth) {
    // A frame can hold several tasks: those after the first add to the same record.
    if (index != frameIndex) {
      frameIndex = index;
      frame = FrameRecord{};
      changes.Clear();
    }
    if (Chosen(index)) frame.tasks.push_back({start, viWidth, static_cast<uint32_t>(frame.commands.size()) + 1, {}});
  }

  // CommandRan and PictureAfterDraw both come here, and whichever is first for a draw makes its
  // entry. Draw 3 lives at index 2, so numbers must start at 1. The reference holds only until the
  // next call, which may resize the vector.
  ReportDraw& DrawEntry(const Draw& draw) {
    if (frame.draws.size() < draw.number) frame.draws.resize(draw.number);
    ReportDraw& entry = frame.draws[draw.number - 1];
    entry.draw = draw;
    return entry;
  }

  void CommandRan(size_t index, const TracedCommand& command, const Draw* made) {
    // Every command tells the listing of the segments, chosen or not.
    const std::string notes = CommandNotes(listing, command.w0, command.w1);
    // The line it returns is dropped: the call is made for what the listing learns from the
    // command. The notes above are taken before that.
    ListingLine(listing, command.depth, command.address, command.w0, command.w1);
    if (!Chosen(index)) return;
    ReportCommand entry{command, DescribeCommand(command.w0, command.w1), notes};
    if (made) {
      entry.made = made->number;
      DrawEntry(*made).after = command.number;
    }
    frame.commands.push_back(std::move(entry));
  }

  std::string StateText() const {
    // The number is that of the last command recorded, or 0 for a draw that stands before the
    // first.
    return StandsAfterText(frame.commands.empty() ? 0 : frame.commands.back().command.number) +
           (state->Readable() ? FrameStateText(state->Read())
                      : std::string("The plugin exports no state.\n"));
  }

  // Gives the state to the command recorded last, so CommandRan must have run for that command
  // before. Equal states are kept once: if three commands leave states A, A and B, states holds
  // two texts and the commands get 0, 0 and 1.
  void StateAfterCommand(size_t index, uint32_t) {
    if (!Chosen(index) || frame.commands.empty() || !state->Readable()) return;
    std::string json = FrameStateJson(state->Read());
    const auto [place, added] = frame.stateIndex.try_emplace(json, frame.states.size());
    if (added) frame.states.push_back(std::move(json));
    frame.commands.back().state = place->second;
  }

  // The picture after a draw; a fill rectangle straight after a batch
  // shares the batch's. The depth clear stands before its task's commands.
  void PictureAfterDraw(size_t index, const Draw& draw, bool sharesPictureWithDrawBefore) {
    if (!Chosen(index)) return;
    ReportDraw& entry = DrawEntry(draw);
    if (draw.kind == DrawKind::DepthClear) entry.after = static_cast<uint32_t>(frame.commands.size());
    if (sharesPictureWithDrawBefore && draw.number > 1) {
      // Draw 5 takes the file of draw 4, which is at index 3. picture is not read again, so
      // against still gets the pixels of the last read.
      entry.picture = frame.draws[draw.number - 2].picture;
    } else {
      ReadPicture(&picture);
      entry.picture = Write(Numbered("frames/frame-%03zu-draw-%03u.png", index + 1, draw.number), picture);
      // The draws of one moment share their changes; the first is named.
      if (options.reference) changes.Add(draw, picture);
    }
    // The state is passed as a function, so its text is built only if it is asked for.
    if (against) against->Draw(index, draw, picture, [&] { return StateText(); });
  }

  // A batch's picture stands one command after its last G_TRI1, yet it is
  // that command's picture.
  void MatchPicturesToCommands() {
    // Both lists are walked once, side by side, which needs the draws' after values to rise with
    // their numbers. With draws standing after commands 3 and 7, commands 1 and 2 show 0, commands
    // 3 to 6 show draw 1, and those from 7 on show draw 2. A draw without a picture leaves the
    // earlier one showing.
    size_t next = 0;
    uint32_t shown = 0;
    for (ReportCommand& command : frame.commands) {
      while (next < frame.draws.size() && frame.draws[next].after <= command.command.number) {
        if (!frame.draws[next].picture.empty()) shown = frame.draws[next].draw.number;
        ++next;
      }
      command.shows = shown;
    }
  }

  void Message(size_t index, const char* caption, const char* text) {
    if (Chosen(index)) CountMessage(&taskMessages, index + 1, caption, text);
  }

  void TaskEnded(size_t index, const TaskReport& report) {
    if (!Chosen(index) || frame.tasks.empty()) return;
    frame.tasks.back().warnings = TaskWarnings(index + 1, report);
    frame.tasks.back().report = report;
    for (std::string& line : TaskMessageLines(index + 1, taskMessages)) frame.tasks.back().warnings.push_back(std::move(line));
    // Emptied so that the next task does not list these messages again.
    taskMessages.clear();
  }

  // A frame that was not chosen passes with true. For the others the pictures are matched to
  // commands first, as the data file holds the result, and the summary joins the page last, so a
  // frame whose data could not be written is not listed.
  bool FramePresented(size_t index, const RgbaImage& image) {
    if (!Chosen(index)) return true;
    FrameSummary summary;
    summary.number = index + 1;
    summary.picture = Numbered("frames/frame-%03zu.png", index + 1);
    summary.thumbnail = Numbered("frames/frame-%03zu-thumb.png", index + 1);
    summary.data = Numbered("frames/frame-%03zu.js", index + 1);
    MatchPicturesToCommands();
    summary.commands = frame.commands.size();
    summary.draws = frame.draws.size();
    for (const ReportTask& task : frame.tasks) summary.warnings += task.warnings.size();
    summary.picture = Write(summary.picture, image);
    summary.thumbnail = Write(summary.thumbnail, Thumbnail(image, ThumbnailScale));
    if (options.reference) {
      summary.compared = true;
      if (!CompareWithReference(index, image, &summary.expect)) return false;
    }
    if (against) {
      summary.againstCompared = true;
      auto write = [&](const char* name, const RgbaImage& picture) {
        const std::string path = Numbered("frames/frame-%03zu-", index + 1) + name + ".png";
        return Write(path, picture);
      };
      std::vector<TracedCommand> walked;
      std::vector<TaskReport> tasks;
      for (const ReportCommand& command : frame.commands) walked.push_back(command.command);
      for (const ReportTask& task : frame.tasks) tasks.push_back(task.report);
      if (!against->FrameEnds(index, image, [&] { return StateText(); }, walked, tasks, &summary.against, write,
                              pluginError)) {
        return false;
      }
    }
    if (!WriteFrameData(summary)) return false;
    page.frames.push_back(std::move(summary));
    return !picturesFailed;
  }

  bool CompareWithReference(size_t index, const RgbaImage& image, ReferenceSummary* expect) {
    RgbaImage reference;
    // A reference that cannot be read does not stop the replay: the frame stays marked as compared
    // but not read, which DiffersFromReference counts as a difference.
    if (!ReadPng(options.reference(index), &reference)) return true;
    expect->read = true;
    expect->reference = Numbered("frames/frame-%03zu-reference.png", index + 1);
    expect->reference = Write(expect->reference, reference);
    const FrameComparison comparison = CompareFrames(image, reference, options.tolerance);
    expect->sizesDiffer = comparison.sizesDiffer;
    expect->differing = comparison.differing;
    // Pictures of different sizes have no pixels to pair, so the share, the worst channel and the
    // heat map are left out.
    if (comparison.sizesDiffer) return true;
    // 3,072 differing pixels of 640 x 480 give a share of 0.01. The size_t keeps the product from
    // being taken in 32 bits.
    expect->share = static_cast<double>(comparison.differing) / (size_t{image.width} * image.height);
    expect->worstChannel = WorstChannelDifference(image, reference);
    if (!comparison.differing) return true;
    expect->heatMap = Numbered("frames/frame-%03zu-heat.png", index + 1);
    std::vector<bool> differing;
    // Comes before Writers, which needs the marks this call leaves in differing.
    const RgbaImage heatMap = DifferenceHeatMap(image, reference, options.tolerance, &differing);
    expect->writers = changes.Writers(differing);
    expect->heatMap = Write(expect->heatMap, heatMap);
    return true;
  }

  // frames/states-001.js: the states after the commands of frame 1, and of
  // every later frame whose states are the same (the same frame again), which
  // names this file; false, with error set, when it cannot be written.
  bool WriteStates(size_t number, std::string* name) {
    std::string text;
    for (size_t i = 0; i < frame.states.size(); ++i) text += (i ? ",\n" : "\n") + frame.states[i];
    // The key is taken before the script call is put around the text, since that call holds the
    // file's own name and would make every text unique. If frame 5 repeats the states of frame 2,
    // name becomes frames/states-002.js and nothing is written.
    const auto key = KeyOf(reinterpret_cast<const uint8_t*>(text.data()), text.size(), text.size());
    const auto [place, added] = statesWritten.try_emplace(key, Numbered("frames/states-%03zu.js", number));
    *name = place->second;
    if (!added) return true;
    text = "vextoStatesLoaded(" + JsonString(*name) + ", [" + text + "]);\n";
    return WriteText(*name, text);
  }

  bool WriteText(const std::string& name, const std::string& text) {
    const std::string path = options.folder + "/" + name;
    std::string failure;
    const bool written = WriteWholeFile(
        path, [&](std::FILE* stream) { return std::fwrite(text.data(), 1, text.size(), stream) == text.size(); },
        &failure);
    // The first failure is the one kept; a later one does not replace its text.
    if (!written && error->empty()) *error = "cannot write " + path + ": " + failure;
    return written;
  }

  // frames/frame-001.js: the frame's listing, draws, warnings and the file of
  // its states, handed to the page's script when it loads the file.
  bool WriteFrameData(const FrameSummary& summary) {
    std::string text = "vextoFrameLoaded({\"frame\": " + std::to_string(summary.number) +
                       ", \"picture\": " + JsonString(summary.picture) + ", \"tasks\": [";
    for (size_t i = 0; i < frame.tasks.size(); ++i) {
      const ReportTask& task = frame.tasks[i];
      // The inner parentheses build a std::string first, as two plain C strings cannot be joined
      // with +.
      text += (i ? ", " : "") + ("{\"start\": \"0x" + Hex(task.start, 8) + "\", \"viWidth\": ") +
              std::to_string(task.viWidth) + ", \"firstCommand\": " + std::to_string(task.firstCommand) +
              ", \"warnings\": [";
      for (size_t w = 0; w < task.warnings.size(); ++w) text += (w ? ", " : "") + JsonString(task.warnings[w]);
      text += "]}";
    }
    text += "],\n\"draws\": [";
    for (size_t i = 0; i < frame.draws.size(); ++i) {
      const ReportDraw& draw = frame.draws[i];
      text += (i ? ",\n" : "\n") + ("{\"number\": " + std::to_string(draw.draw.number)) + ", \"kind\": " +
              JsonString(DrawKindName(draw.draw.kind)) + ", \"command\": " + std::to_string(draw.draw.command) +
              ", \"triangles\": " + std::to_string(draw.draw.triangles) + ", \"picture\": " +
              JsonString(draw.picture) + "}";
    }
    text += "],\n\"commands\": [";
    for (size_t i = 0; i < frame.commands.size(); ++i) {
      const ReportCommand& command = frame.commands[i];
      const TracedCommand& traced = command.command;
      text += (i ? ",\n" : "\n") + ("{\"number\": " + std::to_string(traced.number)) +
              ", \"depth\": " + std::to_string(traced.depth) + ", \"address\": \"0x" + Hex(traced.address, 8) +
              "\", \"words\": \"" + Hex(traced.w0, 8) + " " + Hex(traced.w1, 8) + "\", \"text\": " +
              JsonString(command.text) + ", \"notes\": " + JsonString(command.notes) +
              ", \"made\": " + std::to_string(command.made) + ", \"shows\": " + std::to_string(command.shows) +
              (state->Readable() ? ", \"state\": " + std::to_string(command.state) : std::string()) + "}";
    }
    std::string states;
    // Written before the frame's own file, which has to name the file of its states, perhaps that
    // of an earlier frame.
    if (!WriteStates(summary.number, &states)) return false;
    text += "],\n\"states\": " + JsonString(states);
    // A comparison that was not asked for is null, which sets it apart from one that found no
    // difference.
    text += ",\n\"expect\": " + (summary.compared ? ReferenceJson(summary.expect) : std::string("null")) +
            ",\n\"against\": " + (summary.againstCompared ? AgainstJson(summary.against) : std::string("null")) +
            "});\n";
    return WriteText(summary.data, text);
  }
};

std::shared_ptr<ReportBuilder> AttachReport(ReplayHooks* hooks, const ReportOptions& options,
                                            std::string* error, std::string* pluginError) {
  // The hooks set below hold this shared_ptr, so the builder lives as long as they do. The options
  // are copied, while error and pluginError stay pointers to the caller's strings, which must
  // outlive the replay.
  auto report = std::make_shared<ReportBuilder>();
  report->options = options;
  report->error = error;
  report->pluginError = pluginError;
  report->page.title = options.title;
  report->page.input = options.input;
  report->page.tolerance = std::to_string(options.tolerance);
  report->page.against = options.against;
  if (!options.against.empty()) {
    report->against = std::make_unique<ReportAgainst>();
    report->against->plugin = options.against;
    report->against->finder.tolerance = options.tolerance;
    // An early return, here or below, hands back a builder with none of its hooks attached, so a
    // replay would record nothing in it.
    if (!report->against->Start(options.replay, options.chosen, pluginError)) return report;
  }
  if (!RemoveEarlierReport(options.folder, error)) return report;
  // A failure here does not return: the error it sets makes the frame hook below stop the replay
  // at the first frame presented.
  if (std::string failure; !PrepareFolderOf(options.folder + "/frames/index", &failure)) {
    *error = "cannot write " + options.folder + "/frames: " + failure;
  }
  // What the commands send, in every frame, as a record sent once stands in
  // the frames after.
  report->state = WatchState(hooks);
  ReplayHooks tasks;
  tasks.taskStarts = [report](size_t frame, uint32_t start, uint32_t viWidth) {
    report->TaskStarts(frame, start, viWidth);
  };
  tasks.message = [report](size_t frame, const char* caption, const char* text) {
    report->Message(frame, caption, text);
  };
  tasks.taskEnded = [report](size_t frame, const TaskReport& taskReport) { report->TaskEnded(frame, taskReport); };
  Subscribe(hooks, std::move(tasks));
  DrawStepHooks steps;
  steps.commandRan = [report](size_t frame, const TracedCommand& command, const Draw* made) {
    report->CommandRan(frame, command, made);
  };
  steps.stateAfterCommand = [report](size_t frame, uint32_t command) { report->StateAfterCommand(frame, command); };
  steps.pictureAfterDraw = [report](size_t frame, const Draw& draw, bool sharesPictureWithDrawBefore) {
    report->PictureAfterDraw(frame, draw, sharesPictureWithDrawBefore);
  };
  FollowDraws(hooks, std::move(steps));
  ReplayHooks frames;
  frames.framePresented = [report](size_t frame, const RgbaImage& image) {
    return report->FramePresented(frame, image) && report->error->empty() && report->pluginError->empty();
  };
  // Subscribed last, so it runs before the framePresented hooks already in place, and a false
  // keeps the frame from them as well.
  Subscribe(hooks, std::move(frames));
  return report;
}

bool FinishReport(ReportBuilder& report, std::string* error) {
  const std::string path = report.options.folder + "/index.html";
  // The page is made from the frames summed up so far, so this belongs after the replay; frames
  // that were not chosen do not appear in it.
  const std::string page = ReportPage(report.page);
  std::string failure;
  if (WriteWholeFile(
          path, [&](std::FILE* stream) { return std::fwrite(page.data(), 1, page.size(), stream) == page.size(); },
          &failure)) {
    return true;
  }
  *error = "cannot write " + path + ": " + failure;
  return false;
}

namespace {
bool DiffersFromReference(const FrameSummary& frame) {
  // A reference that could not be read, or has another size, counts as a difference; a frame that
  // was not compared does not.
  return frame.compared && (!frame.expect.read || frame.expect.sizesDiffer || frame.expect.differing > 0);
}
bool DiffersFromOtherBuild(const FrameSummary& frame) { return frame.againstCompared && frame.against.differing > 0; }
}  // namespace

std::string ReportSummary(const ReportBuilder& report) {
  const std::vector<FrameSummary>& frames = report.page.frames;
  const size_t count = frames.size();
  std::string text = report.options.folder + "/index.html: " + std::to_string(count) + (count == 1 ? " frame" : " frames");
  const size_t fromReference = static_cast<size_t>(std::count_if(frames.begin(), frames.end(), DiffersFromReference));
  const size_t fromOther = static_cast<size_t>(std::count_if(frames.begin(), frames.end(), DiffersFromOtherBuild));
  if (report.options.reference) {
    text += ", " + std::to_string(fromReference) + (fromReference == 1 ? " differs" : " differ") +
            " from their references";
  }
  if (report.against) {
    // With both comparisons the verb is said once, as in "out/index.html: 12 frames, 1 differs
    // from their references, 2 from other.so". With the other build alone it follows the count: "1
    // differs" or "2 differ".
    text += ", " + std::to_string(fromOther) + (report.options.reference ? "" : fromOther == 1 ? " differs" : " differ") +
            " from " + report.options.against;
  }
  return text;
}

bool ReportFramesDiffer(const ReportBuilder& report) {
  const std::vector<FrameSummary>& frames = report.page.frames;
  // One frame that differs in either comparison is enough; a report without frames gives false.
  return std::any_of(frames.begin(), frames.end(),
                     [](const FrameSummary& frame) { return DiffersFromReference(frame) || DiffersFromOtherBuild(frame); });
}
