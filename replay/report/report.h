// vexto-replay --report DIR: one HTML page of the replay, DIR/index.html,
// with its pictures and each frame's listing beside it in DIR/frames/. Per
// frame it keeps the picture after every draw and, after every command, the
// state as --state gives it, so that the page shows both on a click.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "replay/analysis/peer_replay.h"
#include "replay/outputs/picture_writer.h"
#include "replay/playback/replay.h"

struct ReportOptions {
  std::string folder;
  std::string title;  // the input's name
  std::string input;  // its path, as given
  std::function<bool(size_t frame)> chosen;  // from 0
  // The --expect picture of a frame; empty without --expect.
  std::function<std::string(size_t frame)> reference;
  int tolerance = 0;
  // The --against build, and the replay of the input with a plugin that it
  // runs in a child process; empty without --against.
  std::string against;
  ReplayFunction replay;
  PictureWriter* pictures = nullptr;  // the tool's, which says what it could not write
};

struct ReportBuilder;

// Sets the hooks that gather the report, then calls those that were there;
// with --against, starts the other build's replay, so call it before the
// replay loads its plugin. outputError is set when a frame's listing cannot
// be written, pluginError when the other build cannot start or fails; the
// replay then stops, as it does once options.pictures has failed to write a
// picture.
std::shared_ptr<ReportBuilder> AttachReport(ReplayHooks* hooks, const ReportOptions& options,
                                            std::string* outputError, std::string* pluginError);
// Writes DIR/index.html; false, with error set, when it cannot.
bool FinishReport(ReportBuilder& report, std::string* error);
// What the tool prints once the page is written: where it is and how the
// frames compared ("out/index.html: 302 frames, 12 differ from their
// references, 302 from other.so"). The page holds the rest.
std::string ReportSummary(const ReportBuilder& report);
// Whether a frame differs from its reference (or has none that can be
// read) or from the other build's.
bool ReportFramesDiffer(const ReportBuilder& report);
