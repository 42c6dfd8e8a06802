#include "replay/report/report_against.h"

#include "replay/analysis/frame_compare.h"
#include "replay/report/heat_map.h"

bool ReportAgainst::Start(const ReplayFunction& replay, const std::function<bool(size_t)>& chosen,
                          std::string* error) {
  return StartPeerReplay(plugin, replay, chosen, &peer, error);
}

// The builds part at the first draw after which a pixel differs that did not
// before it: what differs at the task's depth clear, which draws no colour,
// the frame began with.
void ReportAgainst::Draw(size_t frame, const ::Draw& draw, const RgbaImage& ours,
                         const std::function<std::string()>& ourState) {
  const PeerEvent& event = peer.Peek();
  // A build that failed, or never loaded, has no picture: the frame's end says why.
  if (event.kind == PeerEventKind::Done) return;
  const bool same = event.kind == PeerEventKind::Draw && event.frame == frame && event.draw.number == draw.number;
  const RgbaImage theirs = peer.Picture();
  const bool added = MarkDifferingPixels(ours, theirs, tolerance, &differing);
  if (!parting && (!same || (added && draw.kind != DrawKind::DepthClear))) {
    parting = Parting{draw, !same, ours, theirs, ourState(), peer.State()};
  }
  if (same) peer.Release();
}

bool ReportAgainst::FrameEnds(size_t frame, const RgbaImage& image, const std::function<std::string()>& ourState,
                              AgainstSummary* summary,
                              const std::function<std::string(const char*, const RgbaImage&)>& writePicture,
                              std::string* error) {
  // The other build's further draws first.
  for (const PeerEvent* event = &peer.Peek(); event->kind == PeerEventKind::Draw && event->frame == frame;
       event = &peer.Peek()) {
    if (!parting) parting = Parting{event->draw, false, image, peer.Picture(), ourState(), peer.State()};
    peer.Release();
  }
  const PeerEvent& event = peer.Peek();
  if (event.kind != PeerEventKind::FrameEnd || event.frame != frame) {
    const std::string failure = peer.Failure();
    *error = "the replay with " + plugin + " failed: " +
             (failure.empty() ? "it has no frame " + std::to_string(frame + 1) : failure);
    return false;
  }
  const RgbaImage theirs = peer.Picture();
  peer.Release();
  std::vector<bool> marked;
  const RgbaImage heatMap = DifferenceHeatMap(image, theirs, tolerance, &marked);
  summary->differing = CompareFrames(image, theirs, tolerance).differing;
  summary->share = static_cast<double>(summary->differing) / marked.size();
  summary->worstChannel = WorstChannelDifference(image, theirs);
  summary->theirs = writePicture("against", theirs);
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
  parting.reset();
  differing.clear();
  return true;
}
