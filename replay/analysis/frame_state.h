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
#include "replay/analysis/gl_facts.h"
#include "replay/analysis/gl_transform.h"
#include "replay/playback/gl_calls_seen.h"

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

// What the last records of the kind held, as the commands sent them, and
// what they make GL hold.
struct SentRecords {
  std::optional<std::array<int16_t, 8>> viewport;  // scale x, y, z, 0, translation x, y, z, 0 (quarter pixels)
  std::optional<std::array<uint32_t, 2>> scissor;  // the G_SETSCISSOR words
  // The window boxes they give, as the plugin hands them to GL under the
  // screen mapping that stood (dlist/screen_boxes.h); a box of negative size
  // GL refuses, and the one before stands.
  std::optional<std::array<int32_t, 4>> viewportBox, scissorBox;
  // A light or the light count was sent since GL's lights were last set:
  // GL takes them with the next lit batch.
  bool lightsPending = true;
  // The colour GL was last handed and what sent it: a fill rectangle's fill
  // colour, or an unlit vertex's colour bytes; the normal of the last lit
  // vertex.
  enum class ColourFrom { Nothing, FillRectangle, Vertex } colourFrom = ColourFrom::Nothing;
  std::array<float, 3> colour{};
  std::optional<std::array<int8_t, 3>> normal;
  uint32_t trianglesInRun = 0;  // G_TRI1 commands since the last other command
  uint32_t lastTriangleVertex = 0;  // the last vertex the last of them sends
  // The vertex records of the batch being gathered, three a triangle, and
  // of the batch drawn last, as they stood when it was drawn.
  std::vector<std::array<uint8_t, 16>> gathering, drawn;
  bool drawnLit = false;
};

// What GL holds, read back with glGet*, beside what the plugin's records
// make it hold; facts holds the rest of what can change a pixel
// (replay/analysis/gl_facts.h).
struct GLLight {
  bool on;
  float position[4], diffuse[4];
};
struct GLHeld {
  bool lighting, depthTest;
  GLLight lights[8];
  float lightModelAmbient[4];
  float colour[4], normal[3];  // GL's current colour and normal: the last sent
  std::vector<HeldFact> facts;
};

struct FrameState {
  DisplayListState plugin;
  std::vector<Matrix> modelView, projection;  // bottom of each stack first; the last is current
  int32_t viewport[4], scissor[4];            // window pixels, as GL holds them
  SentRecords sent;
  std::array<VertexState, 32> vertices;
  GLHeld gl;
  SentBatch sentToGL;  // each vertex of the batch drawn last, as GL was handed it
  std::optional<ExpectedGLState> expected;  // what the plugin holds GL to, when it exports it
  // The boxes GL keeps for what the records sent: a viewport clamped as GL clamps it.
  std::optional<std::array<int32_t, 4>> recordsViewport, recordsScissor;
};

using ExpectedGLStateReader = void(PLUGIN_CALL*)(ExpectedGLState*);
ExpectedGLStateReader FindExpectedGLStateReader(const BundledHost& host);

// Null when the plugin has no GetDisplayListState export.
using DisplayListStateReader = void(PLUGIN_CALL*)(DisplayListState*);
DisplayListStateReader FindDisplayListStateReader(const BundledHost& host);

// A vertex record of the buffer, decoded; window left unset.
VertexState DecodeVertex(const uint8_t record[16]);

// A light record as the plugin keeps it, decoded.
struct LightState {
  uint8_t colour[3];
  int8_t direction[3];
};
LightState DecodeLight(const DisplayListState& plugin, uint32_t light);

// The colour of one pixel of what stands drawn, x and y counted from the
// window's top left as in a frame's picture.
std::array<uint8_t, 4> ReadWindowPixel(uint32_t x, uint32_t y);

// Reads GL's matrix stacks by popping and puts them back as they were.
// expected may be null.
FrameState ReadFrameState(DisplayListStateReader reader, ExpectedGLStateReader expected, const SentRecords& sent);

// Notes what a command about to run sends: a viewport record (read from
// RDRAM through the segments that stand), a scissor box, lights, and what a
// batch of triangles drawn before it runs or a fill rectangle hands GL.
void NoteSentRecords(uint32_t w0, uint32_t w1, const DisplayListState& plugin, BundledHost& host,
                     SentRecords* sent);

// Written (replay/analysis/frame_state_writer.cpp): a line of the state's
// text for each fact. A line of what GL holds that differs from what the
// records, or the plugin at every command, make it hold ends in
// "  <- drift: " and what that is (replay/analysis/held_drift.h).
std::string FrameStateText(const FrameState& state);
std::string FrameStateJson(const FrameState& state);

// The line a state is headed by: the command of the frame it stands after.
std::string StandsAfterText(uint32_t command);

// Two builds' states as FrameStateText gives them: ours with each line
// marked "  <- differs" whose fact the other's holds otherwise or lacks.
// Lines are matched by what they are about (a light, a vertex, a level of
// a matrix stack, a row of it), not by their place.
std::string MarkStateDifferences(const std::string& ours, const std::string& theirs);
inline constexpr char DiffersMark[] = "  <- differs";
inline constexpr char DriftMark[] = "  <- drift: ";
