// The fetch-and-dispatch loop, segmented addresses and the control commands.
#pragma once

#include <cstdint>

#include "dlist/emulated_memory.h"
#include "dlist/plugin_state.h"

void RunDisplayList(uint32_t start);

void NoOpCommand();
void G_DL_Handler();
void G_ENDDL_Handler();
void G_MOVEWORD_Handler();

// Ends the task at a command that lies outside RDRAM or past the task's
// allowance; the words become a no-op so that whichever handler fetched goes
// on harmlessly to its end.
void EndTaskAtFetch();
// A record of the current command lay outside RDRAM and was skipped.
void NoteSkippedRecord(uint32_t address);

// The steps below run once or more per command, in the fetch loop and in
// every handler, so they are defined here to be inlined there.

inline uint32_t ProgramCounter() { return State.DListStack[State.DListDepth]; }

inline void TraceCommand(uint32_t depth, uint32_t address) {
  if (State.Trace) State.Trace(State.TraceContext, depth, address, State.w0, State.w1);
}

// The fetch of a handler that looks at the next command itself (G_TRI1).
inline void FetchCommand() {
  const uint32_t pc = ProgramCounter();
  if (uint64_t{pc} + 8 > State.FetchLimit) [[unlikely]] {
    EndTaskAtFetch();
    return;
  }
  State.w0 = RdramWord(pc);
  State.w1 = RdramWord(pc + 4);
  TraceCommand(State.DListDepth, pc);
}

inline void DispatchCommand() { State.CommandTable[State.w0 >> 24](); }

inline void AdvanceCommand() { State.DListStack[State.DListDepth] += 8; }

inline uint32_t ResolveSegmented(uint32_t address) {
  return State.SegmentTable[(address >> 24) & 0xF] + (address & 0x00FFFFFF);
}
