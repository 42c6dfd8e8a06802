/*
 * Turns a frame's state into lines of text, each saying what GL holds and, where that differs from
 * what the records or the plugin call for, how. GLHeldLines hands one Lines to a run of helpers
 * that append to it, so their order is the order of the output. They work from the FrameState
 * alone and make no GL calls. An empty drift means that the two agree or that there was nothing to
 * compare. Floating-point values are compared through WithinDrift, switches and boxes exactly.
 */
#include "replay/analysis/held_drift.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "dlist/gbi.h"
#include "dlist/numbers.h"

namespace {
// Cuts its text at 255 characters, so longer pieces are joined on as strings instead.
std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string Values(const float* v, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += Format(i ? " %.4g" : "%.4g", v[i]);
  return text;
}

std::string OnOff(bool on) { return on ? "on" : "off"; }

std::string BoxText(const int32_t box[4]) { return Format("x %d y %d, %d x %d", box[0], box[1], box[2], box[3]); }

// A light record's colour as GL takes it, alpha given.
void RecordColour(const LightState& light, float alpha, float out[4]) {
  // The alpha is the caller's because the record's three channels do not give one: Lights passes 0
  // for a diffuse colour and 1 for the ambient one.
  for (uint32_t c = 0; c < 3; ++c) out[c] = Scaled(light.colour[c], ColorChannelScale);
  out[3] = alpha;
}

// A light record's direction, of length 1 (or 0), w 0.
void RecordDirection(const LightState& light, float out[4]) {
  // Worked out in double and narrowed at the end. (3, 4, 0) has length 5 and gives (0.6, 0.8, 0,
  // 0); a zero direction stays zero, where dividing would give NaN. The w of 0 is how GL marks a
  // light as directional.
  const double x = light.direction[0], y = light.direction[1], z = light.direction[2];
  const double length = std::sqrt(x * x + y * y + z * z);
  out[0] = length ? static_cast<float>(x / length) : 0;
  out[1] = length ? static_cast<float>(y / length) : 0;
  out[2] = length ? static_cast<float>(z / length) : 0;
  out[3] = 0;
}

struct Lines {
  std::vector<HeldLine> lines;
  void Add(const std::string& fact, const std::string& drift = {}) { lines.push_back({fact, drift}); }
  // Adds a clause to a drift that may already hold one, with "; " between them, so that one line
  // can report several differences.
  void Then(std::string* drift, const std::string& clause) { *drift += (drift->empty() ? "" : "; ") + clause; }
};

void Enables(const FrameState& state, Lines* out) {
  // Taking expected as a bool matters: mode & G_LIGHTING is a bit mask, and the conversion makes
  // it true or false before it is compared with what GL holds.
  auto enable = [&](const char* name, bool on, bool expected, const char* because) {
    out->Add(std::string(name) + ": " + OnOff(on),
             expected != on ? "the records hold it " + OnOff(expected) + " (" + because + ")" : "");
  };
  const uint32_t mode = state.plugin.GeometryMode;
  enable("GL_LIGHTING", state.gl.lighting, mode & G_LIGHTING, mode & G_LIGHTING ? "G_LIGHTING set" : "no G_LIGHTING");
  enable("GL_DEPTH_TEST", state.gl.depthTest, mode & G_ZBUFFER, mode & G_ZBUFFER ? "G_ZBUFFER set" : "no G_ZBUFFER");
}

// The facts of the table, the lights' terms or the rest.
void Facts(const FrameState& state, bool lights, Lines* out) {
  for (const HeldFact& held : state.gl.facts) {
    // Called twice with opposite flags, so each fact appears once: first those of no light, then,
    // after the lights themselves, the lights' terms.
    if ((held.fact->read == GLRead::Light) != lights) continue;
    out->Add(HeldFactName(held) + ": " + HeldFactValue(held), HeldFactDrift(held));
  }
}

// The lights as the records make them, once a lit batch has taken them.
void Lights(const FrameState& state, Lines* out) {
  const GLHeld& gl = state.gl;
  // Held to 7 because the ambient light is the record after the last directional one, at index
  // count. GL_LIGHT7 is therefore never expected on.
  const uint32_t count = std::min<uint32_t>(state.plugin.LightCount, 7);
  // While the lights are pending, GL still holds the earlier ones, and comparing them with the
  // newer records would report drift that is none. The lines are still written, without a drift.
  const bool lightsTaken = !state.sent.lightsPending;
  for (uint32_t i = 0; i < 8; ++i) {
    const GLLight& light = gl.lights[i];
    std::string fact = Format("GL_LIGHT%u: %s", i, light.on ? "on" : "off");
    std::string drift;
    if (lightsTaken && light.on != (i < count)) {
      drift = Format("the records hold it %s (%u directional lights)", i < count ? "on" : "off", count);
    }
    if (light.on) {
      fact += ", position " + Values(light.position, 4) + ", diffuse " + Values(light.diffuse, 4);
      // Only a light that is on and that the records also want on has a record to compare with.
      // Messages number the records from 1, so GL_LIGHT0 is light 1.
      if (lightsTaken && i < count) {
        float direction[4], colour[4];
        RecordDirection(DecodeLight(state.plugin, i), direction);
        RecordColour(DecodeLight(state.plugin, i), 0, colour);
        if (!WithinDrift(direction, light.position, 4)) {
          out->Then(&drift, Format("light %u's direction gives position ", i + 1) + Values(direction, 4));
        }
        if (!WithinDrift(colour, light.diffuse, 4)) {
          out->Then(&drift, Format("light %u's colour gives diffuse ", i + 1) + Values(colour, 4));
        }
      }
    }
    out->Add(fact, drift);
  }
  float ambient[4];
  // With two directional lights, the ambient one is at index 2 and is called light 3 in the
  // message.
  RecordColour(DecodeLight(state.plugin, count), 1, ambient);
  out->Add("light model ambient: " + Values(gl.lightModelAmbient, 4),
           lightsTaken && !WithinDrift(ambient, gl.lightModelAmbient, 4)
               ? Format("the ambient light (light %u) gives ", count + 1) + Values(ambient, 4)
               : "");
}

// The colour and normal last handed to GL, against the record that sent them.
void Sent(const FrameState& state, Lines* out) {
  const GLHeld& gl = state.gl;
  const SentRecords& sent = state.sent;
  std::string colourDrift;
  // Compares red, green and blue only; the alpha is shown in the line but not judged. Nothing is
  // compared until a colour has been sent.
  if (sent.colourFrom != SentRecords::ColourFrom::Nothing && !WithinDrift(sent.colour.data(), gl.colour, 3)) {
    colourDrift = (sent.colourFrom == SentRecords::ColourFrom::FillRectangle ? "the fill colour gives "
                                                                             : "the last unlit vertex's colour gives ") +
                  Values(sent.colour.data(), 3);
  }
  const char* from = sent.colourFrom == SentRecords::ColourFrom::FillRectangle ? " (last sent by a fill rectangle)"
                     : sent.colourFrom == SentRecords::ColourFrom::Vertex      ? " (last sent by an unlit vertex)"
                                                                               : "";
  out->Add("colour sent: " + Values(gl.colour, 4) + from, colourDrift);
  std::string normalDrift;
  // Empty until a lit vertex has sent a normal; until then GL's normal is shown without a drift.
  if (sent.normal) {
    const float normal[3] = {(*sent.normal)[0] * NormalScale, (*sent.normal)[1] * NormalScale,
                             (*sent.normal)[2] * NormalScale};
    if (!WithinDrift(normal, gl.normal, 3)) normalDrift = "the last lit vertex's normal gives " + Values(normal, 3);
  }
  out->Add("normal sent: " + Values(gl.normal, 3) + (sent.normal ? " (last sent by a lit vertex)" : ""), normalDrift);
}

// Each vertex of the batch drawn last, as GL was handed it, against the
// record it came from.
void Batch(const FrameState& state, Lines* out) {
  const SentRecords& sent = state.sent;
  const SentBatch& batch = state.sentToGL;
  if (batch.count) out->Add(Format("last batch sent: %zu vertices, %s", batch.count, sent.drawnLit ? "lit" : "unlit"));
  // The vertices pair up with the records by index, so both counts must agree. That also keeps
  // sent.drawn[i] in range; otherwise the vertices are listed without a comparison.
  const bool matched = batch.count == sent.drawn.size();
  // Only the first Kept vertices are stored, though count may be higher.
  for (size_t i = 0; i < std::min(batch.count, SentBatch::Kept); ++i) {
    const SentVertex& v = batch.vertices[i];
    std::string drift;
    if (matched) {
      const VertexState record = DecodeVertex(sent.drawn[i].data());
      const float position[3] = {static_cast<float>(record.x), static_cast<float>(record.y),
                                 static_cast<float>(record.z)};
      const uint8_t* c = record.colorOrNormal;
      if (!WithinDrift(position, v.position.data(), 3)) drift = "the record's position is " + Values(position, 3);
      // The record's three bytes are a normal in a lit batch and a colour in an unlit one. A
      // normal's bytes are signed: 200 is read as -56. A colour's are taken as 0 to 255.
      if (sent.drawnLit) {
        const float normal[3] = {static_cast<int8_t>(c[0]) * NormalScale, static_cast<int8_t>(c[1]) * NormalScale,
                                 static_cast<int8_t>(c[2]) * NormalScale};
        if (!WithinDrift(normal, v.normal.data(), 3)) {
          out->Then(&drift, Format("the record's normal %d %d %d gives ", static_cast<int8_t>(c[0]),
                                   static_cast<int8_t>(c[1]), static_cast<int8_t>(c[2])) +
                                Values(normal, 3));
        }
      } else {
        const float colour[3] = {Scaled(c[0], ColorChannelScale), Scaled(c[1], ColorChannelScale),
                                 Scaled(c[2], ColorChannelScale)};
        if (!WithinDrift(colour, v.colour.data(), 3)) {
          out->Then(&drift, Format("the record's colour %u %u %u gives ", c[0], c[1], c[2]) + Values(colour, 3));
        }
      }
    }
    out->Add(Format("sent %zu: position ", i + 1) + Values(v.position.data(), 3) +
                 (sent.drawnLit ? ", normal " + Values(v.normal.data(), 3) : ", colour " + Values(v.colour.data(), 4)),
             drift);
  }
}

// The viewport and scissor box against what the records sent give; before
// any was sent in the replay, against what the plugin says it sent.
void Boxes(const FrameState& state, Lines* out) {
  auto box = [&](const char* name, const int32_t held[4], const std::optional<std::array<int32_t, 4>>& records,
                 const int32_t* sent) {
    // The box from the records wins over the one the plugin gives. With neither, expected is null
    // and the line has no drift.
    const int32_t* expected = records ? records->data() : sent;
    out->Add(std::string(name) + ": " + BoxText(held),
             expected && !std::equal(expected, expected + 4, held)
                 ? std::string(records ? "the records give " : "the plugin sent ") + BoxText(expected)
                 : "");
  };
  box("viewport", state.viewport, state.recordsViewport, state.expected ? state.expected->Viewport : nullptr);
  box("scissor box", state.scissor, state.recordsScissor, state.expected ? state.expected->Scissor : nullptr);
}
}  // namespace

// Builds the whole list afresh at each call and leaves the state unchanged.
std::vector<HeldLine> GLHeldLines(const FrameState& state) {
  Lines out;
  Enables(state, &out);
  Facts(state, false, &out);
  Lights(state, &out);
  Facts(state, true, &out);
  Sent(state, &out);
  Batch(state, &out);
  Boxes(state, &out);
  return out.lines;
}
