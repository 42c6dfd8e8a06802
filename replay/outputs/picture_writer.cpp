/*
 * A bounded queue between the replay and its encoding threads: Write copies a picture in, Work
 * takes it out and encodes it without the lock, and Finish waits until none is left. mutex_ guards
 * the queue, the byte counts and the failure; one condition variable serves all the waiters, hence
 * notify_all.
 */
#include "replay/outputs/picture_writer.h"

#include <algorithm>

#include "files/png_image.h"

PictureWriter::~PictureWriter() {
  Finish();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

bool PictureWriter::Write(const std::string& path, const RgbaImage& picture) {
  // threads_ is read and filled without the lock, so Write must not be called from two threads at
  // once.
  if (threads_.empty()) {
    const unsigned cores = threadCount_ ? threadCount_ : std::thread::hardware_concurrency();
    for (unsigned i = 0; i < (cores ? cores : 1); ++i) threads_.emplace_back([this] { Work(); });
  }
  const size_t bytes = HeldBytes(picture);
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return held_ == 0 || held_ + bytes <= bytes_ || !failure_.empty(); });
  if (!failure_.empty()) return false;
  held_ += bytes;
  peak_ = std::max(peak_, held_);
  waiting_.emplace_back(path, picture);
  lock.unlock();
  changed_.notify_all();
  return true;
}

std::string PictureWriter::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return waiting_.empty() && writing_ == 0; });
  return failure_;
}

size_t PictureWriter::PeakBytes() {
  std::lock_guard<std::mutex> lock(mutex_);
  return peak_;
}

void PictureWriter::Work() {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
    // An empty queue here means stopping_ is set; pictures still waiting are written first.
    if (waiting_.empty()) return;
    auto [path, picture] = std::move(waiting_.front());
    waiting_.pop_front();
    // Raised under the same lock as the pop; otherwise Finish could see an empty queue while this
    // picture is still unwritten.
    ++writing_;
    lock.unlock();
    changed_.notify_all();
    std::string failure;
    const bool written = WritePng(path, picture, &failure);
    lock.lock();
    --writing_;
    held_ -= HeldBytes(picture);
    if (!written && failure_.empty()) failure_ = "cannot write " + path + ": " + failure;
    lock.unlock();
    changed_.notify_all();
  }
}
