/*
 * Loads the input the options name and turns the frame options into one flag a frame.
 * LoadToolInput must succeed before ChooseFrames runs, since the latter reads the frame count, the
 * capture and its damage from the filled ToolInput. On failure both store what Fail returns in
 * *exitCode and give false, so a caller only passes that code on.
 */
#include "replay/tool/tool_input.h"

#include <cstdio>

#include "replay/inputs/capture_info.h"
#include "replay/inputs/input.h"
#include "replay/inputs/raw_image.h"

bool LoadToolInput(const Options& options, ToolInput* input, int* exitCode) {
  const char* captureOption = options.info                   ? "--info"
                              : !options.size.empty()         ? "--size"
                              : options.writeCaptureMode     ? "--write-capture"
                                                              : nullptr;
  std::string error, warning;
  std::vector<std::string> sceneWarnings;
  // A width of 0 means no window was asked for. This is stored before LoadInput is handed the
  // capture.
  input->capture.windowGiven = options.window.width != 0;
  // With a raw image, start and viWidth are dereferenced unchecked, so both must hold a value by
  // then. That branch leaves isCapture as the caller had it, false by default.
  const bool loaded =
      options.raw.empty()
          ? LoadInput(options.input, &input->scene, &input->capture, &input->isCapture, &sceneWarnings, &error)
          : LoadRawImage(options.raw, *options.start, *options.viWidth, &input->scene, &error, &warning);
  if (!loaded) {
    *exitCode = Fail(BadInput, error);
    return false;
  }
  if (captureOption && !input->isCapture) {
    *exitCode = Fail(BadInput, std::string(captureOption) + " belongs to a capture, and " +
                                   (options.raw.empty() ? options.input : options.raw) + " is none");
    return false;
  }
  if (!warning.empty()) std::fprintf(stderr, "vexto-replay: warning: %s\n", warning.c_str());
  for (const std::string& line : sceneWarnings) std::fprintf(stderr, "vexto-replay: %s\n", line.c_str());
  input->frameCount = input->isCapture ? input->capture.frames : input->scene.frames.size();
  input->name = input->isCapture ? input->capture.name : input->scene.name;
  return true;
}

bool ChooseFrames(const Options& options, const ToolInput& input, std::vector<bool>* selected, int* exitCode) {
  const Capture& capture = input.capture;
  // A frame asked for past the last is where the tasks of a frame never
  // shown would be, if the capture ends with some: said there, and only there.
  auto pastTheEnd = [&](const std::string& failure) {
    // The hint hangs on the wording of the failure: if the searched phrase changes where the
    // message is made, the hint silently disappears.
    const std::string after = input.isCapture ? TasksAfterLastFrame(capture) : "";
    return after.empty() || failure.find(" is asked for, but the input has ") == std::string::npos ? failure
                                                                                                    : failure + "; " + after;
  };
  if (std::string failure = SelectFrames(options.frames, input.frameCount, selected); !failure.empty()) {
    // The frames past a capture's damage are missing because of it.
    if (!capture.damage.empty()) Fail(BadInput, capture.damage);
    *exitCode = Fail(BadInput, pastTheEnd(failure + (capture.damage.empty() ? "" : " whole before the damage")));
    return false;
  }
  // This check gets the frame count and must stay ahead of the indexing below, which tests no
  // range.
  if (std::string failure = CheckFrameDebugOptions(options.debug, input.frameCount, options.list); !failure.empty()) {
    *exitCode = Fail(BadInput, pastTheEnd(failure));
    return false;
  }
  if (const std::optional<size_t> frame = FrameDebugged(options.debug)) {
    if (!options.frames.empty()) {
      *exitCode = Fail(BadInput, "--until and --state choose their frame themselves, not --frames");
      return false;
    }
    // Frames count from 1 and flags from 0: --until 3 on five frames sets element 2 alone.
    selected->assign(input.frameCount, false);
    (*selected)[*frame - 1] = true;
  }
  return true;
}
