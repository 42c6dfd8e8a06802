// One number per frame, as a regression farm keeps: equal pictures give
// equal hashes, and a picture read back from its PNG gives the same one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "files/rgba_image.h"
#include "replay/playback/replay.h"

uint64_t FrameHash(const RgbaImage& image);

// --hash: subscribes to print "frame N: HASH" for each frame chosen.
void PrintFrameHashes(ReplayHooks* hooks, std::function<bool(size_t frame)> chosen);
