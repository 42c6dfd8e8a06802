// Cutting a capture down to a range of its frames, as a capture of its own.
#pragma once

#include <cstddef>
#include <string>

#include "replay/inputs/capture_reader.h"

// Writes to path a capture whose frames 1 to last - first + 1 draw what
// frames first to last (from 1) of this one drew. The records before the
// first frame stay, without their UpdateScreens, so that the plugin, GL and
// the picture come to that frame as they did; nothing after the last frame
// is kept. False, with error set, when the capture cannot be read again or
// the file cannot be written.
bool WriteTrimmedCapture(const Capture& capture, size_t first, size_t last, const std::string& path,
                         std::string* error);
