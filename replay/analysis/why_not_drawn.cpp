/*
 * Follows one pixel through a frame and gives each triangle covering it a verdict. FrameStarts
 * resets the record; BatchComes, run before a batch is drawn, reads GL's state and the stored
 * depth and settles the triangles that clipping or the scissor box removes. AfterDraw then replays
 * the depth test over the rest and moves standing to the last one that wrote. Report prints the
 * outcome. The calls must keep that order, since AfterDraw relies on the depth state and
 * batchStart that BatchComes left.
 */
#include "replay/analysis/why_not_drawn.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "replay/analysis/gl_facts.h"
#include "replay/playback/picture_readback.h"

namespace {
// Cuts its result at 239 characters, so texts of unknown length, such as what describe returns,
// are joined as strings outside it.
std::string Format(const char* format, auto... values) {
  char text[240];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// What the depth buffer holds at the pixel, in its steps.
uint32_t HeldStep(uint32_t x, uint32_t y, uint32_t bits) {
  GLuint value = 0;
  glReadPixels(static_cast<GLint>(x), static_cast<GLint>(PictureHeight() - 1 - y), 1, 1, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, &value);
  // GL scales the depth to the full 32 bits, so the top bits are the step: with 24 bits, the value
  // is shifted right by 8. Zero bits is handled apart because a shift by 32 is undefined.
  return bits ? value >> (32 - bits) : 0;
}

uint32_t StepOf(double depth, uint32_t bits) {
  const double largest = std::ldexp(1.0, static_cast<int>(bits)) - 1;
  // With 16 bits, a depth of 0.5 gives 0.5 * 65535 = 32767.5, which rounds to step 32768.
  return static_cast<uint32_t>(std::lround(std::clamp(depth, 0.0, 1.0) * largest));
}

// Whether GL's depth function passes a step against the one held, and the
// steps it passes.
bool Passes(uint32_t function, uint32_t step, uint32_t held) {
  switch (function) {
    case GL_NEVER: return false;
    case GL_LESS: return step < held;
    case GL_EQUAL: return step == held;
    case GL_LEQUAL: return step <= held;
    case GL_GREATER: return step > held;
    case GL_NOTEQUAL: return step != held;
    case GL_GEQUAL: return step >= held;
    default: return true;
  }
}
const char* StepsPassed(uint32_t function) {
  switch (function) {
    case GL_NEVER: return "no step";
    case GL_LESS: return "only a nearer step";
    case GL_EQUAL: return "only the same step";
    case GL_LEQUAL: return "only a step as near or nearer";
    case GL_GREATER: return "only a farther step";
    case GL_NOTEQUAL: return "only another step";
    case GL_GEQUAL: return "only a step as far or farther";
    default: return "every step";
  }
}

bool Inside(const int32_t box[4], double x, double y) {
  // The left and bottom edges belong to the box, the right and top ones do not: a box at x 0, 320
  // wide, takes 319.5 but not 320.
  return x >= box[0] && x < box[0] + box[2] && y >= box[1] && y < box[1] + box[3];
}
}  // namespace

void PixelQuestion::FrameStarts(const std::array<uint8_t, 4>& colour) {
  candidates.clear();
  standing.reset();
  before = colour;
}

void PixelQuestion::BatchComes(const Draw& draw, const std::vector<BatchTriangle>& triangles) {
  const GLTransform transform = ReadGLTransform();
  GLint scissor[4];
  glGetIntegerv(GL_SCISSOR_BOX, scissor);
  const bool scissored = glIsEnabled(GL_SCISSOR_TEST);
  // Tests the pixel's centre. In a picture 240 high, the top row, y 0, lies at window y 239.5.
  const double px = x + 0.5, py = PictureHeight() - y - 0.5;  // GL's window y counts up
  batchStart = candidates.size();
  GLint bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &bits);
  depthBits = static_cast<uint32_t>(std::clamp(bits, 0, 32));
  // Read before the batch is drawn, because its own depth writes would replace the value its
  // triangles are tested against.
  held = HeldStep(x, y, depthBits);
  depthTest = glIsEnabled(GL_DEPTH_TEST);
  GLint function = GL_LESS;
  glGetIntegerv(GL_DEPTH_FUNC, &function);
  depthFunction = static_cast<uint32_t>(function);
  GLboolean mask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  depthMask = mask;
  for (const BatchTriangle& triangle : triangles) {
    // The point of the whole triangle, clipped by nothing, that falls on the
    // pixel; none when the triangle does not cover it.
    const std::optional<PixelHit> hit = HitAt(transform, triangle.positions, px, py);
    if (!hit) continue;
    Candidate candidate{draw, triangle, {}, std::nullopt};
    // The first check that fails names the verdict. Such a candidate keeps an empty depth, which
    // is how AfterDraw knows to pass over it.
    if (!Inside(transform.viewport, px, py)) {
      const int32_t* v = transform.viewport;
      candidate.verdict = Format("outside the viewport (window x %d y %d, %d x %d)", v[0], v[1], v[2], v[3]);
    } else if (!hit->InsideDepthRange()) {
      candidate.verdict = hit->ndcDepth > 1 ? "clipped by the far plane" : "clipped by the near plane";
    } else if (scissored && !Inside(scissor, px, py)) {
      candidate.verdict = Format("outside the scissor box (window x %d y %d, %d x %d)", scissor[0], scissor[1],
                                 scissor[2], scissor[3]);
    } else {
      candidate.depth = static_cast<float>(hit->depth);
      candidate.step = StepOf(hit->depth, depthBits);
    }
    candidates.push_back(std::move(candidate));
  }
}

void PixelQuestion::AfterDraw(const Draw& draw, const std::array<uint8_t, 4>& colour,
                               const std::function<std::string(const Draw&)>& describe) {
  const bool changed = colour != before;
  before = colour;
  writes.clear();
  if (draw.kind != DrawKind::TriangleBatch) {
    // Other kinds of draw have no candidates here, so a changed colour is the sign that one
    // covered the pixel.
    if (changed && standing) {
      candidates[*standing].verdict = "drawn, then overdrawn by " + describe(draw);
      standing.reset();
    }
    return;
  }
  // The batch's triangles reach the depth test in order, each against the
  // step the buffer holds by then.
  for (size_t i = batchStart; i < candidates.size(); ++i) {
    Candidate& candidate = candidates[i];
    if (!candidate.depth || candidate.draw.number != draw.number) continue;
    // Take GL_LEQUAL with the mask on and step 1000 held: a triangle at step 900 passes and 900
    // becomes the held step, so a following one at 950 fails.
    if (depthTest && !Passes(depthFunction, candidate.step, held)) {
      candidate.verdict = Format("failed the depth test: its depth %.6f, the depth buffer's %.6f", *candidate.depth,
                                 held / (std::ldexp(1.0, static_cast<int>(depthBits)) - 1));
      // Explains depths that print differently yet compare equal. In 16 bits, 0.500001 falls in
      // step 32768, and a held 32768 prints as 0.500008; GL_LESS rejects the triangle all the
      // same.
      if (candidate.step == held) {
        candidate.verdict += Format("; both fall in step %u of the %u-bit depth buffer", held, depthBits);
      }
      candidate.verdict += ", and " + GLEnumName(depthFunction) + " passes " + StepsPassed(depthFunction);
      continue;
    }
    // A later triangle that passes covers the one before it, so just the batch's last write is
    // left without a verdict.
    if (!writes.empty()) {
      candidates[writes.back()].verdict =
          Format("drawn, then overdrawn by the triangle of command %u in the same batch", candidate.triangle.command);
    }
    writes.push_back(i);
    // GL writes no depth while the depth test is off, whatever the mask says, so both must be on
    // for the held step to move.
    if (depthTest && depthMask) held = candidate.step;
  }
  // Here standing still names a candidate from an earlier draw, so its verdict must be set before
  // the batch's last write takes its place. A changed colour also ends its standing when no
  // triangle of this batch was found to write.
  if (standing && (!writes.empty() || changed)) {
    candidates[*standing].verdict = "drawn, then overdrawn by " + describe(draw);
    standing.reset();
  }
  if (!writes.empty()) standing = writes.back();
}

std::string PixelQuestion::Report(size_t frame, const std::function<std::string(const Draw&)>& describe) const {
  // Frames are counted from zero inside and from one in the text. The colour shown is the one
  // stored after the latest draw.
  std::string text = Format("# why pixel %u,%u of frame %zu shows %u %u %u\n", x, y, frame + 1, before[0], before[1],
                            before[2]);
  if (candidates.empty()) return text + "no triangle of the frame covers it\n";
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& candidate = candidates[i];
    const BatchTriangle& triangle = candidate.triangle;
    text += Format("the triangle of command %u, vertices %u %u %u, in ", triangle.command, triangle.vertices[0],
                   triangle.vertices[1], triangle.vertices[2]) +
            describe(candidate.draw) + ": ";
    // An empty standing equals no index, so when no triangle's colour remains, no line claims the
    // pixel.
    if (standing == i) {
      text += "drawn; the pixel shows it\n";
    } else {
      text += (candidate.verdict.empty() ? std::string("drawn, with no change to the pixel") : candidate.verdict) + "\n";
    }
  }
  return text;
}
