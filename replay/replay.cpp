/*
 * Plays a scene through a plugin and reads back each frame it runs, whether or not a hook wants
 * the picture. The exports for the trace and the task report are looked up before the game starts,
 * and a plugin without the trace is refused only when hooks.command is set. The loop stops at the
 * first missing interrupt or refused frame, after which the trace is taken off and the game
 * closed.
 */
#include "replay/replay.h"

#include <GL/gl.h>

#include "host/bundled_host.h"
#include "host/scene_runner.h"

namespace {
// Gets back the pointer given with the trace below, the address of hooks.command, and calls the
// hook through it.
void PLUGIN_CALL ForwardCommand(void* context, uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1) {
  (*static_cast<const std::function<void(uint32_t, uint32_t, uint32_t, uint32_t)>*>(context))(depth, address, w0, w1);
}
}  // namespace

ReplayResult ReplayScene(const Scene& scene, const std::string& pluginPath, const ReplayHooks& hooks,
                         std::string* error) {
  BundledHost host;
  if (!host.Load(pluginPath)) {
    *error = "cannot load the plugin " + pluginPath + ": " + host.Error();
    return ReplayResult::PluginFailed;
  }
  using SetTrace = void(PLUGIN_CALL*)(CommandTrace, void*);
  const auto setTrace = reinterpret_cast<SetTrace>(host.Symbol("SetCommandTrace"));
  if (hooks.command && !setTrace) {
    *error = "the plugin " + pluginPath + " has no SetCommandTrace export, which the listing needs";
    return ReplayResult::PluginFailed;
  }
  const auto getReport = reinterpret_cast<void(PLUGIN_CALL*)(TaskReport*)>(host.Symbol("GetTaskReport"));
  host.StartGame();
  // The frames are read back with GL: without a context of the plugin's there
  // is nothing to read.
  if (!glGetString(GL_VERSION)) {
    *error = "the plugin made no GL context current in RomOpen";
    host.CloseGame();
    return ReplayResult::PluginFailed;
  }
  // A null callback takes off the trace when no listing is wanted. The hook is passed by address,
  // so hooks must outlive the loop.
  if (setTrace) setTrace(hooks.command ? ForwardCommand : nullptr, const_cast<void*>(static_cast<const void*>(&hooks.command)));

  ReplayResult result = ReplayResult::Done;
  SceneRunner runner(host);
  for (size_t i = 0; i < scene.frames.size() && result == ReplayResult::Done; ++i) {
    if (hooks.taskStarts) hooks.taskStarts(i);
    // Without this, the bit raised by one frame would still be set for the next and hide a task
    // that never raised it.
    host.MiInterrupt() = 0;
    const RgbaImage image = runner.Run(scene.frames[i]);
    if (hooks.taskEnded && getReport) {
      TaskReport report{};
      getReport(&report);
      hooks.taskEnded(i, report);
    }
    // Tested after taskEnded has had its report, and ahead of framePresented, so the picture of a
    // failed frame is not presented.
    if (!(host.MiInterrupt() & MI_INTR_DP)) {
      *error = "the plugin did not raise the display-processor interrupt after frame " + std::to_string(i + 1);
      result = ReplayResult::PluginFailed;
    } else if (hooks.framePresented && !hooks.framePresented(i, image)) {
      result = ReplayResult::Stopped;
    }
  }
  if (setTrace) setTrace(nullptr, nullptr);
  host.CloseGame();
  return result;
}
