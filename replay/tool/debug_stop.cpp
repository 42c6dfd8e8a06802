// --until and --state: the frame stopped after a command, its picture and
// the state there.
#include <cstdio>

#include "dlist/gbi.h"
#include "replay/analysis/frame_state.h"
#include "replay/tool/debug_part.h"
#include "replay/playback/picture_readback.h"

namespace {
// StateAfterCommand catches the moment asked for, PictureAfterDraw supplies the picture when the
// command ended a batch, and StopsAt checks that the moment came and hands the picture on. A
// filled untilPicture and a set statePrinted are the signs that each point was reached, so code
// that answers either option has to leave its sign.
struct StopAtCommand : DebuggerPart {
  std::shared_ptr<FrameRun> run;
  FrameDebugOptions options;
  std::optional<RgbaImage> untilPicture;
  uint32_t untilDraw = 0;  // the batch whose picture --until waits for
  bool statePrinted = false;

  bool NamesCommands() const override { return options.until.has_value(); }
  bool ReadsSentRecords() const override { return options.state.has_value(); }

  bool At(const std::optional<CommandPoint>& point, size_t frame) const {
    return point && point->frame == frame + 1;
  }

  void PictureAfterDraw(size_t frame, const Draw& draw) override {
    // untilDraw is 0 until the command is met, which matches no draw, as draws count from 1. The
    // picture is copied, since the run's own is overwritten when a later draw is read.
    if (At(options.until, frame) && untilDraw == draw.number) untilPicture = run->Picture();
  }

  void StateAfterCommand(size_t frame, uint32_t command) override {
    const std::vector<TracedCommand>& commands = run->commands;
    const std::optional<Draw>& lastMade = run->lastMade;
    const StateWatch& state = *run->state;
    if (At(options.until, frame) && options.until->command == command) {
      if (lastMade && lastMade->kind == DrawKind::TriangleBatch) {
        // The batch is drawn after this hook, so only its number is noted and PictureAfterDraw
        // takes the picture.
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
      // With this error set, StopsAt does not also claim that the frame ran too few commands.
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
  // asked for, and hands the outputs the --until picture.
  std::optional<const RgbaImage*> StopsAt(size_t frame) override {
    FrameDebugResult* result = run->result;
    const uint32_t commandsSeen = run->commandsSeen;
    // Each point is matched with its own sign by comparing addresses. An earlier error is kept, so
    // when both points are missed only --until is told. Command 200 asked of a frame with 120
    // gives "runs 120 commands, fewer than 200".
    for (const auto* point : {&options.until, &options.state}) {
      if (!At(*point, frame)) continue;
      const bool reached = point == &options.until ? untilPicture.has_value() : statePrinted;
      if (!reached && result->inputError.empty() && result->pluginError.empty()) {
        result->inputError = "frame " + std::to_string(frame + 1) + " runs " + std::to_string(commandsSeen) +
                             " commands, fewer than " + std::to_string((*point)->command);
      }
    }
    // No value means that neither point lies in this frame. Null means a stop without a picture,
    // as with --state alone. Otherwise the pointer leads into untilPicture, which must stay
    // unchanged while the outputs use it.
    if (!At(options.until, frame) && !At(options.state, frame)) return std::nullopt;
    return untilPicture ? &*untilPicture : nullptr;
  }
};

const bool registered = RegisterDebuggerPart({
    40,
    [](const FrameDebugOptions& options, const FrameDebugContext&) {
      return options.until.has_value() || options.state.has_value();
    },
    MakePart<StopAtCommand>,
});
}  // namespace
