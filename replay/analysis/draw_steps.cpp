#include "replay/analysis/draw_steps.h"

#include <memory>
#include <optional>
#include <vector>

#include "dlist/gbi.h"

namespace {
struct Follower {
  DrawStepHooks steps;
  size_t frame = SIZE_MAX;
  uint32_t commands = 0, draws = 0;
  std::optional<TracedCommand> last;  // traced, not yet reported
  std::optional<Draw> lastMade;       // the draw that command made
  uint32_t batchTriangles = 0;        // gathered into the open batch
  std::vector<Draw> drawn;            // drawn since the last moment the picture stood

  Draw NewDraw(uint32_t command, DrawKind kind, uint32_t triangles = 0) {
    return Draw{++draws, command, kind, triangles};
  }

  // The commands before the one about to run (or all, at the task's end)
  // have run.
  void Boundary() {
    if (last && steps.commandRan) steps.commandRan(frame, *last, lastMade ? &*lastMade : nullptr);
    for (size_t i = 0; i < drawn.size(); ++i) {
      if (steps.pictureAfterDraw) steps.pictureAfterDraw(frame, drawn[i], i > 0);
    }
    drawn.clear();
    if (last && steps.stateAfterCommand) steps.stateAfterCommand(frame, last->number);
  }

  // The open batch is drawn now, made by the command last traced.
  void DrawBatch() {
    lastMade = NewDraw(last->number, DrawKind::TriangleBatch, batchTriangles);
    batchTriangles = 0;
  }

  void TaskStarts(size_t taskFrame) {
    if (taskFrame != frame) {
      frame = taskFrame;
      commands = draws = 0;
    }
    last.reset();
    lastMade.reset();
    batchTriangles = 0;
    drawn.push_back(NewDraw(0, DrawKind::DepthClear));
  }

  void Command(uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1) {
    const uint32_t opcode = gbi_opcode(w0);
    // The open batch is drawn after this trace, before this command runs,
    // when this command ends its run or the batch is full.
    const bool batchDrawn = batchTriangles && (opcode != G_TRI1 || batchTriangles == GBI_TRIANGLE_BATCH_LIMIT);
    if (batchDrawn) DrawBatch();
    Boundary();
    if (batchDrawn) drawn.push_back(*lastMade);
    last = TracedCommand{++commands, depth, address, w0, w1};
    lastMade.reset();
    if (opcode == G_TRI1) ++batchTriangles;
    if (opcode == G_FILLRECT) {
      lastMade = NewDraw(last->number, DrawKind::FillRectangle);
      drawn.push_back(*lastMade);
    }
  }

  // A batch still open when the task ends is drawn as the run gives up.
  void TaskEnded() {
    if (batchTriangles) {
      DrawBatch();
      drawn.push_back(*lastMade);
    }
    Boundary();
    last.reset();
    lastMade.reset();
  }
};
}  // namespace

const char* DrawKindName(DrawKind kind) {
  switch (kind) {
    case DrawKind::DepthClear: return "the depth clear";
    case DrawKind::FillRectangle: return "fill rectangle";
    case DrawKind::TriangleBatch: return "triangle batch";
  }
  return "";
}

void FollowDraws(ReplayHooks* hooks, DrawStepHooks steps) {
  auto follower = std::make_shared<Follower>();
  follower->steps = std::move(steps);
  ReplayHooks subscriber;
  subscriber.taskStarts = [follower](size_t frame, uint32_t, uint32_t) { follower->TaskStarts(frame); };
  subscriber.command = [follower](uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1) {
    follower->Command(depth, address, w0, w1);
  };
  subscriber.taskEnded = [follower](size_t, const TaskReport&) { follower->TaskEnded(); };
  Subscribe(hooks, std::move(subscriber));
}
