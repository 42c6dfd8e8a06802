// One draw seen on the picture, as a frame debugger's overlays show it: the
// draw is drawn again, in flat colours, with the state GL held for it, over
// the depth buffer as it stood before it, and what that drawing leaves marks
// each pixel (covered; passed the depth test; on a triangle's outline). The
// window's buffers are put back as they were, so the replay goes on as if
// nothing had been drawn. Nothing of the plugin's or the tool's own
// arithmetic: GL rasterises, clips and tests.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/rgba_image.h"
#include "replay/analysis/draw_steps.h"
#include "replay/analysis/gl_transform.h"

// GL's state that decides where a draw lands and whether it passes.
struct DrawSetting {
  GLTransform transform;  // matrices, viewport, depth range
  bool scissorTest;
  int32_t scissor[4];
  bool depthTest;
  uint32_t depthFunction;  // GL_LESS, ...
  bool depthMask;
};
// Read from the GL context that is current.
DrawSetting ReadDrawSetting();

// The depth buffer as GL holds it: read as GL_DEPTH_COMPONENT in
// GL_UNSIGNED_INT, whose top bits are the buffer's own (GL_DEPTH_BITS of
// them), bottom row first as GL counts.
struct DepthBuffer {
  uint32_t width = 0, height = 0, bits = 0;
  std::vector<uint32_t> values;
  // The value in the buffer's own steps, 0 to 2^bits - 1, of the pixel x, y
  // from the picture's top left.
  uint32_t Step(uint32_t x, uint32_t y) const;
};
void ReadDepthBuffer(DepthBuffer* depth);

// A grey picture of the depth buffer, near dark and far light, scaled over
// the steps the frame uses: the steps below the clear value's, which the
// depth clear leaves. nearest and farthest are the range found (both the
// clear value when nothing was drawn).
RgbaImage DepthPicture(const DepthBuffer& depth, uint32_t* nearest, uint32_t* farthest);
// "steps 59452 (0.907179, black) to 61411 (0.937072, light grey) of the
// 16-bit depth buffer; white: the clear value", or that every pixel holds it.
std::string DepthRangeText(const DepthBuffer& depth, uint32_t nearest, uint32_t farthest);

// Tied: failed the depth test with its depth in the step the buffer held.
enum DrawMark : uint8_t { Covered = 1, Passed = 2, Outline = 4, Tied = 8 };
struct DrawMarks {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> marks;  // a DrawMark set per pixel, top row first
};

// The draw again: its vertices as the plugin sent them (x, y, z; a quad's z
// is 0), as triangles or as one quad.
void MarkDraw(const DrawSetting& setting, const DepthBuffer& before, const std::array<float, 3>* vertices,
              size_t count, bool triangles, DrawMarks* marks);

// The draws of a frame marked as they stand: while it lives it notes GL's
// state (and depth buffer) as each draw begins, when armed, and marks a
// fill rectangle or a batch once its picture stands, with the vertices the
// plugin sent for it (playback/gl_calls_seen.h), counting the frame's writes.
struct DrawMarker {
  DrawMarker();
  ~DrawMarker();
  DrawMarker(const DrawMarker&) = delete;
  DrawMarker& operator=(const DrawMarker&) = delete;

  bool armed = false;  // the draws begun are noted
  void FrameStarts();
  // After the picture of a fill rectangle or a batch begun while armed
  // stands: its marks and setting.
  void Mark(const Draw& draw);

  DrawMarks marks;
  DrawSetting setting{};
  std::vector<uint16_t> writes;  // the frame's draws marked so far that passed, per pixel

 private:
  struct Begun {
    DrawSetting setting{};
    DepthBuffer depth;
  } triangles_, quad_;
  size_t watch_;
};

enum class OverlayKind { Coverage, Depth, Wireframe, Regions, Overdraw };
inline constexpr OverlayKind OverlayKinds[] = {OverlayKind::Coverage, OverlayKind::Depth, OverlayKind::Wireframe,
                                               OverlayKind::Regions, OverlayKind::Overdraw};
const char* OverlayKindName(OverlayKind kind);

// The overlay alone, to lay over the picture: its colours where it marks,
// at TintAlpha where the picture is to show through (a pixel of the draw's
// area, or one dimmed), transparent elsewhere. writes counts, for each
// pixel, the draws of the frame that have passed every test there
// (Overdraw).
inline constexpr uint8_t TintAlpha = 192;
RgbaImage OverlayLayer(OverlayKind kind, const DrawMarks& marks, const DrawSetting& setting,
                       const std::vector<uint16_t>& writes);
// The picture with a layer laid over it, as a browser lays one image over
// another: each channel picture * (255 - alpha) + layer * alpha, over 255,
// rounded.
RgbaImage OverlayPicture(const RgbaImage& picture, const RgbaImage& layer);
// What the colours of that overlay mean, in a line.
std::string OverlayLegend(OverlayKind kind, const std::vector<uint16_t>& writes);
