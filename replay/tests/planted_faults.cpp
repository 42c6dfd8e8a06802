// Linked into a build of the plugin that carries one plausible fault, the
// one VEXTO_PLANTED_FAULT names, for the frame debugger's tests of what it
// shows where two builds part. Some faults change a handler in the table
// (put in place before each task, as the plugin builds its table when a game
// starts); the others lie between the plugin's records and GL, in the GL
// calls the core makes (wrapped at link time):
//   light-sign         a light's direction handed to GL with its sign turned
//   lights-not-updated a light record does not mark the lights for update
//   lighting-left-on   clearing G_LIGHTING leaves GL's lighting on
//   channels-swapped   a vertex colour's red and green handed to GL swapped
//   light-count        the light count one more than the command says
//   segment-bit        G_MW_SEGMENT's segment number read one bit off
//   viewport-pixel     the viewport handed to GL one pixel to the right
//   viewport-kept      the same, and the plugin holds GL to it (GetExpectedGLState)
//   fill-scale         the fill colour's 5-bit channels scaled by 8/255
//   depth-lequal       the depth test passes a triangle as near as the one drawn (GL_LEQUAL)
//   cull-face          back faces culled
#include <GL/gl.h>

#include <cstdlib>
#include <cstring>

#include "dlist/display_list.h"
#include "dlist/gbi.h"
#include "dlist/plugin_state.h"
#include "geometry/lighting.h"
#include "output/screen_commands.h"

extern "C" {
void __real_glLightfv(GLenum light, GLenum name, const GLfloat* values);
void __real_glColor3f(GLfloat red, GLfloat green, GLfloat blue);
void __real_glBegin(GLenum mode);
void __real_glEnd();
void __real__Z15RunGraphicsTaskv();
}

namespace {
const char* fault = "";
bool inTriangles = false;

bool Planted(const char* name) { return std::strcmp(fault, name) == 0; }

void MoveMemory() {
  const uint32_t index = (State.w0 >> 16) & 0xFF;
  const uint32_t dirty = State.DirtyFlags;
  G_MOVEMEM_Handler();
  if (Planted("lights-not-updated") && index >= G_MV_L0 && index <= G_MV_L7) State.DirtyFlags = dirty;
  if (Planted("viewport-pixel") && index == G_MV_VIEWPORT) {
    const int32_t* v = State.GLExpected.Viewport;
    glViewport(v[0] + 1, v[1], v[2], v[3]);
  }
  if (Planted("viewport-kept") && index == G_MV_VIEWPORT) {
    const int32_t* v = State.GLExpected.Viewport;
    SendViewport(v[0] + 1, v[1], v[2], v[3]);
  }
}

void MoveWord() {
  const uint32_t index = State.w0 & 0xFF;
  if (Planted("segment-bit") && index == G_MW_SEGMENT) {
    State.SegmentTable[(State.w0 >> 11) & 0xF] = State.w1 & 0x00FFFFFF;
    AdvanceCommand();
    return;
  }
  G_MOVEWORD_Handler();
  if (Planted("light-count") && index == G_MW_NUMLIGHT) ++State.LightCount;
}

void ClearGeometryMode() {
  const uint32_t mask = State.w1;
  G_CLEARGEOMETRYMODE_Handler();
  if (Planted("lighting-left-on") && (mask & G_LIGHTING)) glEnable(GL_LIGHTING);
}
}  // namespace

extern "C" void __wrap__Z15RunGraphicsTaskv() {
  if (const char* named = std::getenv("VEXTO_PLANTED_FAULT")) fault = named;
  State.CommandTable[G_MOVEMEM] = MoveMemory;
  State.CommandTable[G_MOVEWORD] = MoveWord;
  State.CommandTable[G_CLEARGEOMETRYMODE] = ClearGeometryMode;
  if (Planted("depth-lequal")) glDepthFunc(GL_LEQUAL);
  if (Planted("cull-face")) glEnable(GL_CULL_FACE);
  __real__Z15RunGraphicsTaskv();
}

extern "C" void __wrap_glLightfv(GLenum light, GLenum name, const GLfloat* values) {
  if (Planted("light-sign") && name == GL_POSITION) {
    const GLfloat turned[4] = {-values[0], -values[1], -values[2], values[3]};
    __real_glLightfv(light, name, turned);
    return;
  }
  __real_glLightfv(light, name, values);
}

extern "C" void __wrap_glBegin(GLenum mode) {
  inTriangles = mode == GL_TRIANGLES;
  __real_glBegin(mode);
}

extern "C" void __wrap_glEnd() {
  inTriangles = false;
  __real_glEnd();
}

extern "C" void __wrap_glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
  if (Planted("channels-swapped") && inTriangles) return __real_glColor3f(green, red, blue);
  if (Planted("fill-scale") && !inTriangles) {
    // The channel c arrives as c / 31; the fault makes it c * 8 / 255.
    constexpr float scale = 31.0f * 8.0f / 255.0f;
    return __real_glColor3f(red * scale, green * scale, blue * scale);
  }
  __real_glColor3f(red, green, blue);
}
