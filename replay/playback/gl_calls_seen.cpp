/*
 * Stands between the plugin and GL for its immediate-mode calls: glBegin notes which kind of batch
 * opens and the state it starts with, the vertex calls fill the kept batch or quad while it is
 * open, and glEnd closes it. Each wrapper passes its arguments on to GL's own function, looked up
 * once on its first call. The records are globals, overwritten by the next batch of their kind.
 */
#include "replay/playback/gl_calls_seen.h"

#include <GL/gl.h>
#include <dlfcn.h>

#include <map>

namespace {
SentBatch batch;
SentQuad quad;
bool inTriangles = false, inQuads = false;
std::array<float, 4> colour{1, 1, 1, 1};
std::array<float, 3> normal{0, 0, 1};
std::map<size_t, std::function<void(bool triangles)>> drawStarts;
size_t watchesAdded = 0;
bool seeing = true;

// GL's own entry point of that name, the next one after this program's.
template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}
}  // namespace

const SentBatch& LastTrianglesSent() { return batch; }
const SentQuad& LastQuadSent() { return quad; }
void SeeCalls(bool on) { seeing = on; }
size_t AddDrawStartWatch(std::function<void(bool triangles)> starts) {
  // The numbers only grow and the map is ordered by them, so glBegin's walk calls the watches in
  // the order added.
  drawStarts.emplace(++watchesAdded, std::move(starts));
  return watchesAdded;
}
void RemoveDrawStartWatch(size_t watch) { drawStarts.erase(watch); }

extern "C" {
void glBegin(GLenum mode) {
  static const auto next = Next<void (*)(GLenum)>("glBegin");
  // Only glBegin asks whether calls are seen: glEnd left both flags false, so the vertices of a
  // batch begun unseen go by unnoted too.
  if (!seeing) return next(mode);
  inTriangles = mode == GL_TRIANGLES;
  inQuads = mode == GL_QUADS;
  if (inQuads) {
    quad.count = 0;
    // GL answers no state queries between glBegin and glEnd, so all are made before the call goes
    // on.
    glGetFloatv(GL_MODELVIEW_MATRIX, quad.modelView);
    glGetFloatv(GL_PROJECTION_MATRIX, quad.projection);
    glGetIntegerv(GL_VIEWPORT, quad.viewport);
    glGetDoublev(GL_DEPTH_RANGE, quad.depthRange);
    quad.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, quad.scissor);
  }
  if (inTriangles) {
    batch.count = 0;
    // The colour and normal that stand as the batch starts.
    glGetFloatv(GL_CURRENT_COLOR, colour.data());
    glGetFloatv(GL_CURRENT_NORMAL, normal.data());
  }
  if (inTriangles || inQuads) {
    for (const auto& [number, starts] : drawStarts) starts(inTriangles);
  }
  next(mode);
}

void glEnd() {
  static const auto next = Next<void (*)()>("glEnd");
  inTriangles = inQuads = false;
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

void glVertex2f(GLfloat x, GLfloat y) {
  static const auto next = Next<void (*)(GLfloat, GLfloat)>("glVertex2f");
  if (inQuads) {
    if (quad.count < quad.vertices.size()) quad.vertices[quad.count] = {x, y};
    ++quad.count;
  }
  next(x, y);
}

void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  static const auto next = Next<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
  if (inTriangles) {
    // The 97th vertex is counted and not kept, so count can exceed the vertices there are to read.
    if (batch.count < SentBatch::Kept) batch.vertices[batch.count] = {{x, y, z}, colour, normal};
    ++batch.count;
  }
  next(x, y, z);
}
}
