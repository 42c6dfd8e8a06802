// --write-capture: a range of a capture's frames as a capture of its own.
#include <algorithm>

#include "files/output_file.h"
#include "replay/outputs/capture_trim.h"
#include "replay/tool/modes.h"
#include "replay/tool/read_files.h"
#include "replay/tool/tool_input.h"

const ModeUsage WriteCaptureUsage = {
    "vexto-replay --write-capture OUT --frames FIRST-LAST CAPTURE\n",
    R"(      --write-capture OUT   write the frames --frames names, one range such as
                            100-200, as a capture of their own, whose frame 1
                            draws what the first of them drew; runs no frame
)",
    R"(  -f, --frames FIRST-LAST   the frames to write
)"};

int RunWriteCapture(const Options& options) {
  ToolInput input;
  // code has no value until a failing call sets it, so it is read only in that branch.
  if (int code; !LoadToolInput(options, &input, &code)) return code;
  std::vector<bool> selected;
  if (int code; !ChooseFrames(options, input, &selected, &code)) return code;
  const Capture& capture = input.capture;
  const size_t selectedCount = static_cast<size_t>(std::count(selected.begin(), selected.end(), true));
  const size_t first = static_cast<size_t>(std::find(selected.begin(), selected.end(), true) - selected.begin());
  // The flags form one range when no false lies between the first true and first + selectedCount.
  // Frames 3, 4 and 6 give first 2 and count 3, and the false at index 4 lies before 5, so they
  // are refused.
  if (std::find(selected.begin() + static_cast<std::ptrdiff_t>(first), selected.end(), false) <
      selected.begin() + static_cast<std::ptrdiff_t>(first + selectedCount)) {
    return Fail(BadInput, "--write-capture takes one range of frames, such as 100-200, found '" + options.frames + "'");
  }
  // Checked before anything is created, so a clash leaves the files that were read as they are.
  if (std::string clash = OverwriteOf(FilesRead(options), "the capture", options.writeCapture); !clash.empty()) {
    return Fail(BadInput, clash);
  }
  if (std::string failure; !PrepareFolderOf(options.writeCapture, &failure)) {
    return Fail(OutputFailure, "cannot write " + options.writeCapture + ": " + failure);
  }
  std::string error;
  // The writer takes frame numbers from 1, both ends included: 100-200 gives first 99 and count
  // 101, hence 100 and 200.
  if (selectedCount > 0 && !WriteTrimmedCapture(capture, first + 1, first + selectedCount, options.writeCapture, &error)) {
    // The exit code depends on how the error text begins.
    return Fail(error.rfind("cannot write", 0) == 0 ? OutputFailure : BadInput, error);
  }
  // A damaged capture still gets its chosen frames written, but the run ends with BadInput.
  return capture.damage.empty() ? int{Success} : Fail(BadInput, capture.damage);
}
