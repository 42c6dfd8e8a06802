#include "replay/playback/gl_calls_seen.h"

#include <GL/gl.h>
#include <dlfcn.h>

namespace {
SentBatch batch;
bool inTriangles = false;
std::array<float, 4> colour{1, 1, 1, 1};
std::array<float, 3> normal{0, 0, 1};

// GL's own entry point of that name, the next one after this program's.
template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
}  // namespace

const SentBatch& LastTrianglesSent() { return batch; }

extern "C" {
void glBegin(GLenum mode) {
  static const auto next = Next<void (*)(GLenum)>("glBegin");
  inTriangles = mode == GL_TRIANGLES;
  if (inTriangles) {
    batch.count = 0;
    // The colour and normal that stand as the batch starts.
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    glGetFloatv(GL_CURRENT_NORMAL, normal.data());
  }
  next(mode);
}

void glEnd() {
  static const auto next = Next<void (*)()>("glEnd");
  inTriangles = false;
  next();
}

void glColor3f(GLfloat red, GLfloat green, GLfloat blue) {
  static const auto next = Next<void (*)(GLfloat, GLfloat, GLfloat)>("glColor3f");
  if (inTriangles) colour = {red, green, blue, 1};
  next(red, green, blue);
}

void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  static const auto next = Next<void (*)(GLfloat, GLfloat, GLfloat)>("glNormal3f");
  if (inTriangles) normal = {x, y, z};
  next(x, y, z);
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  static const auto next = Next<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
  if (inTriangles) {
    if (batch.count < SentBatch::Kept) batch.vertices[batch.count] = {{x, y, z}, colour, normal};
    ++batch.count;
  }
  next(x, y, z);
}
}
