// PNG files written on every core: a picture handed over is encoded and
// written by one of a pool of threads while the replay goes on. The pictures
// held at once, waiting or being written, take at most a set number of
// bytes, whatever the number of cores, so memory stays bounded when encoding
// is slower than the replay; a picture larger than that alone is taken when
// none is held. The threads start with the first picture: a process that
// forks a second replay before it writes any has no other thread then, and
// no lock another thread held stays taken in the child.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files/rgba_image.h"

class PictureWriter {
 public:
  // 128 MiB: nine 1920 x 1080 frames, or two of the largest window a replay
  // takes (3840 x 2160).
  static constexpr size_t DefaultBytes = size_t{128} << 20;
  // threads 0: one a core.
  explicit PictureWriter(size_t bytes = DefaultBytes, unsigned threads = 0) : bytes_(bytes), threadCount_(threads) {}
  ~PictureWriter();  // waits for every picture handed over
  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  // False once a write has failed: Finish says which.
  bool Write(const std::string& path, const RgbaImage& picture);
  // Waits for every picture handed over; the first failure ("cannot write
  // PATH: why"), empty when there was none.
  std::string Finish();
  // The most bytes held at once so far.
  size_t PeakBytes();

  // What a picture holds while it waits and is written: its RGBA pixels and
  // the RGB copy its PNG is encoded from.
  static size_t HeldBytes(const RgbaImage& picture) { return picture.pixels.size() / 4 * 7; }

 private:
  void Work();
  const size_t bytes_;
  const unsigned threadCount_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::string, RgbaImage>> waiting_;
  size_t writing_ = 0;
  size_t held_ = 0, peak_ = 0;
  bool stopping_ = false;
  std::string failure_;
  std::vector<std::thread> threads_;
};
