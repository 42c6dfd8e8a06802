// The window boxes the plugin hands glViewport and glScissor for a viewport
// record and a G_SETSCISSOR, under the screen mapping that stands: x across
// by the screen scale from the picture's left, y from the picture's bottom
// by the scale times the picture's stretch after FrameHeight flips it. Each
// scaled value is formed exactly in double precision and truncated. The
// plugin draws with them; the replay tool checks GL against them.
#pragma once

#include <cstdint>

#include "dlist/gbi.h"
#include "dlist/numbers.h"

struct ScreenMapping {
  float screenScale;
  float pictureStretch;
  uint32_t pictureX, pictureY;  // the picture's corner in the window, y from the bottom
  uint32_t frameHeight;         // console pixels
};

inline float ScaleDown(const ScreenMapping& m) { return m.screenScale * m.pictureStretch; }
inline int32_t WindowX(const ScreenMapping& m, double x) { return TruncateToGLint(m.pictureX + m.screenScale * x); }
inline int32_t WindowY(const ScreenMapping& m, double y) { return TruncateToGLint(m.pictureY + ScaleDown(m) * y); }
inline int32_t Across(const ScreenMapping& m, double pixels) { return TruncateToGLint(m.screenScale * pixels); }
inline int32_t Down(const ScreenMapping& m, double pixels) { return TruncateToGLint(ScaleDown(m) * pixels); }

// From the record's signed scale and translation (quarter pixels).
inline void ViewportBox(const ScreenMapping& m, int16_t scaleX, int16_t scaleY, int16_t centreX, int16_t centreY,
                        int32_t box[4]) {
  const double sx = scaleX / 4.0, sy = scaleY / 4.0, cx = centreX / 4.0, cy = centreY / 4.0;
  box[0] = WindowX(m, cx - sx);
  box[1] = WindowY(m, m.frameHeight - (cy + sy));
  box[2] = Across(m, 2.0 * sx);
  box[3] = Down(m, 2.0 * sy);
}

// From G_SETSCISSOR's words: whole pixels of its corners, the fraction bits
// dropped.
inline void ScissorBox(const ScreenMapping& m, uint32_t w0, uint32_t w1, int32_t box[4]) {
  const int ulx = static_cast<int>(gbi_screen_whole(gbi_screen_x(w0)));
  const int uly = static_cast<int>(gbi_screen_whole(gbi_screen_y(w0)));
  const int lrx = static_cast<int>(gbi_screen_whole(gbi_screen_x(w1)));
  const int lry = static_cast<int>(gbi_screen_whole(gbi_screen_y(w1)));
  box[0] = WindowX(m, ulx);
  box[1] = WindowY(m, static_cast<double>(m.frameHeight) - lry);
  box[2] = Across(m, lrx - ulx);
  box[3] = Down(m, lry - uly);
}
