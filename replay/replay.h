// Runs a scene through a plugin with the bundled host and the scene runner,
// exactly as an emulator drives it: the game is started, then each frame's
// blocks are written, the VI width is reported when it changes, the task runs
// and the frame is read back and presented.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "host/png_image.h"
#include "plugin/plugin_interface.h"
#include "scenes/scene.h"

struct ReplayHooks {
  // Before each frame's task.
  std::function<void(size_t frame)> taskStarts;
  // Each command the task fetches, in order; when set, the plugin's
  // SetCommandTrace export is used.
  std::function<void(uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1)> command;
  // After each frame's task, what the plugin reports of it (when it has the
  // GetTaskReport export).
  std::function<void(size_t frame, const TaskReport& report)> taskEnded;
  // Each frame as drawn; false stops the replay.
  std::function<bool(size_t frame, const RgbaImage& image)> framePresented;
};

enum class ReplayResult { Done, Stopped, PluginFailed };

// On PluginFailed, error says what the plugin did not do.
ReplayResult ReplayScene(const Scene& scene, const std::string& pluginPath, const ReplayHooks& hooks,
                         std::string* error);
