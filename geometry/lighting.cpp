#include "geometry/lighting.h"

#include <cmath>

#include "dlist/display_list.h"
#include "dlist/emulated_memory.h"
#include "dlist/gbi.h"
#include "dlist/gl_api.h"
#include "dlist/numbers.h"

// GL's depth test and lighting follow the bits present in the mask, whether
// or not the geometry mode changes.
static void SwitchCapability(GLenum capability, bool on, uint32_t& expected) {
  if (on) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
  expected = on;
}

static void SwitchCapabilities(uint32_t mask, bool on) {
  if (mask & G_ZBUFFER) SwitchCapability(GL_DEPTH_TEST, on, State.GLExpected.DepthTest);
  if (mask & G_LIGHTING) SwitchCapability(GL_LIGHTING, on, State.GLExpected.Lighting);
}

void G_SETGEOMETRYMODE_Handler() {
  State.GeometryMode |= State.w1;
  SwitchCapabilities(State.w1, true);
  AdvanceCommand();
}

void G_CLEARGEOMETRYMODE_Handler() {
  State.GeometryMode &= ~State.w1;
  SwitchCapabilities(State.w1, false);
  AdvanceCommand();
}

void CopyLightRecord(uint32_t entry, uint32_t address) {
  if (RdramHolds(address, GBI_LIGHT_BYTES)) {
    NoteRecordRead(address, GBI_LIGHT_BYTES);
    CopyRdram(State.LightTable[entry], address, GBI_LIGHT_BYTES);
    State.DirtyFlags |= LightsChanged;
  } else {
    NoteSkippedRecord(address);
  }
}

static const uint8_t* LightRecord(uint32_t entry) {
  return reinterpret_cast<const uint8_t*>(State.LightTable[entry]);
}

static void LightColor(const uint8_t* light, float alpha, float out[4]) {
  out[0] = Scaled(SwappedByte(light, GBI_LIGHT_COLOR), ColorChannelScale);
  out[1] = Scaled(SwappedByte(light, GBI_LIGHT_COLOR + 1), ColorChannelScale);
  out[2] = Scaled(SwappedByte(light, GBI_LIGHT_COLOR + 2), ColorChannelScale);
  out[3] = alpha;
}

// A direction of all zero bytes has no length; it is sent as the zero vector,
// which adds no diffuse light, as on the console.
static void LightDirection(const uint8_t* light, float out[4]) {
  const int x = static_cast<int8_t>(SwappedByte(light, GBI_LIGHT_DIRECTION));
  const int y = static_cast<int8_t>(SwappedByte(light, GBI_LIGHT_DIRECTION + 1));
  const int z = static_cast<int8_t>(SwappedByte(light, GBI_LIGHT_DIRECTION + 2));
  const int squares = z * z + y * y + x * x;
  const float reciprocal = squares ? static_cast<float>(1.0 / std::sqrt(static_cast<double>(squares))) : 0.0f;
  out[0] = static_cast<float>(x) * reciprocal;
  out[1] = static_cast<float>(y) * reciprocal;
  out[2] = static_cast<float>(z) * reciprocal;
  out[3] = 0.0f;
}

// LightTable holds eight records: seven directional lights and the ambient
// one after them at most. A larger count (a light-count field of 0 or above
// 8) is taken as seven.
static constexpr uint8_t MaxDirectionalLights = 7;

void UpdateLights() {
  const uint32_t count = State.LightCount < MaxDirectionalLights ? State.LightCount : MaxDirectionalLights;
  float values[4];

  LightColor(LightRecord(count), 1.0f, values);
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, values);

  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* light = LightRecord(i);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_LIGHT0 + i);
    LightDirection(light, values);
    glLightfv(GL_LIGHT0 + i, GL_POSITION, values);
    LightColor(light, 0.0f, values);
    glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, values);
    glPopMatrix();
  }
  for (uint32_t i = count; i < GBI_LIGHTS; ++i) glDisable(GL_LIGHT0 + i);
  State.GLExpected.LightsEnabled = count;
  if (count) State.GLExpected.MatrixMode = GL_MODELVIEW;

  State.DirtyFlags &= ~LightsChanged;
}
