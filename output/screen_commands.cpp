#include "output/screen_commands.h"

#include "dlist/display_list.h"
#include "dlist/emulated_memory.h"
#include "dlist/gbi.h"
#include "dlist/gl_api.h"
#include "dlist/numbers.h"
#include "dlist/screen_boxes.h"
#include "geometry/lighting.h"

// The screen mapping that stands (dlist/screen_boxes.h).
static ScreenMapping Mapping() {
  return {State.ScreenScale, State.PictureStretch, State.Picture.X, State.Picture.Y, State.FrameHeight};
}

// A box of negative size is refused by GL, which keeps the one before.
static void Keep(int32_t box[4], int32_t x, int32_t y, int32_t width, int32_t height) {
  if (width < 0 || height < 0) return;
  box[0] = x;
  box[1] = y;
  box[2] = width;
  box[3] = height;
}

void SendViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
  glViewport(x, y, width, height);
  Keep(State.GLExpected.Viewport, x, y, width, height);
}

void SendScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
  glScissor(x, y, width, height);
  Keep(State.GLExpected.Scissor, x, y, width, height);
}

static void SetViewport(const uint8_t* viewport) {
  int32_t box[4];
  ViewportBox(Mapping(), static_cast<int16_t>(SwappedHalf(viewport, GBI_VP_SCALE)),
              static_cast<int16_t>(SwappedHalf(viewport, GBI_VP_SCALE + 2)),
              static_cast<int16_t>(SwappedHalf(viewport, GBI_VP_TRANSLATE)),
              static_cast<int16_t>(SwappedHalf(viewport, GBI_VP_TRANSLATE + 2)), box);
  SendViewport(box[0], box[1], box[2], box[3]);
}

void G_MOVEMEM_Handler() {
  const uint32_t index = gbi_parameter_byte(State.w0);
  const uint32_t address = ResolveSegmented(State.w1);
  if (index == G_MV_VIEWPORT) {
    if (RdramHolds(address, GBI_VP_BYTES)) {
      NoteRecordRead(address, GBI_VP_BYTES);
      SetViewport(State.HostInfo.RDRAM + address);
    } else {
      NoteSkippedRecord(address);
    }
  } else if (gbi_is_light_index(index)) {
    CopyLightRecord(gbi_light_of_index(index), address);
  }
  AdvanceCommand();
}

void G_SETSCISSOR_Handler() {
  int32_t box[4];
  ScissorBox(Mapping(), State.w0, State.w1, box);
  SendScissor(box[0], box[1], box[2], box[3]);
  AdvanceCommand();
}

void G_SETFILLCOLOR_Handler() {
  State.FillColor = static_cast<uint16_t>(gbi_fill_color(State.w1));
  AdvanceCommand();
}

static float CornerX(uint32_t word) { return gbi_screen_pixels(gbi_screen_x(word)); }
static float CornerY(uint32_t word) { return gbi_screen_pixels(gbi_screen_y(word)); }

void G_FILLRECT_Handler() {
  const uint32_t color = State.FillColor;
  DrawFillRect(CornerX(State.w1), CornerY(State.w1), CornerX(State.w0), CornerY(State.w0),
               Scaled(gbi_fill_red(color), FillChannelScale), Scaled(gbi_fill_green(color), FillChannelScale),
               Scaled(gbi_fill_blue(color), FillChannelScale));
  AdvanceCommand();
}

// The quad is laid out in the picture's pixels, y downward, and reaches the
// window through the current viewport, which a display list sets to the
// picture.
//
// The enables and the depth state are saved in one push. Debian 12's Mesa
// (22.3) does not restore an enable changed after a push of GL_ENABLE_BIT
// that a push of another group follows: with two pushes, lighting stayed off
// after every fill rectangle. One push of both groups restores them there as
// on any conforming GL.
void DrawFillRect(float ulx, float uly, float lrx, float lry, float red, float green, float blue) {
  const float sx = State.ScreenScale;
  const float sy = ScaleDown(Mapping());
  glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, State.Picture.Width - 1, State.Picture.Height - 1, 0, 0, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glColor3f(red, green, blue);
  glBegin(GL_QUADS);
  glVertex2f(sx * ulx, sy * uly);
  glVertex2f(sx * ulx, sy * (lry + 1));
  glVertex2f(sx * (lrx + 1), sy * (lry + 1));
  glVertex2f(sx * (lrx + 1), sy * uly);
  glEnd();
  glPopAttrib();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  State.GLExpected.MatrixMode = GL_PROJECTION;
}
