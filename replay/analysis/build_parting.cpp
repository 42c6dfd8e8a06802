/*
 * Steps another build's replay beside this one and keeps the first draw at which their pictures
 * part. Draw compares after each of this build's draws and releases the peer when both stand at
 * the same one; ReachFrameEnd then works through the draws that the peer still has in the frame.
 */
#include "replay/analysis/build_parting.h"

#include <algorithm>

bool MarkDifferingPixels(const RgbaImage& ours, const RgbaImage& theirs, int tolerance, std::vector<bool>* marked) {
  if (ours.pixels.size() != theirs.pixels.size()) {
    // Once all pixels are marked, a further mismatch in size adds nothing new.
    const bool added = std::find(marked->begin(), marked->end(), false) != marked->end() || marked->empty();
    marked->assign(ours.pixels.size() / 4, true);
    return added;
  }
  bool added = false;
  marked->resize(ours.pixels.size() / 4);
  for (size_t pixel = 0; pixel < marked->size(); ++pixel) {
    bool differs = false;
    for (size_t channel = 0; channel < 3; ++channel) {
      const int difference = ours.pixels[4 * pixel + channel] - theirs.pixels[4 * pixel + channel];
      differs = differs || difference > tolerance || -difference > tolerance;
    }
    // The old mark is read before it is overwritten: a pixel that agrees again loses its mark and
    // can count as new later.
    added = added || (differs && !(*marked)[pixel]);
    (*marked)[pixel] = differs;
  }
  return added;
}

void PartingFinder::Draw(size_t frame, const ::Draw& draw, const RgbaImage& ours,
                         const std::function<std::string()>& ourState) {
  const PeerEvent& event = peer->Peek();
  // A build that failed, or never loaded, has no picture: the frame's end says why.
  if (event.kind == PeerEventKind::Done) return;
  const bool same = event.kind == PeerEventKind::Draw && event.frame == frame && event.draw.number == draw.number;
  const RgbaImage theirs = peer->Picture();
  const bool added = MarkDifferingPixels(ours, theirs, tolerance, &differing);
  if (!parting && (!same || (added && draw.kind != DrawKind::DepthClear))) {
    parting = Parting{draw, !same, ours, theirs, ourState(), peer->State()};
  }
  // A peer at another draw is held there, so a later call can still meet it.
  if (same) peer->Release();
}

bool PartingFinder::ReachFrameEnd(size_t frame, const RgbaImage& image, const std::function<std::string()>& ourState) {
  for (const PeerEvent* event = &peer->Peek(); event->kind == PeerEventKind::Draw && event->frame == frame;
       event = &peer->Peek()) {
    // The draw is the peer's own, so this build's final picture stands against it.
    if (!parting) parting = Parting{event->draw, false, image, peer->Picture(), ourState(), peer->State()};
    peer->Release();
  }
  const PeerEvent& event = peer->Peek();
  return event.kind == PeerEventKind::FrameEnd && event.frame == frame;
}
