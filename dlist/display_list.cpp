#include "dlist/display_list.h"

#include "dlist/gbi.h"
#include "dlist/plugin_state.h"

namespace {
void EndTask(TaskEnding ending, uint32_t address, uint32_t commandsRun, uint32_t jump = NoAddress) {
  State.Report.Ending = ending;
  State.Report.CommandsRun = commandsRun;
  State.Report.EndAddress = address;
  State.Report.JumpAddress = jump;
  State.DListDone = 1;
  ProgramCounterMoved();
}

// The commands of the current run before the one at address.
uint32_t CommandsUpTo(uint32_t address) { return State.CommandsBeforeRun + (address - State.RunStart) / 8; }

// G_DL and G_ENDDL end the run they are part of; opener is the G_DL that
// begins the next one, or NoAddress.
void EndRun(uint32_t opener) {
  State.RunEnd = ProgramCounter();
  State.RunOpener = opener;
  ProgramCounterMoved();
}

// Two instances: with a trace, and without, where nothing is tested for it.
// Only the fetch limit is compared on the way of each command. The run's
// start and count stay in registers here (State gets a copy for the
// handlers that end the task), so that no command waits for a value the one
// before it stored.
template <bool Traced>
void RunCommands() {
  uint32_t runStart = ProgramCounter();
  uint32_t commandsBefore = 0;
  for (;;) {
    if (State.RunEnd != NoAddress) {
      commandsBefore += (State.RunEnd - runStart) / 8 + 1;
      State.RunEnd = NoAddress;
      runStart = ProgramCounter();
    }
    if (State.DListDone) return;
    State.RunStart = runStart;
    State.CommandsBeforeRun = commandsBefore;
    const uint8_t depth = State.DListDepth;
    uint32_t pc = State.DListStack[depth];
    State.FetchLimit = FetchLimitOfRun(runStart, commandsBefore);
    if (uint64_t{pc} + 8 > State.FetchLimit) {
      EndTaskAtFetch();
      return;
    }
    do {
      State.DListStack[depth] = pc;
      State.w0 = RdramWord(pc);
      State.w1 = RdramWord(pc + 4);
      if constexpr (Traced) TraceCommand(depth, pc);
      DispatchCommand();
      pc += 8;
    } while (uint64_t{pc} + 8 <= State.FetchLimit);
    if (!ProgramCounterWasMoved()) State.DListStack[depth] = pc;
  }
}
}  // namespace

void RunDisplayList(uint32_t start) {
  State.DListDepth = 0;
  State.DListStack[0] = start;
  State.DListDone = 0;
  State.RunOpener = NoAddress;
  State.RunEnd = NoAddress;
  State.Report.SkippedRecords = 0;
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

void NoOpCommand() {}

void G_DL_Handler() {
  const uint32_t target = ResolveSegmented(State.w1);
  const uint32_t address = ProgramCounter();
  EndRun(address);
  if ((State.w0 >> 16) & 0xFF) {
    State.DListStack[State.DListDepth] = target;
    return;
  }
  if (State.DListDepth >= 7) {
    EndTask(TaskEndedByNesting, address, CommandsUpTo(address) + 1);
    return;
  }
  State.DListStack[State.DListDepth] = address + 8;
  ++State.DListDepth;
  State.DListStack[State.DListDepth] = target;
}

void G_ENDDL_Handler() {
  const uint32_t address = ProgramCounter();
  EndRun(NoAddress);
  if (State.DListDepth > 0) {
    --State.DListDepth;
  } else {
    EndTask(TaskEndedByList, address, CommandsUpTo(address) + 1);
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
}
