// GL changed behind the plugin's back after a chosen command of a
// game-shaped frame, for the tests of the GL-state watch
// (host/gl_state_watch.h) on each platform: what the watch then reports, and
// what it must.
#pragma once

#include <cstdio>
#include <string>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif
#include <GL/gl.h>

#include "host/gl_state_watch.h"
#include "host/scene_runner.h"
#include "scenes/scenes.h"

// GL changed after the first command that matches.
struct Disturbance {
  const char* name;
  uint32_t w0, mask;  // the command after which GL is changed: (w0 & mask) == this w0
  // Changes GL and returns the clause the watch must give for it.
  std::string (*disturb)();
};

inline std::string BoxText(GLenum which) {
  GLint box[4];
  glGetIntegerv(which, box);
  char text[64];
  std::snprintf(text, sizeof text, "(%d, %d, %d, %d)", box[0], box[1], box[2], box[3]);
  return text;
}

// One change of each field the watch compares.
inline const Disturbance GLDisturbances[] = {
    {"a_light_disabled", 0x01030000, 0xFFFF0000,  // the projection's load
     [] {
       glDisable(GL_LIGHT0);
       return std::string("GL_LIGHT0 is off, the plugin holds it on");
     }},
    {"lighting_enabled", uint32_t{G_CLEARGEOMETRYMODE} << 24, 0xFF000000,  // a vertex-coloured object's
     [] {
       glEnable(GL_LIGHTING);
       return std::string("GL_LIGHTING is on, the plugin holds it off");
     }},
    {"the_matrix_mode", 0x01020000, 0xFFFF0000,  // a model-view load
     [] {
       GLint held = 0;
       glGetIntegerv(GL_MATRIX_MODE, &held);
       const GLint other = held == GL_MODELVIEW ? GL_PROJECTION : GL_MODELVIEW;
       glMatrixMode(other);
       char text[96];
       std::snprintf(text, sizeof text, "the matrix mode is 0x%X, the plugin holds it 0x%X", other, held);
       return std::string(text);
     }},
    {"the_viewport", uint32_t{G_MOVEMEM} << 24 | G_MV_VIEWPORT << 16, 0xFFFF0000,
     [] {
       const std::string held = BoxText(GL_VIEWPORT);
       glViewport(3, 5, 70, 90);
       return "the viewport is (3, 5, 70, 90), the plugin holds it " + held;
     }},
    {"the_scissor_box", uint32_t{G_SETSCISSOR} << 24, 0xFF000000,
     [] {
       const std::string held = BoxText(GL_SCISSOR_BOX);
       glScissor(7, 11, 13, 17);
       return "the scissor box is (7, 11, 13, 17), the plugin holds it " + held;
     }},
};

// Passes every command on to the watch; once armed, changes GL after the
// first command that matches and says what the watch must report.
struct Disturber {
  GLStateWatch* watch;
  const Disturbance* disturbance;
  bool armed = false, done = false;
  uint64_t commands = 0;  // in this task
  bool afterTarget = false;
  std::string expected{};

  static void PLUGIN_CALL Trace(void* context, uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1) {
    Disturber& d = *static_cast<Disturber*>(context);
    if (d.afterTarget) {
      d.afterTarget = false;
      d.done = true;
      d.expected += ": " + d.disturbance->disturb();
    }
    ++d.commands;
    if (d.armed && !d.done && (w0 & d.disturbance->mask) == d.disturbance->w0) {
      char where[160];
      std::snprintf(where, sizeof where, "after command %llu of the task (level %u, at 0x%08X: %08X %08X, opcode 0x%02X)",
                    static_cast<unsigned long long>(d.commands), depth, address, w0, w1, w0 >> 24);
      d.expected = where;
      d.afterTarget = true;
    }
    GLStateWatch::OnCommand(d.watch, depth, address, w0, w1);
  }
};

struct DisturbedGameFrames {
  std::string drift;     // the watch's first drift
  std::string expected;  // what it must be; "no command matched" when none did
};

// Two frames of the game-frame scene on a host that has started a game; GL
// is changed in the second.
inline DisturbedGameFrames DisturbGameFrames(BundledHost& host, const Disturbance& disturbance) {
  GLStateWatch watch(host);
  if (!watch.Usable()) return {"the plugin has no GL-state exports", ""};
  Disturber disturber{&watch, &disturbance};
  auto setTrace = reinterpret_cast<void(PLUGIN_CALL*)(CommandTrace, void*)>(host.Symbol("SetCommandTrace"));
  setTrace(&Disturber::Trace, &disturber);
  const Scene scene = GameFrameScene(2);
  SceneRunner runner(host);
  runner.RunTask(scene.frames[0]);
  watch.TaskEnded("frame 1");
  host.Present();
  const std::string beforeChange = watch.FirstDrift();
  disturber.armed = true;
  disturber.commands = 0;
  runner.RunTask(scene.frames[1]);
  watch.TaskEnded("frame 2");
  host.Present();
  setTrace(nullptr, nullptr);
  if (!beforeChange.empty()) return {beforeChange, "no drift in frame 1"};
  return {watch.FirstDrift(), disturber.done ? disturber.expected : "no command matched"};
}
