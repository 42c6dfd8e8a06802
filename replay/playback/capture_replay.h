// Replays a capture (capture_reader.h) through a plugin as the live host
// drove it: the carried state first, then every RomOpen, VI width, task (its
// memory written first), UpdateScreen and RomClosed in the recorded order.
// A frame is what stands drawn at an UpdateScreen.
#pragma once

#include <string>

#include "replay/inputs/capture_reader.h"
#include "replay/playback/replay.h"

class BundledHost;

// What a replay draws: each frame, or nothing, each game closed as soon as
// it opens, so that every task runs with no GL context (as the plugin runs a
// task after RomClosed): its commands are run and counted, its messages and
// reports told, at the interpreter's pace and with nothing queued for GL.
enum class Drawing { Frames, Nothing };

// The host has loaded the plugin and not started a game. Frames are read
// back only when hooks.framePresented is set (and never without drawing).
ReplayResult ReplayCapture(BundledHost& host, const Capture& capture, const std::string& pluginPath,
                           const ReplayHooks& hooks, std::string* error, WindowSize window = {},
                           Drawing drawing = Drawing::Frames);
ReplayResult ReplayCaptureFile(const Capture& capture, const std::string& pluginPath, const ReplayHooks& hooks,
                               std::string* error, WindowSize window = {}, Drawing drawing = Drawing::Frames);
