// The state that stands at a command boundary of a replay: the plugin's own
// (its GetDisplayListState export) and GL's (glGet*, and GL's matrices and
// viewport for where each vertex lands), read while the plugin's context is
// current.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interface/plugin_interface.h"
#include "replay/analysis/pixel_history.h"

class BundledHost;

using Matrix = std::array<float, 16>;  // column after column, as GL holds it

struct VertexState {
  int16_t x, y, z;
  uint16_t flag;
  int16_t s, t;
  uint8_t colorOrNormal[4];
  // Where GL puts it through the current matrices and viewport; none when it
  // lies at or behind the eye.
  std::optional<WindowPoint> window;
};

// What the last records of the kind held, as the commands sent them.
struct SentRecords {
  std::optional<std::array<int16_t, 8>> viewport;  // scale x, y, z, 0, translation x, y, z, 0 (quarter pixels)
  std::optional<std::array<uint32_t, 2>> scissor;  // the G_SETSCISSOR words
};

struct FrameState {
  DisplayListState plugin;
  std::vector<Matrix> modelView, projection;  // bottom of each stack first; the last is current
  int32_t viewport[4], scissor[4];            // window pixels, as GL holds them
  SentRecords sent;
  std::array<VertexState, 32> vertices;
};

// Null when the plugin has no GetDisplayListState export.
using DisplayListStateReader = void(PLUGIN_CALL*)(DisplayListState*);
DisplayListStateReader FindDisplayListStateReader(const BundledHost& host);

// A vertex record of the buffer, decoded; window left unset.
VertexState DecodeVertex(const uint8_t record[16]);


// One pixel of what stands drawn, x and y counted from the window's top
// left as in a frame's picture: its colour, and its depth in the depth
// buffer.
std::array<uint8_t, 4> ReadWindowPixel(uint32_t x, uint32_t y);
float ReadWindowDepth(uint32_t x, uint32_t y);

// Reads GL's matrix stacks by popping and puts them back as they were.
FrameState ReadFrameState(DisplayListStateReader reader, const SentRecords& sent);

// Notes what a command about to run sends: a viewport record (read from
// RDRAM through the segments that stand) or a scissor box.
void NoteSentRecords(uint32_t w0, uint32_t w1, const DisplayListState& plugin, BundledHost& host,
                     SentRecords* sent);

std::string FrameStateText(const FrameState& state);
std::string FrameStateJson(const FrameState& state);
