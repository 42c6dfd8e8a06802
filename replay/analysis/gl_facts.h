// Every piece of GL's fixed-function state that can change what a triangle
// or a fill rectangle writes and that the plugin never changes from one
// command to the next, one line of GLFacts each: the fact, how it is read
// back, and what the plugin leaves there (set when its context is made, or
// GL's default, which it never changes). The state's reading, its lines and
// their drift marks, and the tests that change each fact behind the
// plugin's back are all driven from it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class GLRead : uint8_t {
  Enabled,   // glIsEnabled
  Integer,   // glGetIntegerv
  Float,     // glGetFloatv
  Boolean,   // glGetBooleanv
  Light,     // glGetLightfv, of each light the fact names
  Material,  // glGetMaterialfv, of the front face (two-sided lighting off, the back takes it too)
  TexEnv,    // glGetTexEnvfv of GL_TEXTURE_ENV
};

enum class GLShown : uint8_t { OnOff, TrueFalse, Enum, Buffer, Numbers };  // Buffer: an enum whose 0 is GL_NONE

using GLValues = std::array<float, 4>;

struct GLFact {
  const char* name;  // GL's own
  GLRead read;
  uint32_t what;  // the GLenum read (and the capability, for Enabled)
  uint8_t count;  // values
  GLShown shown;
  GLValues leaves;    // what the plugin leaves there
  const char* where;  // where that comes from
  GLValues other;     // another value that changes a pixel, for the tests
  // How GL is given a value, where the reading alone does not say it (an
  // enable, a light's, the material's and the texture environment's terms
  // are set as they are read).
  void (*set)(const float* values) = nullptr;
  uint8_t lights = 0xFF;  // for Light: which of GL_LIGHT0 up to GL_LIGHT7, a bit each
};

std::span<const GLFact> GLFacts();

// One fact as GL holds it: of one light, for a light's.
struct HeldFact {
  const GLFact* fact;
  uint32_t light;
  std::array<double, 4> values;
};

// Each fact of the table (a light's of each light it names), in its order,
// each light's terms last, light by light.
std::vector<HeldFact> ReadGLFacts();

// "GL_DEPTH_FUNC", "GL_LIGHT2 GL_SPOT_CUTOFF", "material GL_SPECULAR".
std::string HeldFactName(const HeldFact& held);
// Its values as GL holds them: "GL_LESS", "on", "0 0 -1".
std::string HeldFactValue(const HeldFact& held);
// What the plugin leaves there and why, when GL holds otherwise; else empty.
std::string HeldFactDrift(const HeldFact& held);

// "GL_LEQUAL": the name of a value the facts hold, or its number in hex.
std::string GLEnumName(uint32_t value);

// GL given the fact's values (of that light), in the current context.
void SetGLFact(const GLFact& fact, uint32_t light, const GLValues& values);

// How far a value GL holds may lie from what it should be, for values GL
// keeps as floating point: beyond this it has drifted.
inline constexpr float DriftTolerance = 1e-4f;
bool WithinDrift(const float* a, const float* b, int count);
