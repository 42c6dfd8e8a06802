#include "output/screen_commands.h"

#include "dlist/display_list.h"
#include "dlist/emulated_memory.h"
#include "dlist/gbi.h"
#include "dlist/gl_api.h"
#include "dlist/numbers.h"

// Scaled screen values become GL integers exactly formed in double precision,
// then truncated.
static int32_t ScaledPixels(double pixels) { return TruncateToGLint(static_cast<double>(State.ScreenScale) * pixels); }

static void SetViewport(const uint8_t* viewport) {
  const double scaleX = static_cast<int16_t>(SwappedHalf(viewport, 0)) / 4.0;
  const double scaleY = static_cast<int16_t>(SwappedHalf(viewport, 2)) / 4.0;
  const double centreX = static_cast<int16_t>(SwappedHalf(viewport, 8)) / 4.0;
  const double centreY = static_cast<int16_t>(SwappedHalf(viewport, 10)) / 4.0;
  glViewport(ScaledPixels(centreX - scaleX), ScaledPixels(State.FrameHeight - (centreY + scaleY)),
             TruncateToGLint(2.0 * (State.ScreenScale * scaleX)), TruncateToGLint(2.0 * (State.ScreenScale * scaleY)));
}

void G_MOVEMEM_Handler() {
  const uint32_t index = (State.w0 >> 16) & 0xFF;
  const uint32_t address = ResolveSegmented(State.w1);
  if (index == G_MV_VIEWPORT) {
    if (RdramHolds(address, 16)) {
      SetViewport(State.HostInfo.RDRAM + address);
    } else {
      NoteSkippedRecord(address);
    }
  } else if (index >= G_MV_L0 && index <= G_MV_L7 && (index & 1) == 0) {
    if (RdramHolds(address, 12)) {
      CopyRdram(State.LightTable[(index - G_MV_L0) / 2], address, 12);
      State.DirtyFlags |= 1;
    } else {
      NoteSkippedRecord(address);
    }
  }
  AdvanceCommand();
}

void G_SETSCISSOR_Handler() {
  const int ulx = (State.w0 >> 14) & 0x3FF;
  const int uly = (State.w0 >> 2) & 0x3FF;
  const int lrx = (State.w1 >> 14) & 0x3FF;
  const int lry = (State.w1 >> 2) & 0x3FF;
  glScissor(ScaledPixels(ulx), ScaledPixels(State.FrameHeight - lry), ScaledPixels(lrx - ulx), ScaledPixels(lry - uly));
  AdvanceCommand();
}

void G_SETFILLCOLOR_Handler() {
  State.FillColor = static_cast<uint16_t>(State.w1);
  AdvanceCommand();
}

// A 10.2 fixed-point screen coordinate: whole pixels, then quarters.
static float CornerX(uint32_t word) { return ((word >> 14) & 0x3FF) + ((word >> 12) & 3) * 0.25f; }
static float CornerY(uint32_t word) { return ((word >> 2) & 0x3FF) + (word & 3) * 0.25f; }

void G_FILLRECT_Handler() {
  const uint32_t color = State.FillColor;
  DrawFillRect(CornerX(State.w1), CornerY(State.w1), CornerX(State.w0), CornerY(State.w0),
               Scaled((color >> 11) & 0x1F, FillChannelScale), Scaled((color >> 6) & 0x1F, FillChannelScale),
               Scaled((color >> 1) & 0x1F, FillChannelScale));
  AdvanceCommand();
}

void DrawFillRect(float ulx, float uly, float lrx, float lry, float red, float green, float blue) {
  const float s = State.ScreenScale;
  glPushAttrib(GL_ENABLE_BIT);
  glPushAttrib(GL_DEPTH_BUFFER_BIT);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 639, 479, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor3f(red, green, blue);
  glBegin(GL_QUADS);
  glVertex2f(s * ulx, s * uly);
  glVertex2f(s * ulx, s * (lry + 1));
  glVertex2f(s * (lrx + 1), s * (lry + 1));
  glVertex2f(s * (lrx + 1), s * uly);
  glEnd();
  glPopAttrib();
  glPopAttrib();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
}
