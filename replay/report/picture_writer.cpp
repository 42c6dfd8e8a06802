/*
 * Writes queued pictures on one to four threads. One lock guards the queue, the count being
 * written, the stop flag and the first error, and one condition variable serves workers, Write and
 * Wait alike, hence notify_all throughout.
 */
#include "replay/report/picture_writer.h"

#include <algorithm>

#include "host/png_image.h"

namespace {
constexpr size_t QueueLimit = 32;
}  // namespace

PictureWriter::PictureWriter() {
  // hardware_concurrency may return 0, which the clamp raises to one worker.
  const unsigned count = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  for (unsigned i = 0; i < count; ++i) {
    workers.emplace_back([this] {
      std::unique_lock<std::mutex> held(lock);
      for (;;) {
        changed.wait(held, [this] { return stopping || !queue.empty(); });
        // An empty queue here means stopping is set; pictures still queued at that point are
        // written first.
        if (queue.empty()) return;
        auto [path, image] = std::move(queue.front());
        queue.pop_front();
        // Counted under the same hold of the lock as the pop, or Wait could see an empty queue and
        // return too early.
        ++writing;
        changed.notify_all();
        // Encoding runs unlocked, so the other workers and Write can go on.
        held.unlock();
        std::string failure;
        const bool written = WritePng(path, image, &failure);
        held.lock();
        if (!written && error.empty()) error = "cannot write " + path + ": " + failure;
        --writing;
        changed.notify_all();
      }
    });
  }
}

PictureWriter::~PictureWriter() {
  {
    std::lock_guard<std::mutex> held(lock);
    stopping = true;
  }
  changed.notify_all();
  for (std::thread& worker : workers) worker.join();
}

void PictureWriter::Write(std::string path, RgbaImage image) {
  std::unique_lock<std::mutex> held(lock);
  changed.wait(held, [this] { return queue.size() < QueueLimit; });
  queue.emplace_back(std::move(path), std::move(image));
  changed.notify_all();
}

std::string PictureWriter::Wait() {
  std::unique_lock<std::mutex> held(lock);
  changed.wait(held, [this] { return queue.empty() && !writing; });
  return error;
}
