/*
 * Compares selected pixels of a frame with expected colours, collecting each mismatch as a record
 * that the two describe functions turn into report text.
 */
#include "scenes/probe_check.h"

#include <cstdlib>

std::vector<ProbeFailure> CheckProbes(const uint8_t* pixels, uint32_t width, uint32_t height,
                                      const std::vector<PixelProbe>& probes) {
  std::vector<ProbeFailure> failures;
  for (const PixelProbe& probe : probes) {
    ProbeFailure failure{probe, {0, 0, 0, 0}};
    if (probe.x >= width || probe.y >= height) {
      failures.push_back(failure);
      continue;
    }
    // Widening y first keeps the offset from wrapping in 32 bits. Rows are packed without padding:
    // at width 640, probe (2, 1) reads from byte 2568.
    const uint8_t* pixel = pixels + (static_cast<size_t>(probe.y) * width + probe.x) * 4;
    bool fails = false;
    // The loop doesn't stop at the first bad channel, so the report shows all four actual values.
    // Alpha counts as well.
    for (int c = 0; c < 4; ++c) {
      failure.actual[c] = pixel[c];
      if (std::abs(int{pixel[c]} - int{probe.rgba[c]}) > probe.tolerance) fails = true;
    }
    if (fails) failures.push_back(failure);
  }
  return failures;
}

std::string DescribeProbeFailure(const ProbeFailure& failure) {
  const PixelProbe& p = failure.probe;
  auto rgba = [](const uint8_t c[4]) {
    return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]) + " " + std::to_string(c[3]);
  };
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + "): expected " + rgba(p.rgba) + " +-" +
         std::to_string(p.tolerance) + ", got " + rgba(failure.actual);
}

std::string DescribeProbeFailures(const std::vector<ProbeFailure>& failures, size_t shown) {
  std::string text;
  for (size_t i = 0; i < failures.size() && i < shown; ++i) text += DescribeProbeFailure(failures[i]) + "\n";
  // The dots mark a cut list; the total still counts the hidden failures.
  if (failures.size() > shown) text += "... ";
  text += std::to_string(failures.size()) + " failing probe(s)\n";
  return text;
}
