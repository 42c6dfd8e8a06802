#include "replay/outputs/frame_hash.h"

#include <cstdio>
#include <cstring>

// Eight bytes at a time, each folded in by a multiply, then mixed so that
// every bit of the state reaches every bit of the result. Not for security:
// for telling frames apart.
uint64_t FrameHash(const RgbaImage& image) {
  constexpr uint64_t Prime = 0x100000001B3ull;
  uint64_t hash = 0xCBF29CE484222325ull ^ (uint64_t{image.width} << 32 | image.height);
  const uint8_t* bytes = image.pixels.data();
  const size_t size = image.pixels.size();
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    hash = (hash ^ word) * Prime;
  }
  for (; i < size; ++i) hash = (hash ^ bytes[i]) * Prime;
  hash ^= hash >> 33;
  hash *= 0xFF51AFD7ED558CCDull;
  hash ^= hash >> 33;
  return hash;
}

void PrintFrameHashes(ReplayHooks* hooks, std::function<bool(size_t frame)> chosen) {
  ReplayHooks printer;
  printer.framePresented = [chosen = std::move(chosen)](size_t frame, const RgbaImage& image) {
    if (chosen(frame)) std::printf("frame %zu: %016llx\n", frame + 1, static_cast<unsigned long long>(FrameHash(image)));
    return true;
  };
  Subscribe(hooks, std::move(printer));
}
