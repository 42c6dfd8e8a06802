#include "mupen64plus/frame_counter.h"

#include <algorithm>

#include "dlist/gl_api.h"
#include "dlist/plugin_state.h"
#include "mupen64plus/frame_rates.h"

namespace {
// A font of 5 x 7 pixels for what the figures need; each row's bits run
// from the left, bit 4 first.
struct Glyph {
  char character;
  uint8_t rows[7];
};
constexpr Glyph Font[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'/', {0x01, 0x02, 0x02, 0x04, 0x08, 0x08, 0x10}},
    {'%', {0x19, 0x1A, 0x02, 0x04, 0x08, 0x0B, 0x13}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};
constexpr int GlyphWidth = 5, GlyphHeight = 7;
// In font pixels: each character's cell, each line's, and the black margin
// around the text.
constexpr int CellWidth = 6, LineHeight = 9, Margin = 1;
// The font pixel is a window pixel for every 240 lines of the window.
constexpr int LinesPerScale = 240;

const Glyph* FindGlyph(char character) {
  for (const Glyph& glyph : Font) {
    if (glyph.character == character) return &glyph;
  }
  return nullptr;
}

struct Block {
  int width, height;  // in font pixels
};

Block Measure(const char* text) {
  int columns = 0, lines = 1, column = 0;
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') {
      ++lines;
      column = 0;
    } else {
      columns = std::max(columns, ++column);
    }
  }
  return {2 * Margin + columns * CellWidth - 1, 2 * Margin + lines * LineHeight - 2};
}

// The largest scale up to the window's own at which the block fits in the
// bar left of the picture or below it; the window's own where none does.
int ChooseScale(const Block& block) {
  const int largest = std::max(1, State.WindowHeight / LinesPerScale);
  for (int scale = largest; scale >= 1; --scale) {
    if (block.width * scale <= State.Picture.X || block.height * scale <= State.Picture.Y) return scale;
  }
  return largest;
}

// Each run of lit pixels in a glyph's row is one rectangle; y counts up from
// the block's bottom, as GL does.
void DrawText(const char* text, const Block& block, int scale) {
  int x = Margin, top = block.height - Margin;
  for (const char* c = text; *c; ++c) {
    if (*c == '\n') {
      x = Margin;
      top -= LineHeight;
      continue;
    }
    if (const Glyph* glyph = FindGlyph(*c)) {
      for (int row = 0; row < GlyphHeight; ++row) {
        const int y = top - 1 - row;
        for (int bit = 0; bit < GlyphWidth;) {
          if (!(glyph->rows[row] & (0x10 >> bit))) {
            ++bit;
            continue;
          }
          const int start = bit;
          while (bit < GlyphWidth && (glyph->rows[row] & (0x10 >> bit))) ++bit;
          glRecti((x + start) * scale, y * scale, (x + bit) * scale, (y + 1) * scale);
        }
      }
    }
    x += CellWidth;
  }
}

// What drawing the counter changes, each read on its own: the attribute
// stack does not restore every enable on every driver.
constexpr GLenum SwitchedOff[] = {GL_DEPTH_TEST, GL_LIGHTING, GL_BLEND, GL_TEXTURE_2D, GL_CULL_FACE, GL_ALPHA_TEST,
                                  GL_FOG};
struct SavedState {
  GLint viewport[4];
  GLint scissorBox[4];
  GLint matrixMode;
  GLfloat projection[16];
  GLfloat modelView[16];
  GLfloat color[4];
  GLboolean enabled[sizeof SwitchedOff / sizeof SwitchedOff[0]];
};

void Save(SavedState& saved) {
  glGetIntegerv(GL_VIEWPORT, saved.viewport);
  glGetIntegerv(GL_SCISSOR_BOX, saved.scissorBox);
  glGetIntegerv(GL_MATRIX_MODE, &saved.matrixMode);
  glGetFloatv(GL_PROJECTION_MATRIX, saved.projection);
  glGetFloatv(GL_MODELVIEW_MATRIX, saved.modelView);
  glGetFloatv(GL_CURRENT_COLOR, saved.color);
  for (size_t i = 0; i < sizeof SwitchedOff / sizeof SwitchedOff[0]; ++i) {
    saved.enabled[i] = glIsEnabled(SwitchedOff[i]);
    if (saved.enabled[i]) glDisable(SwitchedOff[i]);
  }
}

void Restore(const SavedState& saved) {
  for (size_t i = 0; i < sizeof SwitchedOff / sizeof SwitchedOff[0]; ++i) {
    if (saved.enabled[i]) glEnable(SwitchedOff[i]);
  }
  glColor4fv(saved.color);
  glMatrixMode(GL_PROJECTION);
  glLoadMatrixf(saved.projection);
  glMatrixMode(GL_MODELVIEW);
  glLoadMatrixf(saved.modelView);
  glMatrixMode(static_cast<GLenum>(saved.matrixMode));
  glScissor(saved.scissorBox[0], saved.scissorBox[1], saved.scissorBox[2], saved.scissorBox[3]);
  glViewport(saved.viewport[0], saved.viewport[1], saved.viewport[2], saved.viewport[3]);
}
}  // namespace

void DrawFrameCounter() {
  const char* text = FrameRatesText();
  if (!State.RenderContext.GLContext) return;
  const Block block = Measure(text);
  const int scale = ChooseScale(block);
  SavedState saved;
  Save(saved);
  glViewport(0, 0, State.WindowWidth, State.WindowHeight);
  glScissor(0, 0, block.width * scale, block.height * scale);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, State.WindowWidth, 0, State.WindowHeight, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glColor3f(0, 0, 0);
  glRecti(0, 0, block.width * scale, block.height * scale);
  glColor3f(1.0f, 1.0f, 0.5f);
  DrawText(text, block, scale);
  Restore(saved);
}
