#include "output/screen_commands.h"

#include "dlist/display_list.h"
#include "dlist/emulated_memory.h"
#include "dlist/gbi.h"
#include "dlist/gl_api.h"
#include "dlist/numbers.h"
#include "geometry/lighting.h"

// Scaled screen values become GL integers exactly formed in double precision,
// then truncated. Positions lie in the picture, y counted from its bottom;
// sizes are only scaled.
static int32_t WindowX(double x) { return TruncateToGLint(State.Picture.X + State.ScreenScale * x); }
static float ScaleDown() { return State.ScreenScale * State.PictureStretch; }
static int32_t WindowY(double y) { return TruncateToGLint(State.Picture.Y + ScaleDown() * y); }
static int32_t Across(double pixels) { return TruncateToGLint(State.ScreenScale * pixels); }
static int32_t Down(double pixels) { return TruncateToGLint(ScaleDown() * pixels); }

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
  const double scaleX = static_cast<int16_t>(SwappedHalf(viewport, 0)) / 4.0;
  const double scaleY = static_cast<int16_t>(SwappedHalf(viewport, 2)) / 4.0;
  const double centreX = static_cast<int16_t>(SwappedHalf(viewport, 8)) / 4.0;
  const double centreY = static_cast<int16_t>(SwappedHalf(viewport, 10)) / 4.0;
  SendViewport(WindowX(centreX - scaleX), WindowY(State.FrameHeight - (centreY + scaleY)), Across(2.0 * scaleX),
             Down(2.0 * scaleY));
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
  const int ulx = static_cast<int>(gbi_screen_whole(gbi_screen_x(State.w0)));
  const int uly = static_cast<int>(gbi_screen_whole(gbi_screen_y(State.w0)));
  const int lrx = static_cast<int>(gbi_screen_whole(gbi_screen_x(State.w1)));
  const int lry = static_cast<int>(gbi_screen_whole(gbi_screen_y(State.w1)));
  SendScissor(WindowX(ulx), WindowY(State.FrameHeight - lry), Across(lrx - ulx), Down(lry - uly));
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
  const float sy = ScaleDown();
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
