/*
 * Copies the bytes before capture.records, then goes through the events and copies those that
 * belong in the cut, all through one reused buffer. WriteWholeFile supplies the stream and learns
 * from the lambda's result whether reading and copying succeeded.
 */
#include "replay/outputs/capture_trim.h"

#include <vector>

#include "files/output_file.h"

bool WriteTrimmedCapture(const Capture& capture, size_t first, size_t last, const std::string& path,
                         std::string* error) {
  std::string readError;
  auto copy = [&](std::FILE* out, uint64_t offset, uint64_t length, std::vector<uint8_t>* bytes) {
    bytes->resize(length);
    if (!ReadCaptureBytes(capture, offset, length, bytes->data())) {
      readError = capture.file + ": cannot be read again at byte " + std::to_string(offset);
      return false;
    }
    return std::fwrite(bytes->data(), 1, length, out) == length;
  };
  std::string failure;
  const bool written = WriteWholeFile(path, [&](std::FILE* out) {
    std::vector<uint8_t> bytes;
    // The header and the carried state, as they stand.
    bool fine = copy(out, 0, capture.records, &bytes);
    size_t frame = 1;
    const bool read = VisitCaptureEvents(capture, false, [&](const CaptureEvent& event) {
      // frame is the number of the next UpdateScreen. With first 3 and last 4, screens 1 and 2 are
      // dropped, 3 and 4 are copied, and frame 5 ends the visit.
      const bool shown = event.type == UpdateScreenRecord;
      if (!shown || frame >= first) fine = fine && copy(out, event.offset, event.size, &bytes);
      if (shown) ++frame;
      return fine && frame <= last;
    }, &readError);
    return read && fine;
  }, &failure);
  if (!readError.empty()) {
    *error = readError;
    return false;
  }
  if (!written) *error = "cannot write " + path + ": " + failure;
  return written;
}
