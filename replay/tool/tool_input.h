// The input every mode starts from, a scene, a capture or an RDRAM image,
// loaded as the options name it, and the frames the options choose of it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "replay/inputs/capture_reader.h"
#include "replay/tool/options.h"
#include "scenes/scene.h"

struct ToolInput {
  Scene scene;
  Capture capture;
  bool isCapture = false;
  size_t frameCount = 0;
  std::string name;  // the input's file name without extension
};

// Loads the input and prints its warnings; false, with *exitCode set, when
// it cannot be used or is no capture where an option needs one.
bool LoadToolInput(const Options& options, ToolInput* input, int* exitCode);

// The frames --frames, --until or --state choose, a flag each; false, with
// *exitCode set, when the options cannot choose them.
bool ChooseFrames(const Options& options, const ToolInput& input, std::vector<bool>* selected, int* exitCode);
