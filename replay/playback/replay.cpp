/*
 * Drives a plugin through a replay and passes what it does to the caller's hooks. ReplayScene sets
 * the order: load, point messages and command trace at the hooks, start the game, then for each
 * frame announce the task, run it, read the picture, present and report. The plugin's callbacks
 * reach the hooks through a global for messages and a context pointer for commands, so the
 * ReplayHooks passed in must stay alive and in place until StopTracingCommands.
 */
#include "replay/playback/replay.h"

#include <GL/gl.h>
#include <sys/wait.h>
#include <cerrno>
#include <unistd.h>

#include "host/bundled_host.h"
#include "host/scene_runner.h"
#include "replay/playback/picture_readback.h"

namespace {
using SetTrace = void(PLUGIN_CALL*)(CommandTrace, void*);
using CommandHook = std::function<void(uint32_t, uint32_t, uint32_t, uint32_t)>;

// Mesa queues the work of a task until it is flushed, and a task of a million
// full-screen rectangles queues about 900 MB: the tool waits for the queue
// every so many commands, between the plugin's own calls, which it leaves as
// they are. What a command queues grows with the window's pixels, so the
// count falls as the window grows: 65,536 commands at 640 x 480, 2,428 at
// 3840 x 2160. Tasks of games stay far below it.
constexpr uint64_t PixelCommandsBetweenFinishes = uint64_t{65536} * 640 * 480;
// Carried over from one task to the next; only a glFinish sets it back to 0.
uint64_t CommandsSinceFinish = 0;

// The hooks of the replay that runs and the frame it draws: what a message
// of the plugin's is told with.
struct MessageForwarding {
  const ReplayHooks* hooks = nullptr;
  size_t frame = 0;
} Messages;

void PLUGIN_CALL ForwardMessage(void*, const char* caption, const char* text) {
  if (Messages.hooks && Messages.hooks->message) Messages.hooks->message(Messages.frame, caption, text);
}

void PLUGIN_CALL ForwardCommand(void* context, uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1) {
  // At 1280 x 720 the bound is reached at command 21,846: 21,846 x 921,600 is the first product
  // not below 20,132,659,200. The window's size is asked for at each command, so a new size counts
  // at once. glFinish waits until GL's work is done, which a mere flush would not.
  if (++CommandsSinceFinish * PictureWidth() * PictureHeight() >= PixelCommandsBetweenFinishes) {
    CommandsSinceFinish = 0;
    glFinish();
  }
  const CommandHook& hook = *static_cast<const CommandHook*>(context);
  if (hook) hook(depth, address, w0, w1);
}
}  // namespace

bool LoadPlugin(BundledHost& host, const std::string& pluginPath, std::string* error) {
  if (host.Load(pluginPath)) return true;
  *error = "cannot load the plugin " + pluginPath + ": " + host.Error();
  return false;
}

std::string PluginLoadFailure(const std::string& pluginPath) {
  int pipeEnds[2];
  // The child tries the load and sends the reason back through the pipe. A pipe or fork that fails
  // gives an empty string, the same answer as a plugin that loads.
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    BundledHost host;
    std::string error;
    if (!LoadPlugin(host, pluginPath, &error)) {
      for (size_t sent = 0; sent < error.size();) {
        // write may take only part of the text, so the loop goes on from what was sent.
        const ssize_t wrote = write(pipeEnds[1], error.data() + sent, error.size() - sent);
        if (wrote <= 0) break;
        sent += static_cast<size_t>(wrote);
      }
    }
    // _exit ends the child without the host's destructor, the exit handlers, or a second flush of
    // stdio buffers copied from the parent.
    _exit(0);
  }
  // The parent's own write end must be closed before reading: while it is open, read would wait
  // forever instead of returning 0 once the child ends.
  close(pipeEnds[1]);
  std::string failure;
  char buffer[4096];
  for (ssize_t got; child > 0 && (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (got > 0) failure.append(buffer, static_cast<size_t>(got));
    else if (errno != EINTR) break;
  }
  close(pipeEnds[0]);
  if (child > 0) {
    int status;
    // Reaps the child so that it does not stay a zombie; a signal only starts the wait again.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  return failure;
}

namespace {
// first, then then: a hook of either may be unset.
template <typename... Arguments>
std::function<void(Arguments...)> Before(std::function<void(Arguments...)> first,
                                         std::function<void(Arguments...)> then) {
  if (!first) return then;
  if (!then) return first;
  return [first = std::move(first), then = std::move(then)](Arguments... arguments) {
    first(arguments...);
    then(arguments...);
  };
}
}  // namespace

void Subscribe(ReplayHooks* hooks, ReplayHooks subscriber) {
  hooks->pluginLoaded = Before(std::move(subscriber.pluginLoaded), std::move(hooks->pluginLoaded));
  hooks->taskStarts = Before(std::move(subscriber.taskStarts), std::move(hooks->taskStarts));
  hooks->command = Before(std::move(subscriber.command), std::move(hooks->command));
  hooks->message = Before(std::move(subscriber.message), std::move(hooks->message));
  hooks->taskEnded = Before(std::move(subscriber.taskEnded), std::move(hooks->taskEnded));
  // A subscriber without framePresented leaves the hook as it was: wrapping an unset one would
  // make FrameWanted ask for read-backs nobody uses.
  if (subscriber.framePresented) {
    hooks->framePresented = [first = std::move(subscriber.framePresented), then = std::move(hooks->framePresented)](
                                size_t frame, const RgbaImage& image) {
      return first(frame, image) && (!then || then(frame, image));
    };
  }
}

void TellPluginLoaded(BundledHost& host, const ReplayHooks& hooks) {
  using SetSink = void(PLUGIN_CALL*)(MessageSink, void*);
  if (const auto setSink = reinterpret_cast<SetSink>(host.Symbol("SetMessageSink"))) {
    // Filled in before the sink is set, so that a message shown at once already finds its hooks.
    Messages = {&hooks, 0};
    setSink(ForwardMessage, nullptr);
  }
  if (hooks.pluginLoaded) hooks.pluginLoaded(host);
}

void StartTask(const ReplayHooks& hooks, size_t frame, uint32_t start, uint32_t viWidth) {
  Messages.frame = frame;
  if (hooks.taskStarts) hooks.taskStarts(frame, start, viWidth);
}

bool TraceCommands(BundledHost& host, const ReplayHooks& hooks, const std::string& pluginPath, std::string* error) {
  const auto setTrace = reinterpret_cast<SetTrace>(host.Symbol("SetCommandTrace"));
  if (hooks.command && !setTrace) {
    *error = "the plugin " + pluginPath + " has no SetCommandTrace export, which the listing needs";
    return false;
  }
  // Set even when hooks.command is empty: ForwardCommand then tells nobody but still bounds GL's
  // queue. The plugin gets the address of the std::function itself, not of a copy.
  if (setTrace) setTrace(ForwardCommand, const_cast<void*>(static_cast<const void*>(&hooks.command)));
  return true;
}

void StopTracingCommands(BundledHost& host) {
  if (const auto setTrace = reinterpret_cast<SetTrace>(host.Symbol("SetCommandTrace"))) setTrace(nullptr, nullptr);
  Messages = {};
}

void ReportTaskEnd(BundledHost& host, const ReplayHooks& hooks, size_t frame) {
  const auto getReport = reinterpret_cast<void(PLUGIN_CALL*)(TaskReport*)>(host.Symbol("GetTaskReport"));
  if (!hooks.taskEnded || !getReport) return;
  // Zeroed first, so a field the plugin leaves alone reads as 0.
  TaskReport report{};
  getReport(&report);
  hooks.taskEnded(frame, report);
}

bool FrameWanted(const ReplayHooks& hooks, size_t frame) {
  return hooks.framePresented && (!hooks.frameWanted || hooks.frameWanted(frame));
}

bool PluginMadeContext(std::string* error) {
  if (glGetString(GL_VERSION)) return true;
  *error = "the plugin made no GL context current in RomOpen";
  return false;
}

ReplayResult ReplayScene(const Scene& scene, const std::string& pluginPath, const ReplayHooks& hooks,
                         std::string* error) {
  BundledHost host;
  if (!LoadPlugin(host, pluginPath, error)) return ReplayResult::PluginFailed;
  TellPluginLoaded(host, hooks);
  if (!TraceCommands(host, hooks, pluginPath, error)) return ReplayResult::PluginFailed;
  host.StartGame();
  // The frames are read back with GL: without a context of the plugin's there
  // is nothing to read.
  if (!PluginMadeContext(error)) {
    host.CloseGame();
    return ReplayResult::PluginFailed;
  }

  ReplayResult result = ReplayResult::Done;
  SetPictureSize(FrameWidth, FrameHeightPixels);
  SceneRunner runner(host);
  RgbaImage image;
  for (size_t i = 0; i < scene.frames.size() && result == ReplayResult::Done; ++i) {
    StartTask(hooks, i, scene.frames[i].taskStart, scene.frames[i].viWidth);
    // Cleared so that a bit left by the frame before cannot pass for this task's interrupt.
    host.MiInterrupt() = 0;
    const bool wanted = FrameWanted(hooks, i);
    runner.RunTask(scene.frames[i]);
    // ReadPicture reads the back buffer, whose content GL does not promise after a swap, so it
    // comes before Present.
    if (wanted) ReadPicture(&image);
    host.Present();
    ReportTaskEnd(host, hooks, i);
    if (!(host.MiInterrupt() & MI_INTR_DP)) {
      *error = "the plugin did not raise the display-processor interrupt after frame " + std::to_string(i + 1);
      result = ReplayResult::PluginFailed;
    } else if (wanted && !hooks.framePresented(i, image)) {
      result = ReplayResult::Stopped;
    }
  }
  StopTracingCommands(host);
  host.CloseGame();
  return result;
}
