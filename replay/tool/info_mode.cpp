// --info: what a capture holds, from its own bytes and one replay that
// counts the commands run, drawing nothing: a summary costs less than the
// replay it summarises, and what it holds is bounded whatever the capture.
#include <cstdio>

#include "replay/inputs/capture_info.h"
#include "replay/outputs/plugin_messages.h"
#include "replay/playback/capture_replay.h"
#include "replay/tool/modes.h"
#include "replay/tool/program_files.h"
#include "replay/tool/tool_input.h"

// Prints a summary of a capture and turns the outcome into an exit code. The input is loaded, the
// replay's hooks add up commands and collect plugin messages as tasks run, and only then is the
// description written, since it needs the final total. Messages and errors go to stderr, the
// description to stdout.
const ModeUsage InfoUsage = {
    "vexto-replay --info [--plugin PATH] [--size WxH] CAPTURE\n",
    R"(      --info                print what a capture holds: its games, where they
                            ran and what wrote it and where the replay draws
                            them, its frames, tasks and commands, and its bytes
                            per frame; writes nothing
)",
    R"(  -p, --plugin PATH         the plugin that runs the capture's tasks, drawing
                            nothing, to count their commands (default: as the
                            replay's)
      --size WxH            tell where a replay in a window of this size
                            draws each game
)"};

int RunInfo(const Options& options) {
  ToolInput input;
  if (int code; !LoadToolInput(options, &input, &code)) return code;
  const Capture& capture = input.capture;
  const std::string plugin = options.plugin.empty() ? DefaultPlugin() : options.plugin;
  uint64_t commands = 0;
  ReplayHooks hooks;
  hooks.taskEnded = [&](size_t, const TaskReport& report) { commands += report.CommandsRun; };
  MessageCounts messages;
  hooks.message = [&](size_t frame, const char* caption, const char* text) {
    // The hook counts frames from 0, the messages from 1.
    CountMessage(&messages, frame + 1, caption, text);
  };
  std::string error;
  const ReplayResult result = ReplayCaptureFile(capture, plugin, hooks, &error, options.window, Drawing::Nothing);
  TellMessages(messages);
  // Only a plugin failure ends the run here; with another result the description still follows,
  // with the commands counted so far.
  if (result == ReplayResult::PluginFailed) return Fail(PluginFailure, error);
  auto write = [](const std::string& text) { std::fputs(text.c_str(), stdout); };
  if (!DescribeCapture(capture, commands, options.window, write, &error)) return Fail(BadInput, error);
  std::fflush(stdout);
  // Damage is told last, after the description has been flushed, so a script gets the summary and
  // still sees exit code 2.
  return capture.damage.empty() ? int{Success} : Fail(BadInput, capture.damage);
}
