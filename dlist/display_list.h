// The fetch-and-dispatch loop, segmented addresses and the control commands.
#pragma once

#include <algorithm>
#include <cstdint>

#include "dlist/emulated_memory.h"
#include "dlist/plugin_state.h"

void BuildCommandTable();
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
// the handlers, so they are defined here to be inlined there.
//
// The fetch loop keeps the program counter in a register, stores it in
// DListStack before each handler and moves it on by one command after each.
// So a handler leaves the program counter alone unless it moves it in another
// way: G_DL and G_ENDDL, and a run of G_TRI1, which consumes the commands
// after its own. Such a handler writes DListStack and calls
// ProgramCounterMoved, and the loop reads the program counter back.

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

// Moves past a command that a handler consumes besides its own.
inline void AdvanceCommand() { State.DListStack[State.DListDepth] += 8; }

// A fetch limit of 0 stops the loop's fetches until it has read the program
// counter back and set the limit again. While a handler runs the limit is
// never 0: the loop fetched its command below it.
inline void ProgramCounterMoved() { State.FetchLimit = 0; }
inline bool ProgramCounterWasMoved() { return State.FetchLimit == 0; }

// The end of a run's fetches: the end of RDRAM, or the command after which
// the task has run CommandsPerTaskLimit commands. Summed in 64 bits, where it
// cannot wrap.
inline uint32_t FetchLimitOfRun(uint32_t runStart, uint32_t commandsBefore) {
  const uint64_t allowance = uint64_t{runStart} + 8 * uint64_t{CommandsPerTaskLimit - commandsBefore};
  return static_cast<uint32_t>(std::min<uint64_t>(State.RdramSize, allowance));
}

inline uint32_t ResolveSegmented(uint32_t address) {
  return State.SegmentTable[(address >> 24) & 0xF] + (address & 0x00FFFFFF);
}
