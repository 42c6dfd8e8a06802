/*
 * Plays scene frames on the host: memory blocks and VI width go in before the task that depends on
 * them, then the picture is read back if wanted and presented. A runner remembers the width it
 * last reported, so it belongs to one host session.
 */
#include "host/scene_runner.h"

void SceneRunner::RunTask(const SceneFrame& frame) {
  for (const MemoryBlock& block : frame.blocks) {
    host_.WriteWords(block.address, block.words.data(), static_cast<uint32_t>(block.words.size()));
  }
  // The optional starts empty and an empty one equals no number, so the first frame's width is
  // reported even when it is 0.
  if (reportedWidth_ != frame.viWidth) {
    host_.SetViWidth(frame.viWidth);
    reportedWidth_ = frame.viWidth;
  }
  host_.RunTask(frame.taskStart);
}

RgbaImage SceneRunner::Run(const SceneFrame& frame) {
  RunTask(frame);
  // Read before Present, while the frame just drawn is still the one in the buffer.
  RgbaImage image = ImageFromGLFrame(host_.ReadFrame(), FrameWidth, FrameHeightPixels);
  host_.Present();
  return image;
}

void SceneRunner::RunWithoutReadBack(const SceneFrame& frame) {
  RunTask(frame);
  host_.Present();
}

std::vector<RgbaImage> RunScene(BundledHost& host, const Scene& scene) {
  SceneRunner runner(host);
  std::vector<RgbaImage> frames;
  for (const SceneFrame& frame : scene.frames) frames.push_back(runner.Run(frame));
  return frames;
}

std::vector<ProbeFailure> CheckProbes(const RgbaImage& frame, const std::vector<PixelProbe>& probes) {
  return CheckProbes(frame.pixels.data(), frame.width, frame.height, probes);
}
