// libFuzzer entry over the capture reader: every record it accepts is applied
// to RDRAM, so a region it should have refused is an out-of-bounds write that
// the sanitizers catch; so is every crash and hang.
#include <string>
#include <vector>

#include "replay/inputs/capture_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<uint8_t> rdram(GBI_LARGEST_RDRAM);
  Capture capture;
  ParseCapture({data, data + size}, "input.vxcap", &capture);
  size_t frames = 0;
  std::string error;
  const bool read = VisitCaptureEvents(capture, true, [&](const CaptureEvent& event) {
    if (event.type == MemoryRecord) ApplyMemory(event, rdram.data());
    frames += event.type == UpdateScreenRecord;
    return true;
  }, &error);
  if (!read || frames != capture.frames) __builtin_trap();
  return 0;
}
