// Why a pixel the user expected to change shows what it shows: every
// triangle of the frame whose window area covers the pixel, and for each
// that did not leave its colour there, why: outside the scissor box, outside
// the viewport, clipped by the near or far plane, failed the depth test, or
// drawn and then overdrawn. The window area is worked out with GL's own
// matrices and viewport (glGet*), as GL 1.1 transforms a
// vertex (replay/analysis/gl_transform.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "replay/analysis/draw_steps.h"
#include "replay/analysis/gl_transform.h"

// A triangle of the batch about to be drawn, and where GL puts it.
struct BatchTriangle {
  uint32_t command;  // the G_TRI1 that sent it, numbered in the frame
  uint32_t vertices[3];
  std::array<std::array<float, 3>, 3> positions;  // the vertices' x, y, z as sent
  std::array<std::optional<WindowPoint>, 3> corners;
};

// The depth test is judged as GL makes it: in the depth buffer's own
// steps (a window depth d held as d * (2^bits - 1), rounded, through the
// depth range GL holds), with the depth function GL holds for the batch,
// which a write changes only while GL's depth mask lets it.
struct PixelQuestion {
  uint32_t x, y;  // from the picture's top left

  struct Candidate {
    Draw draw;
    BatchTriangle triangle;
    std::string verdict;         // empty while it may still win
    std::optional<float> depth;  // where it reached the depth test
    uint32_t step = 0;           // that depth in the buffer's steps
  };
  std::vector<Candidate> candidates;
  std::optional<size_t> standing;  // the candidate whose colour the pixel holds
  std::array<uint8_t, 4> before{};
  size_t batchStart = 0;  // the first candidate of the batch about to be drawn
  uint32_t depthBits = 0;
  uint32_t held = 0;            // the step the depth buffer holds before the batch
  // The depth test as GL holds it for the batch.
  bool depthTest = false, depthMask = true;
  uint32_t depthFunction = 0;
  std::vector<size_t> writes;   // the candidates of the last batch that passed every test, in order

  void FrameStarts(const std::array<uint8_t, 4>& colour);
  // Before the batch is drawn, with GL's state as the plugin left it for it.
  void BatchComes(const Draw& draw, const std::vector<BatchTriangle>& triangles);
  // After any draw: the pixel's colour as it then stands.
  void AfterDraw(const Draw& draw, const std::array<uint8_t, 4>& colour,
                  const std::function<std::string(const Draw&)>& describe);
  // A line per candidate.
  std::string Report(size_t frame, const std::function<std::string(const Draw&)>& describe) const;
};
