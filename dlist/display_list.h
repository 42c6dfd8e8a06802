// The fetch-and-dispatch loop, segmented addresses and the control commands.
#pragma once

#include <cstdint>

#include "dlist/emulated_memory.h"
#include "dlist/plugin_state.h"

void BuildCommandTable();
void RunDisplayList(uint32_t start);

void NoOpCommand();
void G_DL_Handler();
void G_ENDDL_Handler();
void G_MOVEWORD_Handler();

// Ends the task from inside a fetch: see FetchCommand.
void EndTaskAtFetch();

// The steps below run once or more per command, in the fetch loop and in
// every handler, so they are defined here to be inlined there.

// A command outside RDRAM, or one past the task's budget, ends the task as a
// G_ENDDL at level 0 would.
inline void FetchCommand() {
  const uint32_t pc = State.DListStack[State.DListDepth];
  if (!RdramHolds(pc, 8) || State.CommandBudget == 0) [[unlikely]] {
    EndTaskAtFetch();
    return;
  }
  --State.CommandBudget;
  State.w0 = RdramWord(pc);
  State.w1 = RdramWord(pc + 4);
  if (State.Trace) [[unlikely]] State.Trace(State.TraceContext, State.DListDepth, pc, State.w0, State.w1);
}

inline void DispatchCommand() { State.CommandTable[State.w0 >> 24](); }

inline void AdvanceCommand() { State.DListStack[State.DListDepth] += 8; }

inline uint32_t ResolveSegmented(uint32_t address) {
  return State.SegmentTable[(address >> 24) & 0xF] + (address & 0x00FFFFFF);
}
