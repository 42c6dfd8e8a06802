// The report's --against: the other build replays the same input in a child
// process (analysis/peer_replay.h), in step draw by draw; per frame, how far
// the builds' pictures differ, and the first draw after which they part, with
// both pictures and both states there.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "replay/analysis/build_parting.h"
#include "replay/analysis/peer_replay.h"
#include "replay/report/report_page.h"

struct ReportAgainst {
  std::string plugin;
  PeerReplay peer;
  PartingFinder finder{&peer, 0, {}, {}};

  ~ReportAgainst() { FinishPeerReplay(&peer); }

  // Before this process loads its plugin.
  bool Start(const ReplayFunction& replay, const std::function<bool(size_t)>& chosen, std::string* error);
  // This build's picture after the draw, and its state there.
  void Draw(size_t frame, const ::Draw& draw, const RgbaImage& ours, const std::function<std::string()>& ourState);
  // The frame has ended; false, with error set, when the other replay failed.
  // writePicture writes a picture beside the page and says where.
  // commands and tasks are the ones this build walked in the frame.
  bool FrameEnds(size_t frame, const RgbaImage& image, const std::function<std::string()>& ourState,
                 const std::vector<TracedCommand>& commands, const std::vector<TaskReport>& tasks,
                 AgainstSummary* summary,
                 const std::function<std::string(const char* name, const RgbaImage&)>& writePicture, std::string* error);
};
