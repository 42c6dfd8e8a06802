/*
 * Keeps one table of fixed-function GL state, with the value expected of each entry, and drives
 * the reading, naming, checking and setting of that state from it. ReadGLFacts queries the current
 * context and returns snapshots that point back into the table; HeldFactName, HeldFactValue and
 * HeldFactDrift turn a snapshot into text without asking GL again. SetGLFact goes the other way
 * and puts a value into GL, through the entry's own setter or by the way the entry is read. Values
 * travel as plain numbers whatever their GL type: a flag is 0 or 1, an enum its number.
 */
#include "replay/analysis/gl_facts.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

namespace {
// These two texts end a drift message in brackets, so they are worded to follow it: "the plugin
// leaves it on (set when the plugin makes its context)".
constexpr const char* Default = "GL's default, which the plugin never changes";
constexpr const char* AtStart = "set when the plugin makes its context";

// The names of the values the facts hold.
struct EnumName {
  uint32_t value;
  const char* name;
};
// GLEnumName takes the first match, so a number that GL gives several names reads as the one
// listed here. 0 is listed as GL_ZERO, which is why ValueText names a draw buffer of 0 itself. A
// new enum fact wants its values added here, or they are shown in hex.
constexpr EnumName EnumNames[] = {
    {GL_NEVER, "GL_NEVER"},
    {GL_LESS, "GL_LESS"},
    {GL_EQUAL, "GL_EQUAL"},
    {GL_LEQUAL, "GL_LEQUAL"},
    {GL_GREATER, "GL_GREATER"},
    {GL_NOTEQUAL, "GL_NOTEQUAL"},
    {GL_GEQUAL, "GL_GEQUAL"},
    {GL_ALWAYS, "GL_ALWAYS"},
    {GL_FRONT, "GL_FRONT"},
    {GL_BACK, "GL_BACK"},
    {GL_FRONT_AND_BACK, "GL_FRONT_AND_BACK"},
    {GL_FRONT_LEFT, "GL_FRONT_LEFT"},
    {GL_BACK_LEFT, "GL_BACK_LEFT"},
    {GL_ZERO, "GL_ZERO"},
    {GL_CW, "GL_CW"},
    {GL_CCW, "GL_CCW"},
    {GL_POINT, "GL_POINT"},
    {GL_LINE, "GL_LINE"},
    {GL_FILL, "GL_FILL"},
    {GL_FLAT, "GL_FLAT"},
    {GL_SMOOTH, "GL_SMOOTH"},
    {GL_ONE, "GL_ONE"},
    {GL_SRC_COLOR, "GL_SRC_COLOR"},
    {GL_ONE_MINUS_SRC_COLOR, "GL_ONE_MINUS_SRC_COLOR"},
    {GL_SRC_ALPHA, "GL_SRC_ALPHA"},
    {GL_ONE_MINUS_SRC_ALPHA, "GL_ONE_MINUS_SRC_ALPHA"},
    {GL_DST_ALPHA, "GL_DST_ALPHA"},
    {GL_ONE_MINUS_DST_ALPHA, "GL_ONE_MINUS_DST_ALPHA"},
    {GL_DST_COLOR, "GL_DST_COLOR"},
    {GL_ONE_MINUS_DST_COLOR, "GL_ONE_MINUS_DST_COLOR"},
    {GL_SRC_ALPHA_SATURATE, "GL_SRC_ALPHA_SATURATE"},
    {GL_KEEP, "GL_KEEP"},
    {GL_REPLACE, "GL_REPLACE"},
    {GL_INCR, "GL_INCR"},
    {GL_DECR, "GL_DECR"},
    {GL_INVERT, "GL_INVERT"},
    {GL_CLEAR, "GL_CLEAR"},
    {GL_AND, "GL_AND"},
    {GL_COPY, "GL_COPY"},
    {GL_XOR, "GL_XOR"},
    {GL_OR, "GL_OR"},
    {GL_SET, "GL_SET"},
    {GL_COPY_INVERTED, "GL_COPY_INVERTED"},
    {GL_MODULATE, "GL_MODULATE"},
    {GL_DECAL, "GL_DECAL"},
    {GL_BLEND, "GL_BLEND"},
    {GL_ADD, "GL_ADD"},
    {GL_AMBIENT, "GL_AMBIENT"},
    {GL_DIFFUSE, "GL_DIFFUSE"},
    {GL_SPECULAR, "GL_SPECULAR"},
    {GL_EMISSION, "GL_EMISSION"},
    {GL_AMBIENT_AND_DIFFUSE, "GL_AMBIENT_AND_DIFFUSE"},
    {GL_SINGLE_COLOR, "GL_SINGLE_COLOR"},
    {GL_SEPARATE_SPECULAR_COLOR, "GL_SEPARATE_SPECULAR_COLOR"},
};

// The table's own setters, for the facts whose reading does not say how
// they are set.
void Enum1(void (*call)(GLenum), const float* v) { call(static_cast<GLenum>(v[0])); }

// An entry read as Integer, Float or Boolean needs a setter, since SetGLFact does nothing for
// those kinds without one. GL_SPECULAR of a light has two entries because GL starts GL_LIGHT0 with
// white and the other lights with black; the masks 0x01 and 0xFE split the eight lights between
// them, and the nullptr before each mask only fills the setter's place.
const GLFact Facts[] = {
    // The enables the plugin sets once, then the rest: off as GL starts.
    {"GL_SCISSOR_TEST", GLRead::Enabled, GL_SCISSOR_TEST, 1, GLShown::OnOff, {1}, AtStart, {0}},
    {"GL_NORMALIZE", GLRead::Enabled, GL_NORMALIZE, 1, GLShown::OnOff, {1}, AtStart, {0}},
    {"GL_BLEND", GLRead::Enabled, GL_BLEND, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_CULL_FACE", GLRead::Enabled, GL_CULL_FACE, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_POLYGON_OFFSET_FILL", GLRead::Enabled, GL_POLYGON_OFFSET_FILL, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_POLYGON_OFFSET_LINE", GLRead::Enabled, GL_POLYGON_OFFSET_LINE, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_POLYGON_OFFSET_POINT", GLRead::Enabled, GL_POLYGON_OFFSET_POINT, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_POLYGON_SMOOTH", GLRead::Enabled, GL_POLYGON_SMOOTH, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_POLYGON_STIPPLE", GLRead::Enabled, GL_POLYGON_STIPPLE, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_ALPHA_TEST", GLRead::Enabled, GL_ALPHA_TEST, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_STENCIL_TEST", GLRead::Enabled, GL_STENCIL_TEST, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_COLOR_LOGIC_OP", GLRead::Enabled, GL_COLOR_LOGIC_OP, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_DITHER", GLRead::Enabled, GL_DITHER, 1, GLShown::OnOff, {1}, Default, {0}},
    {"GL_FOG", GLRead::Enabled, GL_FOG, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_TEXTURE_1D", GLRead::Enabled, GL_TEXTURE_1D, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_TEXTURE_2D", GLRead::Enabled, GL_TEXTURE_2D, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_TEXTURE_3D", GLRead::Enabled, GL_TEXTURE_3D, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_TEXTURE_CUBE_MAP", GLRead::Enabled, GL_TEXTURE_CUBE_MAP, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_COLOR_MATERIAL", GLRead::Enabled, GL_COLOR_MATERIAL, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_RESCALE_NORMAL", GLRead::Enabled, GL_RESCALE_NORMAL, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_CLIP_PLANE0", GLRead::Enabled, GL_CLIP_PLANE0, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_CLIP_PLANE1", GLRead::Enabled, GL_CLIP_PLANE1, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_CLIP_PLANE2", GLRead::Enabled, GL_CLIP_PLANE2, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_CLIP_PLANE3", GLRead::Enabled, GL_CLIP_PLANE3, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_CLIP_PLANE4", GLRead::Enabled, GL_CLIP_PLANE4, 1, GLShown::OnOff, {0}, Default, {1}},
    {"GL_CLIP_PLANE5", GLRead::Enabled, GL_CLIP_PLANE5, 1, GLShown::OnOff, {0}, Default, {1}},
    // Depth.
    {"GL_DEPTH_FUNC", GLRead::Integer, GL_DEPTH_FUNC, 1, GLShown::Enum, {GL_LESS}, Default, {GL_LEQUAL},
     [](const float* v) { Enum1(glDepthFunc, v); }},
    {"GL_DEPTH_WRITEMASK", GLRead::Boolean, GL_DEPTH_WRITEMASK, 1, GLShown::TrueFalse, {1}, Default, {0},
     [](const float* v) { glDepthMask(v[0] != 0); }},
    {"GL_DEPTH_RANGE", GLRead::Float, GL_DEPTH_RANGE, 2, GLShown::Numbers, {0, 1}, Default, {0, 0.999f},
     [](const float* v) { glDepthRange(v[0], v[1]); }},
    {"GL_DEPTH_CLEAR_VALUE", GLRead::Float, GL_DEPTH_CLEAR_VALUE, 1, GLShown::Numbers, {1}, Default, {0.5f},
     [](const float* v) { glClearDepth(v[0]); }},
    // Faces and polygons.
    {"GL_CULL_FACE_MODE", GLRead::Integer, GL_CULL_FACE_MODE, 1, GLShown::Enum, {GL_BACK}, Default, {GL_FRONT},
     [](const float* v) { Enum1(glCullFace, v); }},
    {"GL_FRONT_FACE", GLRead::Integer, GL_FRONT_FACE, 1, GLShown::Enum, {GL_CCW}, Default, {GL_CW},
     [](const float* v) { Enum1(glFrontFace, v); }},
    {"GL_POLYGON_MODE", GLRead::Integer, GL_POLYGON_MODE, 2, GLShown::Enum, {GL_FILL, GL_FILL}, Default,
     {GL_LINE, GL_FILL},
     [](const float* v) {
       // GL reports two modes, front then back, but glPolygonMode takes one mode at a time, so
       // each face gets its own call. {GL_LINE, GL_FILL} draws front faces as outlines and leaves
       // back faces filled.
       glPolygonMode(GL_FRONT, static_cast<GLenum>(v[0]));
       glPolygonMode(GL_BACK, static_cast<GLenum>(v[1]));
     }},
    {"GL_POLYGON_OFFSET_FACTOR", GLRead::Float, GL_POLYGON_OFFSET_FACTOR, 1, GLShown::Numbers, {0}, Default, {1},
     [](const float* v) {
       // glPolygonOffset sets factor and units together, so the one not being changed is read
       // first and handed back. Without that, changing this fact would also change
       // GL_POLYGON_OFFSET_UNITS, which is a fact of its own.
       GLfloat units = 0;
       glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
       glPolygonOffset(v[0], units);
     }},
    {"GL_POLYGON_OFFSET_UNITS", GLRead::Float, GL_POLYGON_OFFSET_UNITS, 1, GLShown::Numbers, {0}, Default, {1},
     [](const float* v) {
       // The mirror of the factor's setter: here the factor is read back and kept.
       GLfloat factor = 0;
       glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
       glPolygonOffset(factor, v[0]);
     }},
    {"GL_SHADE_MODEL", GLRead::Integer, GL_SHADE_MODEL, 1, GLShown::Enum, {GL_SMOOTH}, Default, {GL_FLAT},
     [](const float* v) { Enum1(glShadeModel, v); }},
    // What reaches the colour buffer.
    {"GL_COLOR_WRITEMASK", GLRead::Boolean, GL_COLOR_WRITEMASK, 4, GLShown::TrueFalse, {1, 1, 1, 1}, Default,
     {1, 0, 1, 1}, [](const float* v) { glColorMask(v[0] != 0, v[1] != 0, v[2] != 0, v[3] != 0); }},
    {"GL_DRAW_BUFFER", GLRead::Integer, GL_DRAW_BUFFER, 1, GLShown::Buffer, {GL_BACK}, Default, {GL_NONE},
     [](const float* v) { Enum1(glDrawBuffer, v); }},
    {"GL_BLEND_SRC", GLRead::Integer, GL_BLEND_SRC, 1, GLShown::Enum, {GL_ONE}, Default, {GL_SRC_ALPHA},
     [](const float* v) {
       // glBlendFunc takes both factors, so the destination GL holds is sent again unchanged. From
       // GL_ONE, GL_ZERO, setting the source to GL_SRC_ALPHA sends GL_SRC_ALPHA, GL_ZERO.
       GLint dst = 0;
       glGetIntegerv(GL_BLEND_DST, &dst);
       glBlendFunc(static_cast<GLenum>(v[0]), static_cast<GLenum>(dst));
     }},
    {"GL_BLEND_DST", GLRead::Integer, GL_BLEND_DST, 1, GLShown::Enum, {GL_ZERO}, Default, {GL_ONE},
     [](const float* v) {
       // The source factor is kept the same way while the destination changes.
       GLint src = 0;
       glGetIntegerv(GL_BLEND_SRC, &src);
       glBlendFunc(static_cast<GLenum>(src), static_cast<GLenum>(v[0]));
     }},
    {"GL_ALPHA_TEST_FUNC", GLRead::Integer, GL_ALPHA_TEST_FUNC, 1, GLShown::Enum, {GL_ALWAYS}, Default, {GL_GREATER},
     [](const float* v) {
       // The reference value goes with the function in one call, so it is kept. It is read as a
       // float because an integer query would not give back a fraction such as 0.5.
       GLfloat ref = 0;
       glGetFloatv(GL_ALPHA_TEST_REF, &ref);
       glAlphaFunc(static_cast<GLenum>(v[0]), ref);
     }},
    {"GL_ALPHA_TEST_REF", GLRead::Float, GL_ALPHA_TEST_REF, 1, GLShown::Numbers, {0}, Default, {0.5f},
     [](const float* v) {
       // The comparison is an enum, so the integer query returns it exactly; it is sent again
       // beside the new reference value.
       GLint func = 0;
       glGetIntegerv(GL_ALPHA_TEST_FUNC, &func);
       glAlphaFunc(static_cast<GLenum>(func), v[0]);
     }},
    {"GL_STENCIL_FUNC", GLRead::Integer, GL_STENCIL_FUNC, 1, GLShown::Enum, {GL_ALWAYS}, Default, {GL_NEVER},
     [](const float* v) { glStencilFunc(static_cast<GLenum>(v[0]), 0, ~0u); }},
    {"GL_STENCIL_FAIL", GLRead::Integer, GL_STENCIL_FAIL, 1, GLShown::Enum, {GL_KEEP}, Default, {GL_ZERO},
     [](const float* v) { glStencilOp(static_cast<GLenum>(v[0]), GL_KEEP, GL_KEEP); }},
    {"GL_STENCIL_PASS_DEPTH_FAIL", GLRead::Integer, GL_STENCIL_PASS_DEPTH_FAIL, 1, GLShown::Enum, {GL_KEEP}, Default,
     {GL_ZERO}, [](const float* v) { glStencilOp(GL_KEEP, static_cast<GLenum>(v[0]), GL_KEEP); }},
    {"GL_STENCIL_PASS_DEPTH_PASS", GLRead::Integer, GL_STENCIL_PASS_DEPTH_PASS, 1, GLShown::Enum, {GL_KEEP}, Default,
     {GL_ZERO}, [](const float* v) { glStencilOp(GL_KEEP, GL_KEEP, static_cast<GLenum>(v[0])); }},
    {"GL_LOGIC_OP_MODE", GLRead::Integer, GL_LOGIC_OP_MODE, 1, GLShown::Enum, {GL_COPY}, Default, {GL_XOR},
     [](const float* v) { Enum1(glLogicOp, v); }},
    // Textures.
    {"GL_TEXTURE_ENV_MODE", GLRead::TexEnv, GL_TEXTURE_ENV_MODE, 1, GLShown::Enum, {GL_MODULATE}, Default,
     {GL_DECAL}},
    {"GL_TEXTURE_ENV_COLOR", GLRead::TexEnv, GL_TEXTURE_ENV_COLOR, 4, GLShown::Numbers, {0, 0, 0, 0}, Default,
     {0.5f, 0, 0, 0}},
    // Lighting: the colour material, the light model, the material and the
    // lights' terms besides their position and diffuse colour.
    {"GL_COLOR_MATERIAL_FACE", GLRead::Integer, GL_COLOR_MATERIAL_FACE, 1, GLShown::Enum, {GL_FRONT_AND_BACK},
     Default, {GL_FRONT},
     [](const float* v) {
       // glColorMaterial sets face and parameter together. The parameter held is sent again, so
       // that only the face changes.
       GLint parameter = 0;
       glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &parameter);
       glColorMaterial(static_cast<GLenum>(v[0]), static_cast<GLenum>(parameter));
     }},
    {"GL_COLOR_MATERIAL_PARAMETER", GLRead::Integer, GL_COLOR_MATERIAL_PARAMETER, 1, GLShown::Enum,
     {GL_AMBIENT_AND_DIFFUSE}, Default, {GL_EMISSION},
     [](const float* v) {
       // Likewise the face held is sent again, so that only the parameter changes.
       GLint face = 0;
       glGetIntegerv(GL_COLOR_MATERIAL_FACE, &face);
       glColorMaterial(static_cast<GLenum>(face), static_cast<GLenum>(v[0]));
     }},
    {"GL_LIGHT_MODEL_LOCAL_VIEWER", GLRead::Boolean, GL_LIGHT_MODEL_LOCAL_VIEWER, 1, GLShown::TrueFalse, {0}, Default,
     {1}, [](const float* v) { glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, v[0]); }},
    {"GL_LIGHT_MODEL_TWO_SIDE", GLRead::Boolean, GL_LIGHT_MODEL_TWO_SIDE, 1, GLShown::TrueFalse, {0}, Default, {1},
     [](const float* v) { glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, v[0]); }},
    {"GL_LIGHT_MODEL_COLOR_CONTROL", GLRead::Integer, GL_LIGHT_MODEL_COLOR_CONTROL, 1, GLShown::Enum,
     {GL_SINGLE_COLOR}, Default, {GL_SEPARATE_SPECULAR_COLOR},
     [](const float* v) { glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, static_cast<GLint>(v[0])); }},
    {"GL_AMBIENT", GLRead::Material, GL_AMBIENT, 4, GLShown::Numbers, {1, 1, 1, 1}, AtStart, {0.5f, 1, 1, 1}},
    {"GL_DIFFUSE", GLRead::Material, GL_DIFFUSE, 4, GLShown::Numbers, {1, 1, 1, 1}, AtStart, {1, 0.999f, 1, 1}},
    {"GL_SPECULAR", GLRead::Material, GL_SPECULAR, 4, GLShown::Numbers, {0, 0, 0, 1}, Default, {1, 1, 1, 1}},
    {"GL_EMISSION", GLRead::Material, GL_EMISSION, 4, GLShown::Numbers, {0, 0, 0, 1}, Default, {0.2f, 0, 0, 1}},
    {"GL_SHININESS", GLRead::Material, GL_SHININESS, 1, GLShown::Numbers, {0}, Default, {10}},
    {"GL_AMBIENT", GLRead::Light, GL_AMBIENT, 4, GLShown::Numbers, {0, 0, 0, 1}, Default, {0.002f, 0, 0, 1}},
    {"GL_SPECULAR", GLRead::Light, GL_SPECULAR, 4, GLShown::Numbers, {1, 1, 1, 1}, Default, {0, 0, 0, 1}, nullptr,
     0x01},
    {"GL_SPECULAR", GLRead::Light, GL_SPECULAR, 4, GLShown::Numbers, {0, 0, 0, 1}, Default, {1, 1, 1, 1}, nullptr,
     0xFE},
    {"GL_SPOT_DIRECTION", GLRead::Light, GL_SPOT_DIRECTION, 3, GLShown::Numbers, {0, 0, -1}, Default, {0, 1, 0}},
    {"GL_SPOT_EXPONENT", GLRead::Light, GL_SPOT_EXPONENT, 1, GLShown::Numbers, {0}, Default, {2}},
    {"GL_SPOT_CUTOFF", GLRead::Light, GL_SPOT_CUTOFF, 1, GLShown::Numbers, {180}, Default, {30}},
    {"GL_CONSTANT_ATTENUATION", GLRead::Light, GL_CONSTANT_ATTENUATION, 1, GLShown::Numbers, {1}, Default, {2}},
    {"GL_LINEAR_ATTENUATION", GLRead::Light, GL_LINEAR_ATTENUATION, 1, GLShown::Numbers, {0}, Default, {0.01f}},
    {"GL_QUADRATIC_ATTENUATION", GLRead::Light, GL_QUADRATIC_ATTENUATION, 1, GLShown::Numbers, {0}, Default,
     {0.001f}},
};

// Formats a short text. snprintf cuts anything beyond 95 characters and still ends it with a null,
// so keep long strings out of it: HeldFactName joins the fact's name on afterwards.
std::string Format(const char* format, auto... values) {
  char text[96];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Gives one number its text by the fact's kind. OnOff and TrueFalse test against 0, Buffer and
// Enum go through GLEnumName, and Numbers leaves the switch to be printed with four significant
// digits.
std::string ValueText(GLShown shown, double value) {
  switch (shown) {
    case GLShown::OnOff: return value != 0 ? "on" : "off";
    case GLShown::TrueFalse: return value != 0 ? "true" : "false";
    case GLShown::Buffer:
      // GL_NONE and GL_ZERO are both 0, and the name table knows only GL_ZERO. A buffer of 0
      // therefore has to be caught before the lookup; any other buffer falls through to it.
      if (value == GL_NONE) return "GL_NONE";
      [[fallthrough]];
    case GLShown::Enum: return GLEnumName(static_cast<uint32_t>(value));
    case GLShown::Numbers: break;
  }
  return Format("%.4g", value);
}

// Joins the first count values with single spaces, so {0, 0, -1} with a count of 3 gives "0 0 -1".
// The parameter is auto because it is given both the doubles of a HeldFact and the floats of
// GLValues.
std::string ValuesText(const GLFact& fact, const auto& values) {
  std::string text;
  for (uint32_t i = 0; i < fact.count; ++i) text += (i ? " " : "") + ValueText(fact.shown, values[i]);
  return text;
}
}  // namespace

// The span looks onto a table that lives as long as the program, so the fact pointers kept in each
// HeldFact stay valid too.
std::span<const GLFact> GLFacts() { return Facts; }

// A plain search through the list, with hex for a value not in it: 2 gives "0x0002". It can be
// called without a GL context.
std::string GLEnumName(uint32_t value) {
  for (const EnumName& name : EnumNames) {
    if (name.value == value) return name.name;
  }
  return Format("0x%04X", value);
}

// Queries GL once for each fact and light that applies, and returns the results by value. The
// outer loop makes nine passes over the table: 0 to 7 stand for the lights, and 8 takes the facts
// that belong to no light.
std::vector<HeldFact> ReadGLFacts() {
  std::vector<HeldFact> held;
  // Each light's terms together, after the rest.
  for (uint32_t light = 0; light < 9; ++light) {
    for (const GLFact& fact : Facts) {
      // Skips what the pass is not for. A light's fact needs its bit set: with 0xFE, light 0 gives
      // 0xFE & 1 = 0 and is skipped, while light 3 gives 0x1F & 1 = 1 and is kept. Testing light
      // == 8 first drops light facts in the last pass; the other facts are skipped in all passes
      // but that one.
      if (fact.read == GLRead::Light ? light == 8 || !(fact.lights >> light & 1) : light < 8) continue;
      // In the last pass 8 % 8 gives 0, so a fact of no light carries light 0. The values start at
      // zero, and those beyond the fact's count stay so.
      HeldFact one{&fact, light % 8, {}};
      GLfloat floats[4] = {};
      // Four places whatever the fact's count, as GL writes as many values as the state has, up to
      // the four of the colour write mask or a colour.
      GLint integers[4] = {};
      GLboolean booleans[4] = {};
      const GLenum what = fact.what;
      switch (fact.read) {
        case GLRead::Enabled: floats[0] = glIsEnabled(what); break;
        case GLRead::Integer:
          glGetIntegerv(what, integers);
          // A float holds whole numbers exactly up to 2^24, far above the enums of the table, so
          // HeldFactDrift can compare them for equality.
          for (int i = 0; i < 4; ++i) floats[i] = static_cast<GLfloat>(integers[i]);
          break;
        case GLRead::Float: glGetFloatv(what, floats); break;
        case GLRead::Boolean:
          glGetBooleanv(what, booleans);
          for (int i = 0; i < 4; ++i) floats[i] = booleans[i];
          break;
        case GLRead::Light: glGetLightfv(GL_LIGHT0 + light, what, floats); break;
        // GL is asked for one face at a time here. SetGLFact writes both faces, so the front one
        // shows what it set.
        case GLRead::Material: glGetMaterialfv(GL_FRONT, what, floats); break;
        case GLRead::TexEnv: glGetTexEnvfv(GL_TEXTURE_ENV, what, floats); break;
      }
      for (uint32_t i = 0; i < fact.count; ++i) one.values[i] = floats[i];
      held.push_back(one);
    }
  }
  return held;
}

// Puts the light's number or "material" in front where the bare name would be ambiguous:
// GL_AMBIENT and GL_SPECULAR are in the table both for the material and for the lights.
std::string HeldFactName(const HeldFact& held) {
  const GLFact& fact = *held.fact;
  if (fact.read == GLRead::Light) return Format("GL_LIGHT%u ", held.light) + fact.name;
  if (fact.read == GLRead::Material) return std::string("material ") + fact.name;
  return fact.name;
}

std::string HeldFactValue(const HeldFact& held) { return ValuesText(*held.fact, held.values); }

// Compares a snapshot with the table's leaves and builds the message from the same entry. It reads
// only what the snapshot holds, so a change made in GL since then does not show.
std::string HeldFactDrift(const HeldFact& held) {
  const GLFact& fact = *held.fact;
  bool same = true;
  for (uint32_t i = 0; i < fact.count; ++i) {
    const double leaves = fact.leaves[i];
    // Only Numbers get the tolerance, as GL may round them; flags and enums must match exactly. A
    // depth clear value of 0.99995 still counts as 1, while 0.9998 has drifted. One value out of
    // place is enough to report the whole fact.
    same = same && (fact.shown == GLShown::Numbers ? std::fabs(held.values[i] - leaves) <= DriftTolerance
                                                   : held.values[i] == leaves);
  }
  if (same) return {};
  // An enable reads as "the plugin leaves it off (...)"; other kinds go without "it", as in "the
  // plugin leaves GL_LESS (...)".
  const bool single = fact.shown == GLShown::OnOff;
  return std::string("the plugin leaves ") + (single ? "it " : "") + ValuesText(fact, fact.leaves) + " (" +
         fact.where + ")";
}

// Undoing a change takes a second call with the fact's leaves. The light counts only for a fact
// read as Light, and must then be 0 to 7. Values beyond the fact's count are ignored.
void SetGLFact(const GLFact& fact, uint32_t light, const GLValues& values) {
  // The entry's own setter comes first, and the way the fact is read decides only when there is
  // none.
  if (fact.set) return fact.set(values.data());
  switch (fact.read) {
    case GLRead::Enabled: return values[0] != 0 ? glEnable(fact.what) : glDisable(fact.what);
    case GLRead::Light: {
      // A light's direction is taken through the model-view matrix: as the
      // plugin sends its lights, under none.
      GLint mode = 0;
      // The matrix mode is saved because the push, load and pop must work on the model-view stack,
      // and the caller's mode is put back at the end.
      glGetIntegerv(GL_MATRIX_MODE, &mode);
      glMatrixMode(GL_MODELVIEW);
      glPushMatrix();
      // With the identity loaded, a spot direction of {0, 1, 0} is stored as given and can be read
      // back as the same numbers. The pop then restores the caller's matrix.
      glLoadIdentity();
      glLightfv(GL_LIGHT0 + light, fact.what, values.data());
      glPopMatrix();
      return glMatrixMode(static_cast<GLenum>(mode));
    }
    case GLRead::Material: return glMaterialfv(GL_FRONT_AND_BACK, fact.what, values.data());
    case GLRead::TexEnv:
      // The one-value term is the mode, an enum, and goes in as an integer. The environment colour
      // has four values and needs the vector call.
      if (fact.count == 1) return glTexEnvi(GL_TEXTURE_ENV, fact.what, static_cast<GLint>(values[0]));
      return glTexEnvfv(GL_TEXTURE_ENV, fact.what, values.data());
    // Integer, Float and Boolean facts say nothing of how they are set, so without a setter GL is
    // left as it is.
    default: return;
  }
}

// Checks each component by itself, not the distance between the two as vectors. Both arrays must
// hold at least count values; a count of 0 is within drift.
bool WithinDrift(const float* a, const float* b, int count) {
  for (int i = 0; i < count; ++i) {
    // A difference of exactly the tolerance still passes, as it does in HeldFactDrift.
    if (std::fabs(a[i] - b[i]) > DriftTolerance) return false;
  }
  return true;
}
