/*
 * Compares GL's real settings with the plugin's own record of them and keeps the first mismatch as
 * text. Each traced command triggers a check before its own details are stored, so the check
 * judges what the previous command left behind; TaskEnded does the same for a task's last command.
 * A check queries GL, so these calls must come on the thread where the plugin's context is
 * current.
 */
#include "host/gl_state_watch.h"

#include <algorithm>
#include <cstdio>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif
#include <GL/gl.h>

namespace {
// Not in GL 1.1's header: the range a viewport's corner is clamped to where
// GL has viewport arrays.
constexpr GLenum ViewportBoundsRange = 0x825D;

std::string Box(const int32_t box[4]) {
  char text[64];
  std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", box[0], box[1], box[2], box[3]);
  return text;
}

std::string OnOff(bool on) { return on ? "on" : "off"; }
}  // namespace

void ViewportAsGLKeepsIt(const int32_t sent[4], int32_t kept[4]) {
  GLint dims[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
  // Errors left by earlier calls are drained first; otherwise the glGetError below could return
  // one of them and the bounds would be taken as unsupported.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLfloat bounds[2] = {0, 0};
  glGetFloatv(ViewportBoundsRange, bounds);
  const bool bounded = glGetError() == GL_NO_ERROR;
  for (int i = 0; i < 2; ++i) {
    kept[i] = bounded ? static_cast<int32_t>(std::clamp<double>(sent[i], bounds[0], bounds[1])) : sent[i];
    // With a limit of 16384, a sent width of 20000 is kept as 16384; a smaller one stays as sent.
    kept[i + 2] = std::min<int32_t>(sent[i + 2], dims[i]);
  }
}

GLStateReading ReadGLState() {
  GLStateReading gl{};
  gl.lighting = glIsEnabled(GL_LIGHTING);
  gl.depthTest = glIsEnabled(GL_DEPTH_TEST);
  gl.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  gl.matrixMode = mode;
  GLint box[4];
  glGetIntegerv(GL_VIEWPORT, box);
  std::copy(box, box + 4, gl.viewport);
  glGetIntegerv(GL_SCISSOR_BOX, box);
  std::copy(box, box + 4, gl.scissor);
  for (int i = 0; i < 8; ++i) gl.lights[i] = glIsEnabled(GL_LIGHT0 + i);
  return gl;
}

std::string DescribeGLDrift(const ExpectedGLState& expected, const GLStateReading& gl) {
  std::string drift;
  auto add = [&](const std::string& clause) { drift += (drift.empty() ? "" : "; ") + clause; };
  if (gl.lighting != (expected.Lighting != 0)) {
    add("GL_LIGHTING is " + OnOff(gl.lighting) + ", the plugin holds it " + OnOff(expected.Lighting));
  }
  if (gl.depthTest != (expected.DepthTest != 0)) {
    add("GL_DEPTH_TEST is " + OnOff(gl.depthTest) + ", the plugin holds it " + OnOff(expected.DepthTest));
  }
  // The expected record has no field for the scissor test: on is the only accepted state.
  if (!gl.scissorTest) add("GL_SCISSOR_TEST is off, the plugin holds it on");
  if (gl.matrixMode != static_cast<int32_t>(expected.MatrixMode)) {
    char text[96];
    std::snprintf(text, sizeof text, "the matrix mode is 0x%X, the plugin holds it 0x%X", gl.matrixMode,
                  expected.MatrixMode);
    add(text);
  }
  int32_t viewport[4];
  ViewportAsGLKeepsIt(expected.Viewport, viewport);
  if (!std::equal(viewport, viewport + 4, gl.viewport)) {
    add("the viewport is " + Box(gl.viewport) + ", the plugin holds it " + Box(viewport));
  }
  if (!std::equal(expected.Scissor, expected.Scissor + 4, gl.scissor)) {
    add("the scissor box is " + Box(gl.scissor) + ", the plugin holds it " + Box(expected.Scissor));
  }
  for (uint32_t i = 0; i < 8; ++i) {
    // With LightsEnabled at 3, lights 0 to 2 must be on and 3 to 7 off.
    const bool on = i < expected.LightsEnabled;
    if (gl.lights[i] != on) {
      add("GL_LIGHT" + std::to_string(i) + " is " + OnOff(gl.lights[i]) + ", the plugin holds it " + OnOff(on));
    }
  }
  return drift;
}

GLStateWatch::GLStateWatch(BundledHost& host) {
  getExpected_ = reinterpret_cast<decltype(getExpected_)>(host.Symbol("GetExpectedGLState"));
  setTrace_ = reinterpret_cast<decltype(setTrace_)>(host.Symbol("SetCommandTrace"));
  if (setTrace_) setTrace_(&GLStateWatch::OnCommand, this);
}

GLStateWatch::~GLStateWatch() {
  // The plugin was given a bare pointer to this watch, so the trace has to go before the watch
  // does, and the plugin must still be loaded here.
  if (setTrace_) setTrace_(nullptr, nullptr);
}

void PLUGIN_CALL GLStateWatch::OnCommand(void* context, uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1) {
  GLStateWatch& watch = *static_cast<GLStateWatch*>(context);
  // When a task's fifth command arrives, the count is still 4 and the last* fields describe the
  // fourth, which is the one a mismatch is reported after.
  watch.Check("");
  watch.haveLast_ = true;
  ++watch.commandsInTask_;
  watch.lastDepth_ = depth;
  watch.lastAddress_ = address;
  watch.lastW0_ = w0;
  watch.lastW1_ = w1;
}

void GLStateWatch::TaskEnded(const std::string& label) {
  Check(label);
  // A mismatch seen when the next task's first command arrives is then placed before that command,
  // not after this task's last one.
  haveLast_ = false;
  commandsInTask_ = 0;
}

void GLStateWatch::Check(const std::string& label) {
  // Once a mismatch is recorded nothing is checked again, so the first one stays and checks_ stops
  // counting.
  if (!firstDrift_.empty() || !getExpected_) return;
  ++checks_;
  ExpectedGLState expected;
  getExpected_(&expected);
  const std::string drift = DescribeGLDrift(expected, ReadGLState());
  if (drift.empty()) return;
  char where[160];
  if (haveLast_) {
    std::snprintf(where, sizeof where, "after command %llu of the task (level %u, at 0x%08X: %08X %08X, opcode 0x%02X)",
                  static_cast<unsigned long long>(commandsInTask_), lastDepth_, lastAddress_, lastW0_, lastW1_,
                  lastW0_ >> 24);
  } else {
    std::snprintf(where, sizeof where, "before the task's first command (after the task's start or what ran before it)");
  }
  firstDrift_ = std::string(where) + (label.empty() ? "" : ", " + label) + ": " + drift;
}
