// libFuzzer entry over --write-capture: any capture the reader accepts, cut
// to a range of its frames that the input's last two bytes choose, must read
// back whole, with that many frames.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "replay/inputs/capture_reader.h"
#include "replay/outputs/capture_trim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Capture capture;
  ParseCapture({data, data + size - 2}, "input.vxcap", &capture);
  if (capture.frames == 0) return 0;
  const size_t first = 1 + data[size - 2] % capture.frames;
  const size_t last = first + data[size - 1] % (capture.frames - first + 1);
  static const std::string path = "trimmed-" + std::to_string(getpid()) + ".vxcap";
  std::string error;
  if (!WriteTrimmedCapture(capture, first, last, path, &error)) __builtin_trap();
  Capture trimmed;
  if (!LoadCapture(path, &trimmed, &error) || !trimmed.damage.empty() || trimmed.frames != last - first + 1) {
    __builtin_trap();
  }
  // Gone after each input: a session leaves nothing beside its findings.
  std::remove(path.c_str());
  return 0;
}
