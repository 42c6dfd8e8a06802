/*
 * Prints the display-list commands of chosen frames while a replay runs. ListCommands hangs two
 * callbacks on the hooks: one prints a command's line with its number, the draw it made and, if
 * asked for, the records it read; the other adds a line for each depth clear. Both share one
 * CommandListing, whose listing context also takes in the commands of frames not chosen, so the
 * calls must come in the order the commands ran.
 */
#include "replay/tool/command_listing.h"

#include <cstdio>
#include <memory>
#include <string>

#include "dlist/gbi.h"
#include "host/bundled_host.h"
#include "replay/analysis/draw_steps.h"
#include "replay/analysis/state_watch.h"
#include "replay/outputs/command_text.h"
#include "replay/outputs/record_text.h"

namespace {
struct CommandListing {
  std::function<bool(size_t)> chosen;
  bool records = false;
  std::shared_ptr<StateWatch> state;
  ListingContext listing;

  void CommandRan(size_t frame, const TracedCommand& command, const Draw* made) {
    // Every command, listed or not, tells the listing of the segments.
    std::string line = ListingLine(listing, command.depth, command.address, command.w0, command.w1);
    if (!chosen(frame)) return;
    // The command's number within the frame, as --until and --state take
    // it, and the draw it made, ahead of the command's notes.
    std::string note = std::to_string(command.number);
    if (made) {
      note += ", draw " + std::to_string(made->number);
      if (made->kind == DrawKind::TriangleBatch) {
        note += ": " + std::to_string(made->triangles) + (made->triangles == 1 ? " triangle" : " triangles");
      }
    }
    // The marker is four characters long, so inserting behind it turns '  # x' into '  # 12, draw
    // 3; x'.
    const size_t notes = line.find("  # ");
    if (notes == std::string::npos) {
      line += "  # " + note;
    } else {
      line.insert(notes + 4, note + "; ");
    }
    std::puts(line.c_str());
    if (!records || !state->Readable()) return;
    // The plugin never writes RDRAM: the records still hold what it read.
    const DisplayListState plugin = state->Plugin();
    const std::string indent(2 * command.depth, ' ');
    for (const std::string& record : RecordLines(command.w0, command.w1, plugin.Segments, state->host->Rdram(),
                                                      plugin.GeometryMode & G_LIGHTING)) {
      std::printf("#   %s%s\n", indent.c_str(), record.c_str());
    }
  }
};
}  // namespace

void ListCommands(ReplayHooks* hooks, std::function<bool(size_t frame)> chosen, bool records) {
  // The callbacks stored in the hooks run after this function has returned; their copies of the
  // pointer keep the listing alive.
  auto listing = std::make_shared<CommandListing>();
  listing->chosen = std::move(chosen);
  listing->records = records;
  listing->state = WatchState(hooks, false);
  DrawStepHooks steps;
  steps.commandRan = [listing](size_t frame, const TracedCommand& command, const Draw* made) {
    listing->CommandRan(frame, command, made);
  };
  steps.pictureAfterDraw = [listing](size_t frame, const Draw& draw, bool) {
    if (listing->chosen(frame) && draw.kind == DrawKind::DepthClear) {
      std::printf("# draw %u: %s\n", draw.number, DrawKindName(draw.kind));
    }
  };
  FollowDraws(hooks, std::move(steps));
}
