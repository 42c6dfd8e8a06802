/*
 * Runs a bounded queue between the side that hands over pictures and a pool of threads that run
 * Work. mutex_ guards the queue, the counter, the stop flag and the first failure; changed_ is the
 * one signal for all their changes, so each waiter tests its own condition again.
 */
#include "replay/outputs/picture_writer.h"

#include "host/png_image.h"

PictureWriter::PictureWriter() {
  const unsigned cores = std::thread::hardware_concurrency();
  for (unsigned i = 0; i < (cores ? cores : 1); ++i) threads_.emplace_back([this] { Work(); });
}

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
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [&] { return waiting_.size() < 2 * threads_.size() || !failure_.empty(); });
  if (!failure_.empty()) return false;
  waiting_.emplace_back(path, picture);
  lock.unlock();
  changed_.notify_all();
  return true;
}

std::string PictureWriter::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  // An empty queue is not enough: a picture already taken is counted in writing_ until its file is
  // done.
  changed_.wait(lock, [&] { return waiting_.empty() && writing_ == 0; });
  return failure_;
}

void PictureWriter::Work() {
  for (;;) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
    // An empty queue here means stopping_ is set, so pictures still queued are written before the
    // threads end.
    if (waiting_.empty()) return;
    auto [path, picture] = std::move(waiting_.front());
    waiting_.pop_front();
    ++writing_;
    // Encoding runs unlocked, so the threads work side by side.
    lock.unlock();
    changed_.notify_all();
    std::string failure;
    const bool written = WritePng(path, picture, &failure);
    lock.lock();
    --writing_;
    if (!written && failure_.empty()) failure_ = "cannot write " + path + ": " + failure;
    lock.unlock();
    changed_.notify_all();
  }
}
