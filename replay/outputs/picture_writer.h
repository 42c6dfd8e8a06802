// PNG files written on every core: a picture handed over is encoded and
// written by one of a pool of threads while the replay goes on. At most two
// pictures a thread wait, so memory stays bounded when encoding is slower
// than the replay.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/rgba_image.h"

class PictureWriter {
 public:
  PictureWriter();
  ~PictureWriter();  // waits for every picture handed over
  PictureWriter(const PictureWriter&) = delete;
  PictureWriter& operator=(const PictureWriter&) = delete;

  // False once a write has failed: Finish says which.
  bool Write(const std::string& path, const RgbaImage& picture);
  // Waits for every picture handed over; the first failure ("cannot write
  // PATH: why"), empty when there was none.
  std::string Finish();

 private:
  void Work();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::pair<std::string, RgbaImage>> waiting_;
  size_t writing_ = 0;
  bool stopping_ = false;
  std::string failure_;
  std::vector<std::thread> threads_;
};
