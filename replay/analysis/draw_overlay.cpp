/*
 * Repeats one draw in flat colours to learn what it did to each pixel, and turns the result into
 * overlay pictures and legends. DrawMarker notes GL's state as a draw begins, with the depth
 * buffer if the depth test is on; Mark hands that and the sent vertices to MarkDraw, which draws
 * its passes in the window, reads them back and restores the window. OverlayLayer colours the
 * marks and OverlayPicture blends that layer over a picture. FrameStarts has to come before a
 * frame's first Mark, or the write counts run on from the frame before.
 */
#include "replay/analysis/draw_overlay.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "replay/playback/gl_calls_seen.h"
#include "replay/playback/picture_readback.h"

namespace {
using Colour = std::array<uint8_t, 3>;
// Told apart by readers who do not see red and green apart (Okabe and Ito's
// palette).
constexpr Colour Blue{0, 114, 178}, Orange{230, 159, 0}, Yellow{240, 228, 66}, SkyBlue{86, 180, 233},
    Purple{204, 121, 167};

// The whole window as GL's window coordinates, for the drawing of pixels.
void WindowWide(uint32_t width, uint32_t height) {
  // The scissor test would cut both glClear and glDrawPixels, which are meant to reach the whole
  // window.
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  glDepthRange(0, 1);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one pixel from here on. The matrices have to be loaded before glRasterPos2i, which
  // transforms its point by them; the point 0, 0 is the bottom left corner, where glDrawPixels
  // starts.
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glRasterPos2i(0, 0);
}

void WriteDepth(uint32_t width, uint32_t height, const std::vector<uint32_t>& values) {
  WindowWide(width, height);
  // GL writes no depth while the depth test is off, even from glDrawPixels, so the test is turned
  // on and made to pass everywhere. The test, GL_ALWAYS and the depth mask stay set on return:
  // callers set their own afterwards.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_ALWAYS);
  glDepthMask(GL_TRUE);
  // Depth pixels also carry the current raster colour, which must not reach the picture.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDrawPixels(static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
               values.data());
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

// The draw's own viewport, depth range, matrices and scissor box.
void AsHeld(const DrawSetting& setting) {
  const GLTransform& held = setting.transform;
  glViewport(held.viewport[0], held.viewport[1], held.viewport[2], held.viewport[3]);
  glDepthRange(held.depthRange[0], held.depthRange[1]);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(held.projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(held.modelView);
  // Only ever turns the test on. It relies on WindowWide having turned it off before, for a draw
  // that had none.
  if (setting.scissorTest) glEnable(GL_SCISSOR_TEST);
  glScissor(setting.scissor[0], setting.scissor[1], setting.scissor[2], setting.scissor[3]);
}

void DrawVertices(const std::array<float, 3>* vertices, size_t count, bool triangles, float red, float green,
                  float blue) {
  glColor3f(red, green, blue);
  glBegin(triangles ? GL_TRIANGLES : GL_QUADS);
  for (size_t i = 0; i < count; ++i) glVertex3f(vertices[i][0], vertices[i][1], vertices[i][2]);
  glEnd();
}


void Put(uint8_t* pixel, const Colour& colour) { std::copy(colour.begin(), colour.end(), pixel); }

// Three stops from dark blue through grey to yellow (as cividis runs), at
// 0 to 1.
Colour Heat(double at) {
  static constexpr Colour Stops[] = {{0, 32, 77}, {124, 123, 120}, {255, 234, 70}};
  const double place = std::clamp(at, 0.0, 1.0) * 2;
  // Held to 1 so that 1.0 gives the last stop (low 1, part 1) and does not read past the table. At
  // 0.25, place is 0.5, halfway between the first two stops: 62, 78, 99.
  const int low = std::min(static_cast<int>(place), 1);
  const double part = place - low;
  Colour mixed;
  for (int c = 0; c < 3; ++c) {
    mixed[c] = static_cast<uint8_t>(Stops[low][c] + (Stops[low + 1][c] - Stops[low][c]) * part + 0.5);
  }
  return mixed;
}

uint16_t MostWrites(const std::vector<uint16_t>& writes) {
  // max_element of an empty range gives its end, which must not be read.
  return writes.empty() ? 0 : *std::max_element(writes.begin(), writes.end());
}

// The outline of a box of GL window coordinates (y up) on a picture.
void OutlineBox(RgbaImage* image, const int32_t box[4], const Colour& colour) {
  // 64 bits, because the sum of a box's corner and size may not fit in 32.
  const int64_t left = box[0], right = int64_t{box[0]} + box[2] - 1;
  // Turns y up into rows counted from the top: in a picture 240 high, a box at y 10 and 20 high
  // covers rows 210 to 229.
  const int64_t top = int64_t{image->height} - (int64_t{box[1]} + box[3]), bottom = int64_t{image->height} - 1 - box[1];
  auto put = [&](int64_t x, int64_t y) {
    // Tested for each pixel, so a box partly outside the picture still shows the sides that lie
    // within it.
    if (x < 0 || y < 0 || x >= image->width || y >= image->height) return;
    uint8_t* pixel = &image->pixels[(y * image->width + x) * 4];
    Put(pixel, colour);
    pixel[3] = 255;
  };
  for (int64_t x = left; x <= right; ++x) put(x, top), put(x, bottom);
  for (int64_t y = top; y <= bottom; ++y) put(left, y), put(right, y);
}

std::string Format(const char* format, auto... values) {
  // A longer text is cut to 199 characters, not overrun.
  char text[200];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}
}  // namespace

DrawSetting ReadDrawSetting() {
  DrawSetting setting{};
  setting.transform = ReadGLTransform();
  setting.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_SCISSOR_BOX, setting.scissor);
  setting.depthTest = glIsEnabled(GL_DEPTH_TEST);
  // A GL query that fails leaves its variable alone, so this and mask start from GL's defaults.
  GLint function = GL_LESS;
  glGetIntegerv(GL_DEPTH_FUNC, &function);
  setting.depthFunction = static_cast<uint32_t>(function);
  GLboolean mask = GL_TRUE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
  setting.depthMask = mask;
  return setting;
}

uint32_t DepthBuffer::Step(uint32_t x, uint32_t y) const {
  // Rows are stored bottom first: y 0 of a picture 240 high is row 239. x and y must lie within
  // the buffer; nothing checks them.
  const uint32_t value = values[static_cast<size_t>(height - 1 - y) * width + x];
  // With 16 bits, 0xE83CE83C becomes 0xE83C, step 59452. Zero bits is answered apart, since
  // shifting a 32-bit value by 32 is undefined.
  return bits ? value >> (32 - bits) : 0;
}

void ReadDepthBuffer(DepthBuffer* depth) {
  depth->width = PictureWidth();
  depth->height = PictureHeight();
  GLint bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &bits);
  // Step shifts by 32 minus this, so it has to stay within 0 to 32.
  depth->bits = static_cast<uint32_t>(std::clamp(bits, 0, 32));
  depth->values.resize(size_t{depth->width} * depth->height);
  // The pack settings belong to the code being replayed, so they are saved and put back. Alignment
  // 4 and row length 0 pack the rows without gaps, as Step's indexing expects.
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(0, 0, static_cast<GLsizei>(depth->width), static_cast<GLsizei>(depth->height), GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, depth->values.data());
  glPopClientAttrib();
}

RgbaImage DepthPicture(const DepthBuffer& depth, uint32_t* nearest, uint32_t* farthest) {
  // All bits set, 65535 for 16 bits. The shift is done in 64 bits because 32 bits of depth would
  // overflow a 32-bit one.
  const uint32_t cleared = depth.bits ? static_cast<uint32_t>((uint64_t{1} << depth.bits) - 1) : 0;
  *nearest = *farthest = cleared;
  bool any = false;
  for (uint32_t y = 0; y < depth.height; ++y) {
    for (uint32_t x = 0; x < depth.width; ++x) {
      const uint32_t step = depth.Step(x, y);
      if (step == cleared) continue;
      *nearest = any ? std::min(*nearest, step) : step;
      *farthest = any ? std::max(*farthest, step) : step;
      any = true;
    }
  }
  RgbaImage picture;
  picture.width = depth.width;
  picture.height = depth.height;
  picture.pixels.resize(size_t{depth.width} * depth.height * 4);
  // At least 1, so that a single step in use does not divide zero by zero. For steps 59452 to
  // 61411 the span is 1959, and step 60000 becomes grey 63; the farthest becomes 224, which keeps
  // it apart from the white of the clear value.
  const double span = std::max<double>(*farthest - *nearest, 1);
  for (uint32_t y = 0; y < depth.height; ++y) {
    for (uint32_t x = 0; x < depth.width; ++x) {
      const uint32_t step = depth.Step(x, y);
      // Drawn: black nearest to light grey farthest; the clear value white.
      const uint8_t grey = step == cleared ? 255 : static_cast<uint8_t>((step - *nearest) / span * 224 + 0.5);
      uint8_t* pixel = &picture.pixels[(size_t{y} * depth.width + x) * 4];
      pixel[0] = pixel[1] = pixel[2] = grey;
      pixel[3] = 255;
    }
  }
  return picture;
}

std::string DepthRangeText(const DepthBuffer& depth, uint32_t nearest, uint32_t farthest) {
  const double largest = std::ldexp(1.0, static_cast<int>(depth.bits)) - 1;
  // DepthPicture passes over clear pixels, so nearest equals the clear value only if it found no
  // other. A buffer of 0 bits also ends here, before the divisions by largest.
  if (nearest == static_cast<uint32_t>(largest)) {
    return Format("every pixel holds the clear value (white) of the %u-bit depth buffer", depth.bits);
  }
  return Format("steps %u (%.6f, black) to %u (%.6f, light grey) of the %u-bit depth buffer; white: the clear value",
                nearest, nearest / largest, farthest, farthest / largest, depth.bits);
}

void MarkDraw(const DrawSetting& setting, const DepthBuffer& before, const std::array<float, 3>* vertices,
              size_t count, bool triangles, DrawMarks* marks) {
  const uint32_t width = PictureWidth(), height = PictureHeight();
  const GLsizei w = static_cast<GLsizei>(width), h = static_cast<GLsizei>(height);
  std::vector<uint8_t> colour(size_t{width} * height * 4), drawn(colour.size()), outlined(colour.size());
  std::vector<uint32_t> depthAfter(size_t{width} * height);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  for (GLenum store : {GL_PACK_ALIGNMENT, GL_UNPACK_ALIGNMENT}) glPixelStorei(store, 4);
  for (GLenum store : {GL_PACK_ROW_LENGTH, GL_UNPACK_ROW_LENGTH, GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS}) {
    glPixelStorei(store, 0);
  }
  // Colour and depth are read before anything is drawn; the end of the function puts the window
  // back from these copies.
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
  glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, depthAfter.data());
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  // glPushAttrib saves the matrix mode but not the matrices, which need their own pushes.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Each of these could change a flat colour or drop a pixel, and the marks are read from the
  // colours. With the alpha test off, passing here means passing the depth test.
  for (GLenum off : {GL_LIGHTING, GL_BLEND, GL_ALPHA_TEST, GL_FOG, GL_TEXTURE_2D, GL_DITHER, GL_COLOR_LOGIC_OP,
                     GL_STENCIL_TEST}) {
    glDisable(off);
  }
  glShadeModel(GL_FLAT);
  // All the DrawVertices calls stand between this and SeeCalls(true); a new pass belongs there
  // too.
  SeeCalls(false);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

  // Covered (blue), within the viewport, the scissor box and the clip volume.
  WindowWide(width, height);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  AsHeld(setting);
  // Without the depth test or depth writes, blue lands wherever the draw reaches and the depth
  // buffer stays as it is.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  DrawVertices(vertices, count, triangles, 0, 0, 1);
  // Passed (green), against the depth buffer as it stood, in the draw's order.
  if (before.values.size() == depthAfter.size()) WriteDepth(width, height, before.values);
  AsHeld(setting);
  // Only turns the test on, while WriteDepth leaves it on: for a draw without a depth test, before
  // has to be empty, as DrawMarker leaves it. Such a draw then passes wherever it covers.
  if (setting.depthTest) glEnable(GL_DEPTH_TEST);
  glDepthFunc(setting.depthFunction);
  // With the draw's own depth mask, its triangles hide one another as they did the first time.
  glDepthMask(setting.depthMask ? GL_TRUE : GL_FALSE);
  DrawVertices(vertices, count, triangles, 0, 1, 0);
  // Tied (red): in the step the buffer held. Where nothing passed, the
  // buffer holds there what it held before the draw all through it.
  glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
  if (setting.depthTest) {
    // Where the draw passed and wrote depth, the buffer now holds its own depth and this pass
    // matches too. Red therefore counts as a tie only without green, which the loop below sees to.
    glDepthFunc(GL_EQUAL);
    glDepthMask(GL_FALSE);
    DrawVertices(vertices, count, triangles, 1, 0, 0);
  }
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, drawn.data());
  // Outlined (red, again from none).
  WindowWide(width, height);
  // The colour mask still lets only red through, so green and blue keep old values; of outlined,
  // only red is read.
  glClear(GL_COLOR_BUFFER_BIT);
  AsHeld(setting);
  // No depth test, so that edges hidden behind other surfaces are outlined as well.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  DrawVertices(vertices, count, triangles, 1, 0, 0);
  SeeCalls(true);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, outlined.data());

  // The window as it was.
  WindowWide(width, height);
  // With the test off, the colours are written everywhere and leave depth alone; WriteDepth then
  // restores the depth.
  glDisable(GL_DEPTH_TEST);
  glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, colour.data());
  WriteDepth(width, height, depthAfter);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  // Comes after the matrix pops, which change the matrix mode, so that the saved mode is the one
  // left standing.
  glPopAttrib();
  glPopClientAttrib();

  marks->width = width;
  marks->height = height;
  marks->marks.assign(size_t{width} * height, 0);
  for (uint32_t y = 0; y < height; ++y) {
    // GL's rows run bottom up and the marks top down, so the row is flipped here.
    const size_t row = size_t{height - 1 - y} * width * 4;
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* pixel = &drawn[row + size_t{x} * 4];
      uint8_t mark = 0;
      // Channels are drawn at none or full, so half separates them. Blue alone gives Covered (1),
      // green gives Covered and Passed (3), and red with blue gives Covered and Tied (9).
      if (pixel[1] > 127) mark |= Covered | Passed;
      if (pixel[2] > 127) mark |= Covered;
      if (pixel[0] > 127 && !(mark & Passed)) mark |= Tied;
      if (outlined[row + size_t{x} * 4] > 127) mark |= Outline;
      marks->marks[size_t{y} * width + x] = mark;
    }
  }
}

// The watch holds this object's address, so the destructor has to remove it. Starts of batches and
// quads are kept apart, and a later start of the same kind replaces the earlier. The depth of a
// draw without a depth test is emptied, which makes MarkDraw skip writing it. The watch has to run
// outside glBegin and glEnd, where GL allows no queries.
DrawMarker::DrawMarker()
    : watch_(AddDrawStartWatch([this](bool triangles) {
        if (!armed) return;
        Begun& begun = triangles ? triangles_ : quad_;
        begun.setting = ReadDrawSetting();
        if (begun.setting.depthTest) {
          ReadDepthBuffer(&begun.depth);
        } else {
          begun.depth.values.clear();
        }
      })) {}

DrawMarker::~DrawMarker() { RemoveDrawStartWatch(watch_); }

void DrawMarker::FrameStarts() { writes.assign(size_t{PictureWidth()} * PictureHeight(), 0); }

void DrawMarker::Mark(const Draw& draw) {
  const bool batch = draw.kind == DrawKind::TriangleBatch;
  std::vector<std::array<float, 3>> vertices;
  if (batch) {
    const SentBatch& sent = LastTrianglesSent();
    // A batch longer than Kept is marked by its first Kept vertices only.
    for (size_t i = 0; i < std::min(sent.count, SentBatch::Kept); ++i) vertices.push_back(sent.vertices[i].position);
  } else {
    const SentQuad& sent = LastQuadSent();
    for (size_t i = 0; i < std::min<size_t>(sent.count, 4); ++i) {
      vertices.push_back({sent.vertices[i][0], sent.vertices[i][1], 0});
    }
  }
  const Begun& begun = batch ? triangles_ : quad_;
  setting = begun.setting;
  MarkDraw(setting, begun.depth, vertices.data(), vertices.size(), batch, &marks);
  // If the window's size has changed since FrameStarts, the old counts fit no pixel and start
  // again from 0.
  if (writes.size() != marks.marks.size()) writes.assign(marks.marks.size(), 0);
  for (size_t i = 0; i < writes.size(); ++i) {
    // One draw adds at most 1 to a pixel, however many of its triangles overlap there. The count
    // stops at 65535 instead of wrapping to 0.
    if ((marks.marks[i] & Passed) && writes[i] < UINT16_MAX) ++writes[i];
  }
}

const char* OverlayKindName(OverlayKind kind) {
  switch (kind) {
    case OverlayKind::Coverage: return "coverage";
    case OverlayKind::Depth: return "depth";
    case OverlayKind::Wireframe: return "wireframe";
    case OverlayKind::Regions: return "regions";
    case OverlayKind::Overdraw: return "overdraw";
  }
  return "";
}

RgbaImage OverlayLayer(OverlayKind kind, const DrawMarks& marks, const DrawSetting& setting,
                       const std::vector<uint16_t>& writes) {
  RgbaImage layer;
  layer.layer = true;
  layer.width = marks.width;
  layer.height = marks.height;
  // Alpha 0 everywhere: a pixel no case below tints stays transparent.
  layer.pixels.assign(marks.marks.size() * 4, 0);
  const uint16_t most = MostWrites(writes);
  for (size_t i = 0; i < marks.marks.size(); ++i) {
    uint8_t* pixel = &layer.pixels[i * 4];
    const uint8_t mark = marks.marks[i];
    auto tint = [&](const Colour& colour, uint8_t alpha) {
      Put(pixel, colour);
      pixel[3] = alpha;
    };
    switch (kind) {
      case OverlayKind::Coverage:
        if (mark & Covered) tint(Blue, TintAlpha);
        break;
      case OverlayKind::Depth:
        if (mark & Covered) tint(mark & Passed ? Blue : mark & Tied ? Purple : Orange, TintAlpha);
        break;
      case OverlayKind::Wireframe:
        if (mark & Outline) tint(Yellow, 255);
        break;
      case OverlayKind::Overdraw: {
        const uint16_t count = i < writes.size() ? writes[i] : 0;
        // With most at 5, counts 1, 3 and 5 give 0, 0.5 and 1: dark blue, grey, yellow. With most
        // at 1 the division would be by zero, so 1 is used directly. Unwritten pixels get black at
        // TintAlpha, which dims a channel of 200 to 49.
        tint(count ? Heat(most > 1 ? (count - 1) / double(most - 1) : 1) : Colour{0, 0, 0}, count ? 255 : TintAlpha);
        break;
      }
      case OverlayKind::Regions: break;
    }
  }
  if (kind == OverlayKind::Regions) {
    OutlineBox(&layer, setting.transform.viewport, SkyBlue);
    // Drawn second, so orange shows where the two boxes share an edge.
    if (setting.scissorTest) OutlineBox(&layer, setting.scissor, Orange);
  }
  return layer;
}

RgbaImage OverlayPicture(const RgbaImage& picture, const RgbaImage& layer) {
  RgbaImage shown = picture;
  // Pixels are paired by index, so both images need the same width to line up; the loop ends with
  // the shorter one.
  for (size_t i = 0; i + 3 < shown.pixels.size() && i + 3 < layer.pixels.size(); i += 4) {
    const uint32_t alpha = layer.pixels[i + 3];
    for (int c = 0; c < 3; ++c) {
      // Adding 127 rounds the division. Alpha 0 gives back the picture's value exactly and alpha
      // 255 the layer's.
      shown.pixels[i + c] = static_cast<uint8_t>((shown.pixels[i + c] * (255 - alpha) + layer.pixels[i + c] * alpha + 127) / 255);
    }
  }
  return shown;
}

std::string OverlayLegend(OverlayKind kind, const std::vector<uint16_t>& writes) {
  switch (kind) {
    case OverlayKind::Coverage: return "blue: covered by the draw, inside the viewport and the scissor box";
    case OverlayKind::Depth:
      return "blue: passed the depth test; orange: failed it; purple: failed it on a tie, its depth in the step "
             "the buffer held";
    case OverlayKind::Wireframe: return "yellow: the outline of each triangle (of the rectangle, for a fill rectangle)";
    case OverlayKind::Regions: return "sky blue: the viewport; orange: the scissor box (when its test is on)";
    case OverlayKind::Overdraw: {
      const uint16_t most = MostWrites(writes);
      if (!most) return "no draw has written a pixel; every pixel dimmed";
      // Taken from Heat, as OverlayLayer's colours are, so the numbers in the text follow any
      // change to the stops.
      const Colour low = Heat(most > 1 ? 0 : 1), high = Heat(1);
      if (most == 1) return Format("written by 1 draw: %u %u %u (yellow); unwritten: dimmed", high[0], high[1], high[2]);
      return Format("written by 1 draw: %u %u %u (dark blue), through grey, to %u draws: %u %u %u (yellow); unwritten: dimmed", low[0],
                    low[1], low[2], most, high[0], high[1], high[2]);
    }
  }
  return "";
}
