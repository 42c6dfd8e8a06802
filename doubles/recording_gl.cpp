/*
 * Turns each GL call into its name and a run of 32-bit words, then keeps it in a shared vector or
 * hands it to a callback. The gl functions pack their arguments into a temporary Arguments and
 * pass it to Record, which chooses by whether Sink is set. Sink and the vector are shared without
 * a lock, so calls have to come one at a time.
 */
#include "doubles/recording_gl.h"

#include <bit>
#include <initializer_list>

#include "dlist/gl_api.h"

// Built on first use, so a GL call made during static initialization finds it ready. Callers get
// the vector itself and can change it.
std::vector<GLCall>& RecordedGLCalls() {
  static std::vector<GLCall> calls;
  return calls;
}

void ClearRecordedGLCalls() { RecordedGLCalls().clear(); }

namespace {
GLCallSink Sink = nullptr;

// Keeps apart what a float comparison would merge: 0.0 gives 0x00000000 and -0.0 gives 0x80000000.
uint32_t Bits(float value) { return std::bit_cast<uint32_t>(value); }

// Room for the longest call, glLoadMatrixf's sixteen floats.
struct Arguments {
  uint32_t words[16];
  size_t count = 0;
  // Lets Record take a braced list such as {mode} directly; an empty list leaves count at 0.
  Arguments(std::initializer_list<uint32_t> first) {
    for (uint32_t word : first) words[count++] = word;
  }
  // Returns the object for chaining; the temporary lives until the enclosing Record call has
  // ended.
  Arguments& Floats(const GLfloat* values, int n) {
    for (int i = 0; i < n; ++i) words[count++] = Bits(values[i]);
    return *this;
  }
  // 1.0 becomes 0x3FF00000, then 0; glOrtho's six doubles fill 12 of the 16 words.
  Arguments& Double(GLdouble value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    words[count++] = static_cast<uint32_t>(bits >> 32);
    words[count++] = static_cast<uint32_t>(bits);
    return *this;
  }
};

// A sink gets a pointer into the caller's temporary, so it must copy what it keeps before
// returning; the vector entry copies the words itself.
void Record(const char* name, const Arguments& args) {
  if (Sink) {
    Sink(name, args.words, args.count);
  } else {
    RecordedGLCalls().push_back({name, std::vector<uint32_t>(args.words, args.words + args.count)});
  }
}
}  // namespace

void SetGLCallSink(GLCallSink sink) { Sink = sink; }

extern "C" {
void APIENTRY glBegin(GLenum mode) { Record("glBegin", {mode}); }
void APIENTRY glEnd() { Record("glEnd", {}); }
void APIENTRY glEnable(GLenum cap) { Record("glEnable", {cap}); }
void APIENTRY glDisable(GLenum cap) { Record("glDisable", {cap}); }
void APIENTRY glClear(GLbitfield mask) { Record("glClear", {mask}); }
// Reads four floats whatever pname is, so params must point at four.
void APIENTRY glMaterialfv(GLenum face, GLenum pname, const GLfloat* params) {
  Record("glMaterialfv", Arguments{face, pname}.Floats(params, 4));
}
void APIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height) {
  // Braces reject a signed value as narrowing, hence the casts; -1 is logged as 0xFFFFFFFF.
  Record("glViewport", {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)});
}
void APIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height) {
  Record("glScissor", {uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)});
}
void APIENTRY glPushAttrib(GLbitfield mask) { Record("glPushAttrib", {mask}); }
void APIENTRY glPopAttrib() { Record("glPopAttrib", {}); }
void APIENTRY glOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble zNear, GLdouble zFar) {
  Record("glOrtho", Arguments{}.Double(left).Double(right).Double(bottom).Double(top).Double(zNear).Double(zFar));
}
void APIENTRY glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
  Record("glColor3f", {Bits(red), Bits(green), Bits(blue)});
}
void APIENTRY glVertex2f(GLfloat x, GLfloat y) { Record("glVertex2f", {Bits(x), Bits(y)}); }
void APIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z) { Record("glVertex3f", {Bits(x), Bits(y), Bits(z)}); }
void APIENTRY glNormal3f(GLfloat x, GLfloat y, GLfloat z) { Record("glNormal3f", {Bits(x), Bits(y), Bits(z)}); }
void APIENTRY glMatrixMode(GLenum mode) { Record("glMatrixMode", {mode}); }
void APIENTRY glPushMatrix() { Record("glPushMatrix", {}); }
void APIENTRY glPopMatrix() { Record("glPopMatrix", {}); }
void APIENTRY glLoadIdentity() { Record("glLoadIdentity", {}); }
void APIENTRY glLoadMatrixf(const GLfloat* m) { Record("glLoadMatrixf", Arguments{}.Floats(m, 16)); }
void APIENTRY glMultMatrixf(const GLfloat* m) { Record("glMultMatrixf", Arguments{}.Floats(m, 16)); }
void APIENTRY glLightModelfv(GLenum pname, const GLfloat* params) {
  Record("glLightModelfv", Arguments{pname}.Floats(params, 4));
}
void APIENTRY glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
  Record("glLightfv", Arguments{light, pname}.Floats(params, 4));
}
}
