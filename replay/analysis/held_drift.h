// What GL holds at a command boundary, a line each, judged: each fact
// against what the plugin's records make it hold (the lighting and depth
// enables, the lights, the colour and normal last sent, the batch drawn
// last, the viewport and scissor box the plugin sent), or against what the
// plugin leaves there at every command (replay/analysis/gl_facts.h).
#pragma once

#include <string>
#include <vector>

#include "replay/analysis/frame_state.h"

struct HeldLine {
  std::string fact;   // "GL_DEPTH_FUNC: GL_LEQUAL"
  std::string drift;  // what it should be and why; empty when GL holds that
};

std::vector<HeldLine> GLHeldLines(const FrameState& state);
