#include "doubles/recording_gl.h"

#include <GL/gl.h>

#include <bit>
#include <cstring>

std::vector<GLCall>& RecordedGLCalls() {
  static std::vector<GLCall> calls;
  return calls;
}

void ClearRecordedGLCalls() { RecordedGLCalls().clear(); }

namespace {
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

void Record(const char* name, std::vector<uint32_t> args) { RecordedGLCalls().push_back({name, std::move(args)}); }

std::vector<uint32_t> FloatArray(const GLfloat* values, int count) {
  std::vector<uint32_t> bits;
  for (int i = 0; i < count; ++i) bits.push_back(Bits(values[i]));
  return bits;
}

uint32_t DoubleAsFloatBits(GLdouble value) { return Bits(static_cast<float>(value)); }
}  // namespace

extern "C" {
void glBegin(GLenum mode) { Record("glBegin", {mode}); }
void glEnd() { Record("glEnd", {}); }
void glEnable(GLenum cap) { Record("glEnable", {cap}); }
void glDisable(GLenum cap) { Record("glDisable", {cap}); }
void glClear(GLbitfield mask) { Record("glClear", {mask}); }
void glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
  std::vector<uint32_t> args{face, pname};
  for (uint32_t bits : FloatArray(params, 4)) args.push_back(bits);
  Record("glMaterialfv", args);
}
void glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  Record("glViewport", {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)});
}
void glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  Record("glScissor", {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)});
}
void glPushAttrib(GLbitfield mask) { Record("glPushAttrib", {mask}); }
void glPopAttrib() { Record("glPopAttrib", {}); }
void glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) {
  Record("glOrtho", {DoubleAsFloatBits(left), DoubleAsFloatBits(right), DoubleAsFloatBits(bottom),
                     DoubleAsFloatBits(top), DoubleAsFloatBits(zNear), DoubleAsFloatBits(zFar)});
}
void glColor3f(GLfloat red, GLfloat green, GLfloat blue) { Record("glColor3f", {Bits(red), Bits(green), Bits(blue)}); }
void glVertex2f(GLfloat x, GLfloat y) { Record("glVertex2f", {Bits(x), Bits(y)}); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { Record("glVertex3f", {Bits(x), Bits(y), Bits(z)}); }
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) { Record("glNormal3f", {Bits(x), Bits(y), Bits(z)}); }
void glMatrixMode(GLenum mode) { Record("glMatrixMode", {mode}); }
void glPushMatrix() { Record("glPushMatrix", {}); }
void glPopMatrix() { Record("glPopMatrix", {}); }
void glLoadIdentity() { Record("glLoadIdentity", {}); }
void glLoadMatrixf(const GLfloat* m) { Record("glLoadMatrixf", FloatArray(m, 16)); }
void glMultMatrixf(const GLfloat* m) { Record("glMultMatrixf", FloatArray(m, 16)); }
void glLightModelfv(GLenum pname, const GLfloat* params) {
  std::vector<uint32_t> args{pname};
  for (uint32_t bits : FloatArray(params, 4)) args.push_back(bits);
  Record("glLightModelfv", args);
}
void glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
  std::vector<uint32_t> args{light, pname};
  for (uint32_t bits : FloatArray(params, 4)) args.push_back(bits);
  Record("glLightfv", args);
}
}
