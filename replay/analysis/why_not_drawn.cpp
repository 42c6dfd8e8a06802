#include "replay/analysis/why_not_drawn.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "replay/playback/picture_readback.h"

namespace {
// The depth worked out and the rasteriser's part in the fifth decimal (llvmpipe):
// a triangle no deeper than this behind the buffer's value reached it.
constexpr float DepthSlack = 1e-4f;

std::string Format(const char* format, auto... values) {
  char text[200];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

bool Inside(const int32_t box[4], double x, double y) {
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
  const double px = x + 0.5, py = PictureHeight() - y - 0.5;  // GL's window y counts up
  batchStart = candidates.size();
  for (const BatchTriangle& triangle : triangles) {
    // The point of the whole triangle, clipped by nothing, that falls on the
    // pixel; none when the triangle does not cover it.
    const std::optional<PixelHit> hit = HitAt(transform, triangle.positions, px, py);
    if (!hit) continue;
    Candidate candidate{draw, triangle, {}, std::nullopt};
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
    }
    candidates.push_back(std::move(candidate));
  }
}

void PixelQuestion::DrawStands(const Draw& draw, const std::array<uint8_t, 4>& colour, float depth,
                               const std::function<std::string(const Draw&)>& describe) {
  const bool changed = colour != before;
  before = colour;
  if (draw.kind != DrawKind::TriangleBatch) {
    if (changed && standing) {
      candidates[*standing].verdict = "drawn, then overdrawn by " + describe(draw);
      standing.reset();
    }
    return;
  }
  // The batch's triangles that reached the depth test: those deeper than
  // what the depth buffer now holds failed it; of the others the one at the
  // buffer's depth is drawn last, and the rest were drawn under it.
  const bool depthTest = glIsEnabled(GL_DEPTH_TEST);
  std::optional<size_t> winner;
  double nearest = INFINITY;
  for (size_t i = batchStart; i < candidates.size(); ++i) {
    Candidate& candidate = candidates[i];
    if (!candidate.depth || candidate.draw.number != draw.number) continue;
    if (depthTest && *candidate.depth > depth + DepthSlack) {
      candidate.verdict = Format("failed the depth test: its depth %.6f, the depth buffer's %.6f", *candidate.depth,
                                 depth);
      continue;
    }
    const double distance = depthTest ? std::fabs(double{*candidate.depth} - depth) : 0;
    if (distance <= nearest) {
      nearest = distance;
      winner = i;
    }
  }
  for (size_t i = batchStart; winner && i < candidates.size(); ++i) {
    Candidate& candidate = candidates[i];
    if (!candidate.depth || !candidate.verdict.empty() || candidate.draw.number != draw.number || i == winner) continue;
    candidate.verdict = Format("drawn, then overdrawn by the triangle of command %u in the same batch",
                               candidates[*winner].triangle.command);
  }
  if (standing && (winner || changed)) {
    candidates[*standing].verdict = "drawn, then overdrawn by " + describe(draw);
    standing.reset();
  }
  if (winner) standing = winner;
}

std::string PixelQuestion::Report(size_t frame, const std::function<std::string(const Draw&)>& describe) const {
  std::string text = Format("# why pixel %u,%u of frame %zu shows %u %u %u\n", x, y, frame + 1, before[0], before[1],
                            before[2]);
  if (candidates.empty()) return text + "no triangle of the frame covers it\n";
  for (size_t i = 0; i < candidates.size(); ++i) {
    const Candidate& candidate = candidates[i];
    const BatchTriangle& triangle = candidate.triangle;
    text += Format("the triangle of command %u, vertices %u %u %u, in ", triangle.command, triangle.vertices[0],
                   triangle.vertices[1], triangle.vertices[2]) +
            describe(candidate.draw) + ": ";
    if (standing == i) {
      text += "drawn; the pixel shows it\n";
    } else {
      text += (candidate.verdict.empty() ? std::string("drawn, with no change to the pixel") : candidate.verdict) + "\n";
    }
  }
  return text;
}
