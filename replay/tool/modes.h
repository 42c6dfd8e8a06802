// vexto-replay's modes: the replay (the default), --info and
// --write-capture. Each has its usage and runs on the options as parsed,
// giving the exit code.
#pragma once

#include "replay/tool/options.h"

struct ModeUsage {
  const char* synopsis;  // one line or more, each after "Usage: " or under it
  const char* options;   // the mode's description and its own options
  const char* shared;    // the replay's options it takes too, in its own help
};

extern const ModeUsage ReplayUsage;
extern const ModeUsage InfoUsage;
extern const ModeUsage WriteCaptureUsage;

int RunReplay(const Options& options);
int RunInfo(const Options& options);
int RunWriteCapture(const Options& options);
