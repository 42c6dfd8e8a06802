// Runs a scene through a plugin with the bundled host and the scene runner,
// exactly as an emulator drives it: the game is started, then each frame's
// blocks are written, the VI width is reported when it changes, the task runs
// and the frame is read back and presented.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "files/png_image.h"
#include "interface/plugin_interface.h"
#include "scenes/scene.h"

class BundledHost;

struct ReplayHooks {
  // Once the plugin is loaded, before the game starts: the host that drives
  // it, for a tool that reads more of the plugin.
  std::function<void(BundledHost& host)> pluginLoaded;
  // Before each task: the frame it draws into (from 0), its data_ptr and the
  // VI width last reported.
  std::function<void(size_t frame, uint32_t start, uint32_t viWidth)> taskStarts;
  // Each command the task fetches, in order; when set, the plugin's
  // SetCommandTrace export is used.
  std::function<void(uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1)> command;
  // Each message the plugin shows while it draws that frame (from 0): its
  // caption and text. The plugin's messages reach nothing else while it is
  // replayed (with its SetMessageSink export).
  std::function<void(size_t frame, const char* caption, const char* text)> message;
  // After each frame's task, what the plugin reports of it (when it has the
  // GetTaskReport export).
  std::function<void(size_t frame, const TaskReport& report)> taskEnded;
  // Each frame as drawn; false stops the replay.
  std::function<bool(size_t frame, const RgbaImage& image)> framePresented;
  // Whether a frame is read back and handed to framePresented; all are
  // when it is unset. A frame left out costs no read-back.
  std::function<bool(size_t frame)> frameWanted;
};

// The one way a part of the tool hooks into a replay: each hook the
// subscriber sets is called before those that were there (so a part that
// subscribes later hears each event first); a framePresented that returns
// false stops the replay, and the earlier subscribers do not see that frame.
// frameWanted is not chained: the tool's own choice of frames stands.
void Subscribe(ReplayHooks* hooks, ReplayHooks subscriber);

enum class ReplayResult { Done, Stopped, PluginFailed };

// Loads the plugin into the host; false, with error set, when it cannot.
bool LoadPlugin(BundledHost& host, const std::string& pluginPath, std::string* error);
// Why the plugin cannot be loaded, as LoadPlugin says it, found by loading
// it in a child process, so that this one has loaded none yet and can still
// start a second replay; empty when it loads.
std::string PluginLoadFailure(const std::string& pluginPath);
// Points the plugin's messages at hooks.message and hands the host to
// hooks.pluginLoaded, when it is set.
void TellPluginLoaded(BundledHost& host, const ReplayHooks& hooks);
// Tells hooks.taskStarts, and hooks.message from then on, the frame drawn.
void StartTask(const ReplayHooks& hooks, size_t frame, uint32_t start, uint32_t viWidth);
// Points the plugin's command trace at hooks.command (and at the tool's bound
// on what the GL driver queues); false, with error set, when a listing needs
// a trace the plugin does not export.
bool TraceCommands(BundledHost& host, const ReplayHooks& hooks, const std::string& pluginPath, std::string* error);
// Ends the trace and the messages' way to the hooks.
void StopTracingCommands(BundledHost& host);
// Hands the plugin's report of the task that just ran to hooks.taskEnded,
// when both are there.
void ReportTaskEnd(BundledHost& host, const ReplayHooks& hooks, size_t frame);
// Whether frame goes to hooks.framePresented.
bool FrameWanted(const ReplayHooks& hooks, size_t frame);
// False, with error set, when no GL context of the plugin's is current, so
// there is no frame to read back.
bool PluginMadeContext(std::string* error);

// On PluginFailed, error says what the plugin did not do.
ReplayResult ReplayScene(const Scene& scene, const std::string& pluginPath, const ReplayHooks& hooks,
                         std::string* error);
