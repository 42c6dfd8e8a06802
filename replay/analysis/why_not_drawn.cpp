#include "replay/analysis/why_not_drawn.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "host/bundled_host.h"

namespace {
// Feedback's depth and the rasteriser's part in the fifth decimal (llvmpipe):
// a triangle no deeper than this behind the buffer's value reached it.
constexpr float DepthSlack = 1e-4f;

std::string Format(const char* format, auto... values) {
  char text[200];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// A vertex through the model-view and projection matrices (column after
// column, as GL holds them): its clip coordinates.
std::array<double, 4> Clip(const float modelView[16], const float projection[16], const std::array<float, 3>& v) {
  double eye[4], clip[4];
  for (int row = 0; row < 4; ++row) {
    eye[row] = modelView[row] * v[0] + modelView[4 + row] * v[1] + modelView[8 + row] * v[2] + modelView[12 + row];
  }
  for (int row = 0; row < 4; ++row) {
    clip[row] = projection[row] * eye[0] + projection[4 + row] * eye[1] + projection[8 + row] * eye[2] +
                projection[12 + row] * eye[3];
  }
  return {clip[0], clip[1], clip[2], clip[3]};
}

bool Inside(const GLint box[4], double x, double y) {
  return x >= box[0] && x < box[0] + box[2] && y >= box[1] && y < box[1] + box[3];
}
}  // namespace

void PixelQuestion::FrameStarts(const std::array<uint8_t, 4>& colour) {
  candidates.clear();
  standing.reset();
  before = colour;
}

void PixelQuestion::BatchComes(const Draw& draw, const std::vector<BatchTriangle>& triangles) {
  float modelView[16], projection[16];
  GLint viewport[4], scissor[4];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  glGetIntegerv(GL_VIEWPORT, viewport);
  glGetIntegerv(GL_SCISSOR_BOX, scissor);
  const bool scissored = glIsEnabled(GL_SCISSOR_TEST);
  const double px = x + 0.5, py = FrameHeightPixels - y - 0.5;  // GL's window y counts up
  batchStart = candidates.size();
  for (const BatchTriangle& triangle : triangles) {
    // Its whole window area, clipped by nothing: where each corner would land
    // through the viewport. A corner at or behind the eye has none.
    double corner[3][3];
    bool inFront = true;
    for (int i = 0; i < 3; ++i) {
      const std::array<double, 4> c = Clip(modelView, projection, triangle.positions[i]);
      inFront = inFront && c[3] > 0;
      corner[i][0] = viewport[0] + (c[0] / c[3] + 1) * viewport[2] / 2;
      corner[i][1] = viewport[1] + (c[1] / c[3] + 1) * viewport[3] / 2;
      corner[i][2] = c[2] / c[3];
    }
    const std::optional<float> clipped = DepthAt(triangle.window, static_cast<float>(px), static_cast<float>(py));
    std::optional<double> ndcDepth;
    if (inFront) {
      const WindowCorners whole = {{static_cast<float>(corner[0][0]), static_cast<float>(corner[0][1]),
                                    static_cast<float>(corner[0][2])},
                                   {static_cast<float>(corner[1][0]), static_cast<float>(corner[1][1]),
                                    static_cast<float>(corner[1][2])},
                                   {static_cast<float>(corner[2][0]), static_cast<float>(corner[2][1]),
                                    static_cast<float>(corner[2][2])}};
      if (const std::optional<float> depth = DepthAt(whole, static_cast<float>(px), static_cast<float>(py))) {
        ndcDepth = *depth;
      }
    }
    // Not over the pixel at all; a triangle that crosses the eye plane is
    // judged by what clipping leaves of it.
    if (!ndcDepth && !clipped) continue;
    Candidate candidate{draw, triangle, {}, std::nullopt};
    if (!Inside(viewport, px, py)) {
      candidate.verdict = Format("outside the viewport (window x %d y %d, %d x %d)", viewport[0], viewport[1],
                                 viewport[2], viewport[3]);
    } else if (!clipped) {
      candidate.verdict = ndcDepth && *ndcDepth > 1 ? "clipped by the far plane" : "clipped by the near plane";
    } else if (scissored && !Inside(scissor, px, py)) {
      candidate.verdict = Format("outside the scissor box (window x %d y %d, %d x %d)", scissor[0], scissor[1],
                                 scissor[2], scissor[3]);
    } else {
      candidate.depth = clipped;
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
