// What the fuzzer feeds the plugin: a header of host settings, then bytes laid
// into RDRAM as they are (RDRAM is word-swapped, so each aligned 32-bit word of
// the input is one word of the emulated machine).
#pragma once

#include <cstddef>
#include <cstdint>

#include "dlist/gbi.h"

struct FuzzHeader {
  uint32_t LoadAddress;  // where the bytes after the header go, taken modulo the RDRAM size
  uint32_t Start;        // the task's display-list address, as the host writes it to DMEM
  uint32_t ViWidth;      // the video width reported before the task
  uint32_t Segments[GBI_SEGMENTS];  // segment bases in force when the task starts (24 bits each)
};

// Runs the input twice, as two tasks of one game, through the plugin's exports
// over 8 MiB of RDRAM, the second with a command trace and an observer of
// the records read. False when a task changed the host's memory (RDRAM, DMEM,
// or any bit of the interrupt register but the display processor's), the
// trace saw a command fetched from outside RDRAM or below the eighth level, a
// record was read from outside RDRAM, or a task's report does not agree with
// RDRAM and the trace on what ended it and how many commands ran. tracedCommands, if given, gets the
// number of commands the second task fetched.
bool RunFuzzInput(const uint8_t* data, size_t size, uint32_t* tracedCommands = nullptr);
