#include "dlist/display_list.h"

#include "dlist/gbi.h"
#include "dlist/plugin_state.h"

void RunDisplayList(uint32_t start) {
  State.DListDepth = 0;
  State.DListStack[0] = start;
  State.DListDone = 0;
  State.CommandBudget = CommandsPerTaskLimit;
  do {
    FetchCommand();
    DispatchCommand();
  } while (!State.DListDone);
}

// The words become a no-op so that whichever handler fetched goes on
// harmlessly to its end.
void EndTaskAtFetch() {
  State.w0 = 0;
  State.w1 = 0;
  State.DListDone = 1;
}

void NoOpCommand() { AdvanceCommand(); }

void G_DL_Handler() {
  const uint32_t target = ResolveSegmented(State.w1);
  if ((State.w0 >> 16) & 0xFF) {
    State.DListStack[State.DListDepth] = target;
    return;
  }
  if (State.DListDepth >= 7) {
    State.DListDone = 1;
    return;
  }
  AdvanceCommand();
  ++State.DListDepth;
  State.DListStack[State.DListDepth] = target;
}

void G_ENDDL_Handler() {
  if (State.DListDepth > 0) {
    --State.DListDepth;
  } else {
    State.DListDone = 1;
  }
}

void G_MOVEWORD_Handler() {
  switch (State.w0 & 0xFF) {
    case G_MW_NUMLIGHT:
      State.LightCount = static_cast<uint8_t>(((State.w1 >> 5) & 0x1F) - 1);
      State.DirtyFlags |= 1;
      break;
    case G_MW_SEGMENT:
      State.SegmentTable[(State.w0 >> 10) & 0xF] = State.w1 & 0x00FFFFFF;
      break;
    default:
      break;
  }
  AdvanceCommand();
}
