// vexto-replay's command line: the options of every mode, read into one
// record, and the exit codes all modes share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "replay/outputs/plugin_messages.h"
#include "replay/playback/capture_replay.h"
#include "replay/tool/frame_debugger.h"

// As comparison tools give them: 1 for a difference, 2 for input that cannot
// be used; so a script that compares frames tells the two apart.
enum ExitCode { Success = 0, FramesDiffer = 1, BadInput = 2, OutputFailure = 3, PluginFailure = 4 };

struct Options {
  std::string input;
  std::string raw;
  std::optional<uint32_t> start;
  std::optional<uint32_t> viWidth;
  std::string output;
  std::string frames;
  std::string contactSheet;
  std::string plugin;
  std::string expect;
  std::string report;
  std::optional<uint32_t> tolerance;
  std::string size;
  std::string writeCapture;
  bool writeCaptureMode = false;  // --write-capture was given, with a name or not
  WindowSize window;
  bool list = false;
  FrameDebugOptions debug;
  bool info = false;
  bool help = false;
  bool version = false;
};

// Prints "vexto-replay: message" on stderr and gives code back.
int Fail(int code, const std::string& message);

// The plugin's messages of a replay on stderr, a line a text with its count.
void TellMessages(const MessageCounts& counts);

// Decimal, or hexadecimal after 0x.
std::optional<uint32_t> ParseNumber(const std::string& text);

// Returns an error message, empty when the options are sound.
std::string ParseOptions(int argc, char** argv, Options* options);

// "1,3-5" as a flag per frame; an error message, empty when it is sound.
std::string SelectFrames(const std::string& list, size_t count, std::vector<bool>* selected);
