/*
 * Compares each frame with the same frame of the other build and fills an AgainstSummary for the
 * page. Start launches the other replay, then Draw feeds the finder while the frame is drawn.
 * FrameEnds reads the peer's picture and walk, writes the pictures and empties the finder for the
 * next frame.
 */
#include "replay/report/report_against.h"

#include "replay/analysis/frame_compare.h"
#include "replay/report/heat_map.h"

bool ReportAgainst::Start(const ReplayFunction& replay, const std::function<bool(size_t)>& chosen,
                          std::string* error) {
  return StartPeerReplay(plugin, replay, chosen, &peer, error);
}

void ReportAgainst::Draw(size_t frame, const ::Draw& draw, const RgbaImage& ours,
                         const std::function<std::string()>& ourState) {
  finder.Draw(frame, draw, ours, ourState);
}

bool ReportAgainst::FrameEnds(size_t frame, const RgbaImage& image, const std::function<std::string()>& ourState,
                              const std::vector<TracedCommand>& commands, const std::vector<TaskReport>& tasks,
                              AgainstSummary* summary,
                              const std::function<std::string(const char*, const RgbaImage&)>& writePicture,
                              std::string* error) {
  if (!finder.ReachFrameEnd(frame, image, ourState)) {
    // Without a failure text the other replay ran out of frames; frame counts from 0, so index 4
    // is reported as frame 5.
    const std::string failure = peer.Failure();
    *error = "the replay with " + plugin + " failed: " +
             (failure.empty() ? "it has no frame " + std::to_string(frame + 1) : failure);
    return false;
  }
  const int tolerance = finder.tolerance;
  const std::optional<Parting>& parting = finder.parting;
  const RgbaImage theirs = peer.Picture();
  const WalkComparison walks = CompareWalks(commands, tasks, *peer.walk);
  summary->walks = walks.parting;
  summary->walksUncompared = walks.uncompared;
  // theirs and walks are taken before this, so nothing below reads the peer.
  peer.Release();
  std::vector<bool> marked;
  const RgbaImage heatMap = DifferenceHeatMap(image, theirs, tolerance, &marked);
  summary->differing = CompareFrames(image, theirs, tolerance).differing;
  // DifferenceHeatMap fills marked, so it must run first; 768 differing of 76800 entries give
  // 0.01.
  summary->share = static_cast<double>(summary->differing) / marked.size();
  summary->worstChannel = WorstChannelDifference(image, theirs);
  summary->theirs = writePicture("against", theirs);
  // The final picture decides: builds that part during the frame but end it within tolerance get
  // no parting.
  if (summary->differing) {
    summary->heatMap = writePicture("against-heat", heatMap);
    if (parting) {
      summary->parted = true;
      summary->draw = parting->draw;
      summary->theirsMissing = parting->theirsMissing;
      summary->oursThere = writePicture("parting", parting->ours);
      summary->theirsThere = writePicture("parting-against", parting->theirs);
      summary->heatMapThere = writePicture("parting-heat", DifferenceHeatMap(parting->ours, parting->theirs, tolerance, &marked));
      summary->ourState = parting->ourState;
      summary->theirState = parting->theirState;
    }
  }
  // parting refers to finder.parting, so the reset has to follow its last use.
  finder.parting.reset();
  finder.differing.clear();
  return true;
}
