// The report's page: DIR/index.html, with its style and script inlined,
// holding the overview of the frames; each frame's listing is in a script
// file of its own beside it, loaded when the frame is opened.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "replay/analysis/draw_steps.h"

// How a frame compares with its --expect picture.
struct ReferenceSummary {
  bool read = false;          // the picture could be read
  bool sizesDiffer = false;
  size_t differing = 0;       // pixels beyond the tolerance
  double share = 0;           // of all pixels
  int worstChannel = 0;       // the largest difference in a colour channel
  std::string reference, heatMap;  // pictures, relative to the page
  // The draws that last wrote the differing pixels, most first.
  std::vector<std::pair<Draw, size_t>> writers;
};

// How a frame compares with the --against build's.
struct AgainstSummary {
  size_t differing = 0;  // pixels beyond the tolerance
  double share = 0;
  int worstChannel = 0;
  std::string theirs, heatMap;  // the whole frame: the other build's, where they differ
  // The first draw after which they part: both pictures there and the
  // difference, both states; none when every difference stands from the start.
  bool parted = false;
  Draw draw{};
  bool theirsMissing = false;
  std::string oursThere, theirsThere, heatMapThere;
  std::string ourState, theirState;
  std::string walks;  // where the commands the builds walked part, as CompareWalks gives it
  std::string walksUncompared;  // what of agreeing walks was not compared
};

struct FrameSummary {
  size_t number;  // from 1
  std::string picture, thumbnail, data;  // relative to the page
  size_t commands = 0, draws = 0, warnings = 0;
  bool compared = false;
  ReferenceSummary expect;
  bool againstCompared = false;
  AgainstSummary against;
};

struct PageSummary {
  std::string title, input, tolerance, against;
  std::vector<FrameSummary> frames;
};

// As a JSON string, safe inside a script: quotes, backslashes, control
// characters and "</" escaped.
std::string JsonString(const std::string& text);
// What --expect found for a frame, as JSON.
std::string ReferenceJson(const ReferenceSummary& expect);
std::string AgainstJson(const AgainstSummary& against);

std::string ReportPage(const PageSummary& page);
