// The GL state that the plugin relies on GL to keep, read back from GL and
// compared with what the plugin holds (its GetExpectedGLState export): the
// enables that the geometry mode switches, the scissor test, the matrix mode,
// the viewport, the scissor box and the lights. A watch does it after every
// command of every task while it lives, through the command trace.
#pragma once

#include <cstdint>
#include <string>

#include "host/bundled_host.h"
#include "interface/plugin_interface.h"

// What GL holds now, in the current context.
struct GLStateReading {
  bool lighting, depthTest, scissorTest;
  int32_t matrixMode;
  int32_t viewport[4];
  int32_t scissor[4];
  bool lights[8];
};
GLStateReading ReadGLState();

// A viewport as GL keeps it when sent: its size clamped to
// GL_MAX_VIEWPORT_DIMS, its corner to GL_VIEWPORT_BOUNDS_RANGE where GL has
// one.
void ViewportAsGLKeepsIt(const int32_t sent[4], int32_t kept[4]);

// How GL differs from what the plugin expects of it, one clause each; empty
// when it does not. A viewport is compared as GL keeps it: its size clamped
// to GL_MAX_VIEWPORT_DIMS, its corner to GL_VIEWPORT_BOUNDS_RANGE where GL
// has one.
std::string DescribeGLDrift(const ExpectedGLState& expected, const GLStateReading& gl);

class GLStateWatch {
 public:
  // Sets the plugin's command trace; the host must have loaded the plugin.
  explicit GLStateWatch(BundledHost& host);
  ~GLStateWatch();
  GLStateWatch(const GLStateWatch&) = delete;
  GLStateWatch& operator=(const GLStateWatch&) = delete;

  // False when the plugin lacks the exports the watch needs.
  bool Usable() const { return getExpected_ && setTrace_; }
  // Checks after the last command of the task that just ran; label says what
  // it was, for the message.
  void TaskEnded(const std::string& label);
  // Where GL first parted from the plugin, and how; empty while it has not.
  const std::string& FirstDrift() const { return firstDrift_; }
  uint64_t Checks() const { return checks_; }

  // The watch's command trace, with the watch as its context: a trace of the
  // host's own, set after the watch, passes each command on to it.
  static void PLUGIN_CALL OnCommand(void* context, uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1);

 private:
  void Check(const std::string& where);

  void(PLUGIN_CALL* getExpected_)(ExpectedGLState*) = nullptr;
  void(PLUGIN_CALL* setTrace_)(CommandTrace, void*) = nullptr;
  std::string firstDrift_;
  uint64_t checks_ = 0;
  uint64_t commandsInTask_ = 0;
  bool haveLast_ = false;
  uint32_t lastDepth_ = 0, lastAddress_ = 0, lastW0_ = 0, lastW1_ = 0;
};
