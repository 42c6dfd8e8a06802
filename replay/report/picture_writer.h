// The report's pictures written on threads of their own while the replay
// goes on: encoding a PNG costs more than drawing the frame it shows.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/rgba_image.h"

struct PictureWriter {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::pair<std::string, RgbaImage>> queue;
  std::vector<std::thread> workers;
  size_t writing = 0;
  bool stopping = false;
  std::string error;  // the first picture that could not be written

  PictureWriter();
  ~PictureWriter();
  // Waits while many pictures are queued, so that memory stays bounded.
  void Write(std::string path, RgbaImage image);
  // Waits until every picture queued is written; the first error, if any.
  std::string Wait();
};
