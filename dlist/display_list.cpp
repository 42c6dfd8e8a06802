#include "dlist/display_list.h"

#include "dlist/emulated_memory.h"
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

// A command outside RDRAM, or one past the task's budget, ends the task as a
// G_ENDDL at level 0 would. The words become a no-op so that whichever
// handler fetched goes on harmlessly to its end.
void FetchCommand() {
  const uint32_t pc = State.DListStack[State.DListDepth];
  if (!RdramHolds(pc, 8) || State.CommandBudget == 0) [[unlikely]] {
    State.w0 = 0;
    State.w1 = 0;
    State.DListDone = 1;
    return;
  }
  --State.CommandBudget;
  State.w0 = RdramWord(pc);
  State.w1 = RdramWord(pc + 4);
  if (State.Trace) [[unlikely]] State.Trace(State.TraceContext, State.DListDepth, pc, State.w0, State.w1);
}

void DispatchCommand() { State.CommandTable[State.w0 >> 24](); }

void AdvanceCommand() { State.DListStack[State.DListDepth] += 8; }

uint32_t ResolveSegmented(uint32_t address) {
  return State.SegmentTable[(address >> 24) & 0xF] + (address & 0x00FFFFFF);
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
