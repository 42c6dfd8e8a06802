// Where GL puts what it draws, worked out with GL's own matrices and
// viewport (glGet*) as GL 1.1 transforms a vertex: a vertex's
// window position, and the point of a triangle that falls on a pixel, found
// in clip coordinates so that a triangle reaching behind the eye is judged
// right. Nothing of the plugin's arithmetic: only what GL holds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "replay/playback/gl_calls_seen.h"

struct GLTransform {
  float modelView[16], projection[16];  // column after column
  int32_t viewport[4];
  double depthRange[2];
};

// Reads it from the GL context that is current.
GLTransform ReadGLTransform();

// Window x, y (up from the bottom, as GL counts) and depth of a vertex, when
// it lies in front of the eye; whether it lies inside the clip volume.
struct WindowPoint {
  std::array<double, 3> window;
  bool insideClipVolume;
};
std::optional<WindowPoint> WindowOf(const GLTransform& transform, const std::array<float, 3>& vertex);

// The point of a triangle that falls on the window point (x, y): its
// normalised depth (-1 at the near plane, 1 at the far) and window depth;
// none when the triangle does not cover it.
struct PixelHit {
  double ndcDepth;
  double depth;
  bool InsideDepthRange() const { return ndcDepth >= -1 && ndcDepth <= 1; }
};
std::optional<PixelHit> HitAt(const GLTransform& transform, const std::array<std::array<float, 3>, 3>& positions,
                              double x, double y);

// Whether the last quad the plugin sent (a fill rectangle) covers the window
// point (x, y), within the viewport and, when the test is on, the scissor box.
bool QuadCovers(const SentQuad& quad, double x, double y);
