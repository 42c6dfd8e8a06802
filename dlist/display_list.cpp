#include "dlist/display_list.h"

#include "dlist/gbi.h"
#include "dlist/plugin_state.h"

// A run is the commands that follow one another at one level, each moving
// the program counter by 8; only G_DL and G_ENDDL move it otherwise, and so
// begin a new run. The commands of a run are counted by the program
// counter's distance from its start, at those two and at the task's end, and
// the task's allowance of commands becomes an address: the fetch limit, which
// the one comparison on the way of each command tests together with the end
// of RDRAM.
namespace {
// The commands of the current run before the one at address.
uint32_t CommandsUpTo(uint32_t address) { return State.CommandsBeforeRun + (address - State.RunStart) / 8; }

// G_DL and G_ENDDL end the run they are part of; the commands the task has
// run with them.
uint32_t EndRun(uint32_t address) { return CommandsUpTo(address) + 1; }

// A run begins at start, after commandsBefore commands and the G_DL opener
// (or NoAddress). Its fetches end at the end of RDRAM or at the command after
// which the task has run CommandsPerTaskLimit commands, whichever comes
// first. The values come in registers: read back at once from State, each
// run would wait for the stores of the one before. And the allowance picks
// the limit by a branch, not as a value: the end of RDRAM comes first in all
// but a list that runs away, so the usual limit waits for no count. Inlined
// in G_DL and G_ENDDL, where a call of its own cost a fifth of a nested list's
// time.
[[gnu::always_inline]] inline void StartRun(uint32_t start, uint32_t commandsBefore, uint32_t opener) {
  State.RunStart = start;
  State.CommandsBeforeRun = commandsBefore;
  State.RunOpener = opener;
  const uint32_t rdramEnd = State.RdramSize;
  const uint32_t allowance = CommandsPerTaskLimit - commandsBefore;
  const uint32_t roomInRdram = start < rdramEnd ? (rdramEnd - start) / 8 : 0;
  if (allowance >= roomInRdram) [[likely]] {
    // Stored only when it changes: the loop reads it right after, and a
    // value that has to be forwarded from a store just made comes later.
    if (State.FetchLimit != rdramEnd) State.FetchLimit = rdramEnd;
  } else {
    State.FetchLimit = start + 8 * allowance;  // below start + 8 * roomInRdram
  }
}

void EndTask(TaskEnding ending, uint32_t address, uint32_t commandsRun, uint32_t jump = NoAddress) {
  State.Report.Ending = ending;
  State.Report.CommandsRun = commandsRun;
  State.Report.EndAddress = address;
  State.Report.JumpAddress = jump;
  State.DListDone = 1;
  State.FetchLimit = 0;
}

// Two instances: with a trace, and without, where nothing is tested for it.
// Each a function of its own, never inlined, so that the code around a call
// cannot move its loop; the loop starts a 64-byte block of its own
// (CMakeLists.txt), and scripts/fetch-loop-place.py finds it by the name.
template <bool Traced>
[[gnu::noinline]] void RunCommands() {
  for (;;) {
    const uint32_t pc = ProgramCounter();
    if (uint64_t{pc} + 8 > State.FetchLimit) break;
    State.w0 = RdramWord(pc);
    State.w1 = RdramWord(pc + 4);
    if constexpr (Traced) TraceCommand(State.DListDepth, pc);
    DispatchCommand();
  }
  if (!State.DListDone) EndTaskAtFetch();
}
}  // namespace

void RunDisplayList(uint32_t start) {
  State.DListDepth = 0;
  State.DListStack[0] = start;
  State.DListDone = 0;
  State.Report.SkippedRecords = 0;
  StartRun(start, 0, NoAddress);
  if (State.Trace) {
    RunCommands<true>();
  } else {
    RunCommands<false>();
  }
}

void EndTaskAtFetch() {
  const uint32_t pc = ProgramCounter();
  if (RdramHolds(pc, 8)) {
    EndTask(TaskEndedByCommandLimit, pc, CommandsUpTo(pc));
  } else {
    EndTask(TaskEndedOutsideRdram, pc, CommandsUpTo(pc), pc == State.RunStart ? State.RunOpener : NoAddress);
  }
  State.w0 = 0;
  State.w1 = 0;
}

void NoteSkippedRecord(uint32_t address) {
  TaskReport& report = State.Report;
  if (report.SkippedRecords++ == 0) {
    report.SkippedCommand = State.w0 >> 24;
    report.SkippedCommandAddress = ProgramCounter();
    report.SkippedRecordAddress = address;
  }
}

void NoOpCommand() { AdvanceCommand(); }

void G_DL_Handler() {
  const uint32_t target = ResolveSegmented(State.w1);
  const uint32_t address = ProgramCounter();
  const uint32_t commandsRun = EndRun(address);
  if (gbi_parameter_byte(State.w0) != G_DL_PUSH) {
    State.DListStack[State.DListDepth] = target;
    StartRun(target, commandsRun, address);
    return;
  }
  if (State.DListDepth + 1 >= GBI_LIST_LEVELS) {
    EndTask(TaskEndedByNesting, address, commandsRun);
    return;
  }
  AdvanceCommand();
  ++State.DListDepth;
  State.DListStack[State.DListDepth] = target;
  StartRun(target, commandsRun, address);
}

void G_ENDDL_Handler() {
  const uint32_t address = ProgramCounter();
  const uint32_t commandsRun = EndRun(address);
  if (State.DListDepth > 0) {
    --State.DListDepth;
    StartRun(ProgramCounter(), commandsRun, NoAddress);
  } else {
    EndTask(TaskEndedByList, address, commandsRun);
  }
}

void G_MOVEWORD_Handler() {
  switch (gbi_moveword_index(State.w0)) {
    case G_MW_NUMLIGHT:
      State.LightCount = static_cast<uint8_t>(gbi_numlights_field(State.w1) - 1);
      State.DirtyFlags |= LightsChanged;
      break;
    case G_MW_SEGMENT:
      State.SegmentTable[gbi_moveword_segment(State.w0)] = gbi_segment_base(State.w1);
      break;
    default:
      break;
  }
  AdvanceCommand();
}
