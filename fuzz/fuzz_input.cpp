#include "fuzz/fuzz_input.h"

#include <algorithm>
#include <cstring>

#include "dlist/gbi.h"
#include "doubles/linked_host.h"

namespace {
constexpr uint32_t RdramSize = GBI_LARGEST_RDRAM;

// Outside the input's bytes RDRAM holds G_ENDDL after G_ENDDL, so that a list
// that runs off its bytes ends there instead of running to the end of memory.
void FillWithEndDl(uint8_t* bytes, uint32_t address, uint32_t length) {
  const uint32_t first = address & ~7u;
  for (uint32_t at = first; at < address + length; at += 8) {
    StoreEmulatedWord(bytes, at, static_cast<uint32_t>(G_ENDDL) << 24);
    StoreEmulatedWord(bytes, at + 4, 0);
  }
}

LinkedHost& Host() {
  static LinkedHost host = [] {
    LinkedHost created;
    FillWithEndDl(created.rdram.data(), 0, RdramSize);
    return created;
  }();
  return host;
}

void PLUGIN_CALL CheckInterrupts() {}

// What the trace saw of a task: the commands fetched, whether each lay wholly
// inside RDRAM at a nesting level the stack holds, and the last of them.
struct TracedTask {
  uint32_t commands;
  bool inside;
  uint32_t lastDepth;
  uint32_t lastAddress;
};

void PLUGIN_CALL CheckTracedCommand(void* context, uint32_t depth, uint32_t address, uint32_t, uint32_t) {
  TracedTask& task = *static_cast<TracedTask*>(context);
  ++task.commands;
  task.inside = task.inside && depth < GBI_LIST_LEVELS && uint64_t{address} + GBI_COMMAND_BYTES <= RdramSize;
  task.lastDepth = depth;
  task.lastAddress = address;
}

// The task's report says what ended it, and RDRAM (and the trace, when the
// task ran traced) bears it out.
bool ReportHolds(const TracedTask* traced) {
  TaskReport report;
  GetTaskReport(&report);
  if (report.CommandsRun > CommandsPerTaskLimit) return false;
  if (traced && report.CommandsRun != traced->commands) return false;
  const bool insideRdram = uint64_t{report.EndAddress} + 8 <= RdramSize;
  const uint32_t w0 = insideRdram ? LoadEmulatedWord(Host().rdram.data(), report.EndAddress) : 0;
  const bool lastTraced = !traced || traced->lastAddress == report.EndAddress;
  switch (report.Ending) {
    case TaskEndedByList:
      return insideRdram && gbi_opcode(w0) == G_ENDDL && lastTraced && (!traced || traced->lastDepth == 0);
    case TaskEndedByNesting:
      return insideRdram && gbi_opcode(w0) == G_DL && gbi_parameter_byte(w0) == G_DL_PUSH && lastTraced &&
             (!traced || traced->lastDepth == 7);
    case TaskEndedByCommandLimit:
      return report.CommandsRun == CommandsPerTaskLimit;
    case TaskEndedOutsideRdram:
      return !insideRdram;
    default:
      return false;
  }
}

// The records a task read: whether each lay wholly inside RDRAM. The observer
// takes no context, so the answer waits here.
bool recordsInside = true;

void CheckRecordRead(uint32_t offset, uint32_t length) {
  recordsInside = recordsInside && uint64_t{offset} + length <= RdramSize;
}

bool RunTask(const FuzzHeader& header, const uint8_t* contents, uint32_t load, uint32_t length) {
  LinkedHost& host = Host();
  const uint32_t interruptBefore = host.miInterrupt;
  ProcessDList();
  return host.miInterrupt == (interruptBefore | MI_INTR_DP) &&
         std::memcmp(host.rdram.data() + load, contents, length) == 0 &&
         LoadEmulatedWord(host.dmem.data(), TaskDataPtrOffset) == header.Start;
}
}  // namespace

bool RunFuzzInput(const uint8_t* data, size_t size, uint32_t* tracedCommands) {
  FuzzHeader header;
  if (tracedCommands) *tracedCommands = 0;
  if (size < sizeof header) return true;
  std::memcpy(&header, data, sizeof header);
  const uint8_t* contents = data + sizeof header;
  const uint32_t load = header.LoadAddress % RdramSize;
  const uint32_t length = static_cast<uint32_t>(std::min<size_t>(size - sizeof header, RdramSize - load));
  LinkedHost& host = Host();
  std::memcpy(host.rdram.data() + load, contents, length);

  LinkedHost::ReloadPlugin();
  InitiateGFX(host.HostRecord(CheckInterrupts));
  RomOpen();
  for (int segment = 0; segment < GBI_SEGMENTS; ++segment) State.SegmentTable[segment] = gbi_segment_base(header.Segments[segment]);
  host.SetWidth(header.ViWidth);
  StoreEmulatedWord(host.dmem.data(), TaskDataPtrOffset, header.Start);
  host.miInterrupt = 0;

  // The second task starts from whatever state the first left behind, and
  // runs traced, with the records it reads observed.
  bool untouched = RunTask(header, contents, load, length) && ReportHolds(nullptr);
  TracedTask traced{0, true, 0, 0};
  SetCommandTrace(CheckTracedCommand, &traced);
  recordsInside = true;
  State.RecordRead = CheckRecordRead;
  untouched = untouched && RunTask(header, contents, load, length) && traced.inside && recordsInside &&
              ReportHolds(&traced);
  if (tracedCommands) *tracedCommands = traced.commands;
  RomClosed();
  FillWithEndDl(host.rdram.data(), load, length);
  return untouched;
}
