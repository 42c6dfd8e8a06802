#include "replay/analysis/frame_state.h"

#include <GL/gl.h>

#include <cstdio>

#include <cmath>
#include <map>
#include <sstream>

#include "dlist/gbi.h"
#include "dlist/numbers.h"
#include "host/bundled_host.h"
#include "replay/analysis/draw_steps.h"
#include "host/swapped_memory.h"
#include "replay/inputs/gbi_names.h"
#include "replay/outputs/command_text.h"
#include "replay/playback/picture_readback.h"

namespace {
// A record's byte and half-word in the console's order, from the swapped
// copy the plugin keeps.
uint8_t RecordByte(const uint8_t* record, uint32_t offset) { return record[offset ^ 3]; }
uint16_t RecordHalf(const uint8_t* record, uint32_t offset) {
  return static_cast<uint16_t>(RecordByte(record, offset) << 8 | RecordByte(record, offset + 1));
}

// A light record's colour and direction bytes, as the text and the JSON show
// them.
struct LightBytes {
  unsigned colour[3];
  int direction[3];
};
LightBytes ReadLightBytes(const uint8_t* record) {
  LightBytes bytes{};
  for (uint32_t c = 0; c < 3; ++c) {
    bytes.colour[c] = RecordByte(record, GBI_LIGHT_COLOR + c);
    bytes.direction[c] = static_cast<int8_t>(RecordByte(record, GBI_LIGHT_DIRECTION + c));
  }
  return bytes;
}

std::vector<Matrix> ReadMatrixStack(GLenum mode, GLenum matrix, GLenum depth) {
  GLint savedMode = 0, levels = 0;
  glGetIntegerv(GL_MATRIX_MODE, &savedMode);
  glMatrixMode(mode);
  glGetIntegerv(depth, &levels);
  std::vector<Matrix> stack(static_cast<size_t>(levels));
  for (GLint level = levels - 1; level >= 0; --level) {
    glGetFloatv(matrix, stack[level].data());
    if (level > 0) glPopMatrix();
  }
  for (GLint level = 1; level < levels; ++level) {
    glPushMatrix();
    glLoadMatrixf(stack[level].data());
  }
  glMatrixMode(static_cast<GLenum>(savedMode));
  return stack;
}


std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string GeometryModeText(uint32_t mode) {
  std::string names;
  for (const GbiName& bit : GeometryModeNames()) {
    if (mode & bit.value) names += (names.empty() ? "" : "|") + std::string(bit.name);
  }
  return Format("0x%08X", mode) + (names.empty() ? "" : " " + names);
}

const uint8_t* LightRecord(const DisplayListState& plugin, uint32_t light) {
  return reinterpret_cast<const uint8_t*>(plugin.Lights[light]);
}

// Its rows, each one line.
std::string MatrixText(const Matrix& m, const char* indent) {
  std::string text;
  for (int row = 0; row < 4; ++row) {
    text += indent + Format("%12.6f %12.6f %12.6f %12.6f\n", m[row], m[4 + row], m[8 + row], m[12 + row]);
  }
  return text;
}

std::string MatrixJson(const Matrix& m) {
  std::string text = "[";
  for (int row = 0; row < 4; ++row) {
    text += row ? ", [" : "[";
    for (int column = 0; column < 4; ++column) text += Format(column ? ", %.9g" : "%.9g", m[4 * column + row]);
    text += "]";
  }
  return text + "]";
}

std::string StackJson(const std::vector<Matrix>& stack) {
  std::string text = "[";
  for (size_t i = 0; i < stack.size(); ++i) text += (i ? ", " : "") + MatrixJson(stack[i]);
  return text + "]";
}

std::string BoxJson(const int32_t box[4]) { return Format("[%d, %d, %d, %d]", box[0], box[1], box[2], box[3]); }

GLHeld ReadGLHeld() {
  GLHeld gl{};
  gl.lighting = glIsEnabled(GL_LIGHTING);
  gl.depthTest = glIsEnabled(GL_DEPTH_TEST);
  gl.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
  gl.normalize = glIsEnabled(GL_NORMALIZE);
  gl.blend = glIsEnabled(GL_BLEND);
  for (int i = 0; i < 8; ++i) {
    GLLight& light = gl.lights[i];
    light.on = glIsEnabled(GL_LIGHT0 + i);
    glGetLightfv(GL_LIGHT0 + i, GL_POSITION, light.position);
    glGetLightfv(GL_LIGHT0 + i, GL_DIFFUSE, light.diffuse);
    glGetLightfv(GL_LIGHT0 + i, GL_AMBIENT, light.ambient);
  }
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, gl.lightModelAmbient);
  glGetMaterialfv(GL_FRONT, GL_AMBIENT, gl.materialAmbient);
  glGetMaterialfv(GL_FRONT, GL_DIFFUSE, gl.materialDiffuse);
  glGetFloatv(GL_CURRENT_COLOR, gl.colour);
  glGetFloatv(GL_CURRENT_NORMAL, gl.normal);
  glGetDoublev(GL_DEPTH_RANGE, gl.depthRange);
  return gl;
}

std::string Values(const float* v, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += Format(i ? " %.4g" : "%.4g", v[i]);
  return text;
}

bool Near(const float* a, const float* b, int count) {
  for (int i = 0; i < count; ++i) {
    if (std::fabs(a[i] - b[i]) > 1e-4f) return false;
  }
  return true;
}

std::string OnOff(bool on) { return on ? "on" : "off"; }

// A light record's colour as GL takes it, alpha given.
void RecordColour(const uint8_t* record, float alpha, float out[4]) {
  for (uint32_t c = 0; c < 3; ++c) out[c] = Scaled(RecordByte(record, GBI_LIGHT_COLOR + c), ColorChannelScale);
  out[3] = alpha;
}

// A light record's direction, of length 1 (or 0), w 0.
void RecordDirection(const uint8_t* record, float out[4]) {
  const double x = static_cast<int8_t>(RecordByte(record, GBI_LIGHT_DIRECTION)),
               y = static_cast<int8_t>(RecordByte(record, GBI_LIGHT_DIRECTION + 1)),
               z = static_cast<int8_t>(RecordByte(record, GBI_LIGHT_DIRECTION + 2));
  const double length = std::sqrt(x * x + y * y + z * z);
  out[0] = length ? static_cast<float>(x / length) : 0;
  out[1] = length ? static_cast<float>(y / length) : 0;
  out[2] = length ? static_cast<float>(z / length) : 0;
  out[3] = 0;
}

// Plain ASCII text as a JSON string.
std::string JsonText(const std::string& text) {
  std::string json = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
  }
  return json + "\"";
}

std::string BoxText(const int32_t box[4]) { return Format("x %d y %d, %d x %d", box[0], box[1], box[2], box[3]); }

// What GL holds, a line each, with what the records make it hold where
// that differs.
std::string GLHeldText(const FrameState& state) {
  const GLHeld& gl = state.gl;
  const DisplayListState& plugin = state.plugin;
  std::string text = "GL holds:\n";
  auto line = [&](const std::string& fact, const std::string& drift = {}) {
    text += "  " + fact + (drift.empty() ? "" : DriftMark + drift) + "\n";
  };
  auto enable = [&](const char* name, bool on, std::optional<bool> expected, const char* because) {
    line(std::string(name) + ": " + OnOff(on),
         expected && *expected != on ? "the records hold it " + OnOff(*expected) + " (" + because + ")" : "");
  };
  const bool lit = plugin.GeometryMode & G_LIGHTING;
  enable("GL_LIGHTING", gl.lighting, lit, lit ? "G_LIGHTING set" : "no G_LIGHTING");
  const bool zbuffer = plugin.GeometryMode & G_ZBUFFER;
  enable("GL_DEPTH_TEST", gl.depthTest, zbuffer, zbuffer ? "G_ZBUFFER set" : "no G_ZBUFFER");
  enable("GL_SCISSOR_TEST", gl.scissorTest, true, "the scissor box always stands");
  enable("GL_NORMALIZE", gl.normalize, std::nullopt, "");
  enable("GL_BLEND", gl.blend, std::nullopt, "");
  // The lights as the records make them, once a lit batch has taken them.
  const uint32_t count = std::min<uint32_t>(plugin.LightCount, 7);
  const bool lightsTaken = !state.sent.lightsPending;
  for (uint32_t i = 0; i < 8; ++i) {
    const GLLight& light = gl.lights[i];
    std::string fact = Format("GL_LIGHT%u: %s", i, light.on ? "on" : "off");
    std::string drift;
    if (lightsTaken && light.on != (i < count)) {
      drift = Format("the records hold it %s (%u directional lights)", i < count ? "on" : "off", count);
    }
    if (light.on) {
      fact += ", position " + Values(light.position, 4) + ", diffuse " + Values(light.diffuse, 4) + ", ambient " +
              Values(light.ambient, 4);
      if (lightsTaken && i < count) {
        float direction[4], colour[4];
        RecordDirection(LightRecord(plugin, i), direction);
        RecordColour(LightRecord(plugin, i), 0, colour);
        if (!Near(direction, light.position, 4)) {
          drift += (drift.empty() ? "" : "; ") + Format("light %u's direction gives position ", i + 1) +
                   Values(direction, 4);
        }
        if (!Near(colour, light.diffuse, 4)) {
          drift += (drift.empty() ? "" : "; ") + Format("light %u's colour gives diffuse ", i + 1) + Values(colour, 4);
        }
      }
    }
    line(fact, drift);
  }
  float ambient[4];
  RecordColour(LightRecord(plugin, count), 1, ambient);
  line("light model ambient: " + Values(gl.lightModelAmbient, 4),
       lightsTaken && !Near(ambient, gl.lightModelAmbient, 4)
           ? Format("the ambient light (light %u) gives ", count + 1) + Values(ambient, 4)
           : "");
  line("material: ambient " + Values(gl.materialAmbient, 4) + ", diffuse " + Values(gl.materialDiffuse, 4));
  // The colour and normal last handed to GL, against the record that sent them.
  const SentRecords& sent = state.sent;
  std::string colourDrift;
  if (sent.colourFrom != SentRecords::ColourFrom::Nothing && !Near(sent.colour.data(), gl.colour, 3)) {
    colourDrift = (sent.colourFrom == SentRecords::ColourFrom::FillRectangle ? "the fill colour gives "
                                                                             : "the last unlit vertex's colour gives ") +
                  Values(sent.colour.data(), 3);
  }
  const char* from = sent.colourFrom == SentRecords::ColourFrom::FillRectangle ? " (last sent by a fill rectangle)"
                     : sent.colourFrom == SentRecords::ColourFrom::Vertex      ? " (last sent by an unlit vertex)"
                                                                               : "";
  line("colour sent: " + Values(gl.colour, 4) + from, colourDrift);
  std::string normalDrift;
  if (sent.normal) {
    const float normal[3] = {(*sent.normal)[0] * NormalScale, (*sent.normal)[1] * NormalScale,
                             (*sent.normal)[2] * NormalScale};
    if (!Near(normal, gl.normal, 3)) normalDrift = "the last lit vertex's normal gives " + Values(normal, 3);
  }
  line("normal sent: " + Values(gl.normal, 3) + (sent.normal ? " (last sent by a lit vertex)" : ""), normalDrift);
  // Each vertex of the batch drawn last, as GL was handed it, against the
  // record it came from.
  const SentBatch& batch = state.sentToGL;
  if (batch.count) {
    line(Format("last batch sent: %zu vertices, %s", batch.count, sent.drawnLit ? "lit" : "unlit"));
  }
  const bool matched = batch.count == sent.drawn.size();
  for (size_t i = 0; i < std::min(batch.count, SentBatch::Kept); ++i) {
    const SentVertex& v = batch.vertices[i];
    std::string drift;
    if (matched) {
      const VertexState record = DecodeVertex(sent.drawn[i].data());
      const float position[3] = {static_cast<float>(record.x), static_cast<float>(record.y),
                                 static_cast<float>(record.z)};
      const uint8_t* c = record.colorOrNormal;
      if (!Near(position, v.position.data(), 3)) drift = "the record's position is " + Values(position, 3);
      if (sent.drawnLit) {
        const float normal[3] = {static_cast<int8_t>(c[0]) * NormalScale, static_cast<int8_t>(c[1]) * NormalScale,
                                 static_cast<int8_t>(c[2]) * NormalScale};
        if (!Near(normal, v.normal.data(), 3)) {
          drift += (drift.empty() ? "" : "; ") + Format("the record's normal %d %d %d gives ", static_cast<int8_t>(c[0]),
                                                         static_cast<int8_t>(c[1]), static_cast<int8_t>(c[2])) +
                   Values(normal, 3);
        }
      } else {
        const float colour[3] = {Scaled(c[0], ColorChannelScale), Scaled(c[1], ColorChannelScale),
                                 Scaled(c[2], ColorChannelScale)};
        if (!Near(colour, v.colour.data(), 3)) {
          drift += (drift.empty() ? "" : "; ") + Format("the record's colour %u %u %u gives ", c[0], c[1], c[2]) +
                   Values(colour, 3);
        }
      }
    }
    line(Format("sent %zu: position ", i + 1) + Values(v.position.data(), 3) +
             (sent.drawnLit ? ", normal " + Values(v.normal.data(), 3) : ", colour " + Values(v.colour.data(), 4)),
         drift);
  }
  auto box = [&](const char* name, const int32_t held[4], const int32_t* expected) {
    line(std::string(name) + ": " + BoxText(held),
         expected && !std::equal(expected, expected + 4, held) ? std::string("the plugin sent ") + BoxText(expected)
                                                               : "");
  };
  box("viewport", state.viewport, state.expected ? state.expected->Viewport : nullptr);
  line(Format("depth range: %g %g", gl.depthRange[0], gl.depthRange[1]));
  box("scissor box", state.scissor, state.expected ? state.expected->Scissor : nullptr);
  return text;
}

// What a line of FrameStateText is about: the fact before its first colon,
// within the heading it stands under; a matrix row by its place under its
// level's heading. The current level's heading names it as any other.
std::vector<std::pair<std::string, std::string>> KeyedLines(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> lines;
  std::istringstream stream(text);
  std::string section;
  size_t row = 0;
  for (std::string line; std::getline(stream, line);) {
    const size_t colon = line.find(':');
    const bool indented = line.rfind("  ", 0) == 0;
    std::string key;
    if (!indented) {
      key = line.substr(0, colon);
      if (const size_t current = key.find(", current"); current != std::string::npos) key.erase(current, 9);
      section = key;
      row = 0;
    } else if (colon != std::string::npos) {
      key = section + "/" + line.substr(line.find_first_not_of(' '), colon - line.find_first_not_of(' '));
    } else {
      key = section + "/row " + std::to_string(++row);
    }
    lines.emplace_back(key, line);
  }
  return lines;
}
}  // namespace

std::string StandsAfterText(uint32_t command) { return Format("after command: %u of the frame\n", command); }

std::string MarkStateDifferences(const std::string& ours, const std::string& theirs) {
  // Which level is current is told by the depths' line.
  auto fact = [](std::string line) {
    if (const size_t current = line.find(", current ("); current != std::string::npos) line.erase(current, 9);
    return line;
  };
  std::map<std::string, std::string> other;
  for (auto& [key, line] : KeyedLines(theirs)) other.emplace(key, fact(line));
  std::string text;
  for (const auto& [key, line] : KeyedLines(ours)) {
    const auto found = other.find(key);
    text += line + (found == other.end() || found->second != fact(line) ? DiffersMark : "") + "\n";
  }
  return text;
}

ExpectedGLStateReader FindExpectedGLStateReader(const BundledHost& host) {
  return reinterpret_cast<ExpectedGLStateReader>(host.Symbol("GetExpectedGLState"));
}

DisplayListStateReader FindDisplayListStateReader(const BundledHost& host) {
  return reinterpret_cast<DisplayListStateReader>(host.Symbol("GetDisplayListState"));
}

FrameState ReadFrameState(DisplayListStateReader reader, ExpectedGLStateReader expected, const SentRecords& sent) {
  FrameState state{};
  reader(&state.plugin);
  if (expected) {
    state.expected.emplace();
    expected(&*state.expected);
  }
  state.gl = ReadGLHeld();
  state.sentToGL = LastTrianglesSent();
  state.modelView = ReadMatrixStack(GL_MODELVIEW, GL_MODELVIEW_MATRIX, GL_MODELVIEW_STACK_DEPTH);
  state.projection = ReadMatrixStack(GL_PROJECTION, GL_PROJECTION_MATRIX, GL_PROJECTION_STACK_DEPTH);
  glGetIntegerv(GL_VIEWPORT, state.viewport);
  glGetIntegerv(GL_SCISSOR_BOX, state.scissor);
  state.sent = sent;
  const GLTransform transform = ReadGLTransform();
  for (size_t i = 0; i < state.vertices.size(); ++i) {
    VertexState& vertex = state.vertices[i];
    vertex = DecodeVertex(state.plugin.Vertices[i]);
    vertex.window = WindowOf(transform, {static_cast<float>(vertex.x), static_cast<float>(vertex.y),
                                         static_cast<float>(vertex.z)});
  }
  return state;
}

std::array<uint8_t, 4> ReadWindowPixel(uint32_t x, uint32_t y) {
  std::array<uint8_t, 4> pixel{};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(static_cast<GLint>(x), static_cast<GLint>(PictureHeight() - 1 - y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
               pixel.data());
  return pixel;
}

VertexState DecodeVertex(const uint8_t record[GBI_VTX_BYTES]) {
  VertexState vertex{};
  vertex.x = static_cast<int16_t>(RecordHalf(record, GBI_VTX_X));
  vertex.y = static_cast<int16_t>(RecordHalf(record, GBI_VTX_Y));
  vertex.z = static_cast<int16_t>(RecordHalf(record, GBI_VTX_Z));
  vertex.flag = RecordHalf(record, GBI_VTX_FLAG);
  vertex.s = static_cast<int16_t>(RecordHalf(record, GBI_VTX_S));
  vertex.t = static_cast<int16_t>(RecordHalf(record, GBI_VTX_T));
  for (uint32_t c = 0; c < 4; ++c) vertex.colorOrNormal[c] = RecordByte(record, GBI_VTX_COLOR_OR_NORMAL + c);
  return vertex;
}


void NoteSentRecords(uint32_t w0, uint32_t w1, const DisplayListState& plugin, BundledHost& host,
                     SentRecords* sent) {
  const uint32_t opcode = gbi_opcode(w0);
  // A run of triangles is drawn before this command runs when this command
  // ends the run or the batch was full; a lit one takes the lights first.
  if (sent->trianglesInRun && (opcode != G_TRI1 || sent->trianglesInRun % GBI_TRIANGLE_BATCH_LIMIT == 0)) {
    const uint8_t* last = plugin.Vertices[sent->lastTriangleVertex % GBI_VERTEX_SLOTS];
    sent->drawn = sent->gathering;
    sent->drawnLit = plugin.GeometryMode & G_LIGHTING;
    if (plugin.GeometryMode & G_LIGHTING) {
      sent->lightsPending = false;
      sent->normal = std::array<int8_t, 3>{static_cast<int8_t>(RecordByte(last, GBI_VTX_COLOR_OR_NORMAL)),
                                           static_cast<int8_t>(RecordByte(last, GBI_VTX_COLOR_OR_NORMAL + 1)),
                                           static_cast<int8_t>(RecordByte(last, GBI_VTX_COLOR_OR_NORMAL + 2))};
    } else {
      sent->colourFrom = SentRecords::ColourFrom::Vertex;
      for (uint32_t c = 0; c < 3; ++c) {
        sent->colour[c] = Scaled(RecordByte(last, GBI_VTX_COLOR_OR_NORMAL + c), ColorChannelScale);
      }
    }
  }
  if (opcode == G_TRI1) {
    if (sent->trianglesInRun % GBI_TRIANGLE_BATCH_LIMIT == 0) sent->gathering.clear();
    ++sent->trianglesInRun;
    sent->lastTriangleVertex = gbi_tri1_slot(w1, 2);
    for (const uint32_t slot : {gbi_tri1_slot(w1, 0), gbi_tri1_slot(w1, 1), gbi_tri1_slot(w1, 2)}) {
      std::array<uint8_t, GBI_VTX_BYTES> record;
      std::copy(plugin.Vertices[slot % GBI_VERTEX_SLOTS], plugin.Vertices[slot % GBI_VERTEX_SLOTS] + GBI_VTX_BYTES,
                record.begin());
      sent->gathering.push_back(record);
    }
  } else {
    sent->trianglesInRun = 0;
  }
  if (opcode == G_FILLRECT) {
    sent->colourFrom = SentRecords::ColourFrom::FillRectangle;
    const uint32_t fill = plugin.FillColor;
    const uint32_t channels[3] = {gbi_fill_red(fill), gbi_fill_green(fill), gbi_fill_blue(fill)};
    for (uint32_t c = 0; c < 3; ++c) sent->colour[c] = Scaled(static_cast<int>(channels[c]), FillChannelScale);
  }
  if ((opcode == G_MOVEMEM && gbi_is_light_index(gbi_parameter_byte(w0))) ||
      (opcode == G_MOVEWORD && gbi_moveword_index(w0) == G_MW_NUMLIGHT)) {
    sent->lightsPending = true;
  }
  if (opcode == G_SETSCISSOR) sent->scissor = std::array<uint32_t, 2>{w0, w1};
  if (opcode != G_MOVEMEM || gbi_parameter_byte(w0) != G_MV_VIEWPORT) return;
  const uint32_t address = gbi_resolve_segmented(plugin.Segments, w1);
  if (uint64_t{address} + GBI_VP_BYTES > host.Rdram().size() || address % 4) return;
  std::array<int16_t, 8> record;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t word = LoadEmulatedWord(host.Rdram().data(), address + 4 * i);
    record[2 * i] = static_cast<int16_t>(word >> 16);
    record[2 * i + 1] = static_cast<int16_t>(word & 0xFFFF);
  }
  sent->viewport = record;
}

std::string FrameStateText(const FrameState& state) {
  const DisplayListState& plugin = state.plugin;
  std::string text = Format("matrix stack: model-view %zu deep, projection %zu deep\n", state.modelView.size(),
                            state.projection.size());
  for (size_t level = state.modelView.size(); level-- > 0;) {
    text += Format("model-view%s (level %zu):\n", level + 1 == state.modelView.size() ? ", current" : "", level + 1);
    text += MatrixText(state.modelView[level], "  ");
  }
  for (size_t level = state.projection.size(); level-- > 0;) {
    text += Format("projection%s (level %zu):\n", level + 1 == state.projection.size() ? ", current" : "", level + 1);
    text += MatrixText(state.projection[level], "  ");
  }
  text += Format("lights: %u directional, then the ambient one\n", plugin.LightCount);
  for (uint32_t light = 0; light < GBI_LIGHTS; ++light) {
    const LightBytes bytes = ReadLightBytes(LightRecord(plugin, light));
    text += Format("  light %u: colour %u %u %u, direction %d %d %d\n", light + 1, bytes.colour[0], bytes.colour[1],
                   bytes.colour[2], bytes.direction[0], bytes.direction[1], bytes.direction[2]);
  }
  text += "geometry mode: " + GeometryModeText(plugin.GeometryMode) + "\n";
  text += "viewport: ";
  if (const auto& v = state.sent.viewport) {
    text += Format("scale %g %g, translation %g %g (console pixels), z %d and %d as the record holds them (not read); ",
                   v->at(0) / 4.0, v->at(1) / 4.0, v->at(4) / 4.0, v->at(5) / 4.0, v->at(2), v->at(6));
  } else {
    text += "no record sent in this replay; ";
  }
  text += Format("window x %d y %d, %d x %d\n", state.viewport[0], state.viewport[1], state.viewport[2],
                 state.viewport[3]);
  text += "scissor: ";
  if (const auto& s = state.sent.scissor) {
    text += DescribeCommand(s->at(0), s->at(1)) + " (console pixels); ";
  } else {
    text += "none sent in this replay; ";
  }
  text += Format("window x %d y %d, %d x %d\n", state.scissor[0], state.scissor[1], state.scissor[2],
                 state.scissor[3]);
  text += "segments:";
  for (uint32_t segment = 0; segment < 16; ++segment) text += Format(" %u=0x%06X", segment, plugin.Segments[segment]);
  // Under G_LIGHTING a vertex's last four bytes are a signed normal and an alpha.
  const bool lit = plugin.GeometryMode & G_LIGHTING;
  text += std::string("\nvertices: x y z, s t, flag, ") + (lit ? "normal, alpha" : "colour") +
          " -> window x y (up from the bottom), depth\n";
  for (size_t i = 0; i < state.vertices.size(); ++i) {
    const VertexState& v = state.vertices[i];
    const uint8_t* c = v.colorOrNormal;
    text += Format("  %2zu: %6d %6d %6d, %6d %6d, 0x%04X, ", i, v.x, v.y, v.z, v.s, v.t, v.flag) +
            (lit ? Format("%4d %4d %4d, %3u -> ", static_cast<int8_t>(c[0]), static_cast<int8_t>(c[1]),
                          static_cast<int8_t>(c[2]), c[3])
                 : Format("%3u %3u %3u %3u -> ", c[0], c[1], c[2], c[3]));
    if (v.window) {
      const std::array<double, 3>& w = v.window->window;
      text += Format("%.3f %.3f, %.6f%s\n", w[0], w[1], w[2], v.window->insideClipVolume ? "" : " (outside the clip volume)");
    } else {
      text += "at or behind the eye\n";
    }
  }
  return text + GLHeldText(state);
}

std::string FrameStateJson(const FrameState& state) {
  const DisplayListState& plugin = state.plugin;
  std::string text = "{\"modelView\": " + StackJson(state.modelView) + ", \"projection\": " +
                     StackJson(state.projection) + Format(", \"lightCount\": %u, \"lights\": [", plugin.LightCount);
  for (uint32_t light = 0; light < GBI_LIGHTS; ++light) {
    const LightBytes bytes = ReadLightBytes(LightRecord(plugin, light));
    text += Format("%s{\"colour\": [%u, %u, %u], \"direction\": [%d, %d, %d]}", light ? ", " : "", bytes.colour[0],
                   bytes.colour[1], bytes.colour[2], bytes.direction[0], bytes.direction[1], bytes.direction[2]);
  }
  text += Format("], \"geometryMode\": %u, \"viewport\": {\"window\": ", plugin.GeometryMode) +
          BoxJson(state.viewport);
  if (const auto& v = state.sent.viewport) {
    text += Format(", \"scale\": [%g, %g], \"translation\": [%g, %g], \"z\": [%d, %d]", v->at(0) / 4.0,
                   v->at(1) / 4.0, v->at(4) / 4.0, v->at(5) / 4.0, v->at(2), v->at(6));
  }
  text += "}, \"scissor\": {\"window\": " + BoxJson(state.scissor);
  if (const auto& s = state.sent.scissor) {
    const uint32_t w0 = s->at(0), w1 = s->at(1);
    text += Format(", \"console\": [%g, %g, %g, %g]", gbi_screen_pixels(gbi_screen_x(w0)),
                   gbi_screen_pixels(gbi_screen_y(w0)), gbi_screen_pixels(gbi_screen_x(w1)),
                   gbi_screen_pixels(gbi_screen_y(w1)));
  }
  text += "}, \"segments\": [";
  for (uint32_t segment = 0; segment < GBI_SEGMENTS; ++segment) {
    text += Format(segment ? ", %u" : "%u", plugin.Segments[segment]);
  }
  text += "], \"vertices\": [";
  for (size_t i = 0; i < state.vertices.size(); ++i) {
    const VertexState& v = state.vertices[i];
    text += Format("%s{\"position\": [%d, %d, %d], \"texture\": [%d, %d], \"flag\": %u, \"colourOrNormal\": [%u, %u, "
                   "%u, %u], \"normal\": [%d, %d, %d], \"window\": ",
                   i ? ", " : "", v.x, v.y, v.z, v.s, v.t, v.flag, v.colorOrNormal[0], v.colorOrNormal[1],
                   v.colorOrNormal[2], v.colorOrNormal[3], static_cast<int8_t>(v.colorOrNormal[0]),
                   static_cast<int8_t>(v.colorOrNormal[1]), static_cast<int8_t>(v.colorOrNormal[2]));
    text += v.window ? Format("[%.9g, %.9g, %.9g], \"insideClipVolume\": %s}", v.window->window[0], v.window->window[1],
                              v.window->window[2], v.window->insideClipVolume ? "true" : "false")
                     : std::string("null}");
  }
  // What GL holds, as the text gives it, and where it drifts from the records.
  text += "], \"gl\": [";
  std::istringstream lines(GLHeldText(state));
  std::string line;
  std::getline(lines, line);  // the heading
  for (bool first = true; std::getline(lines, line); first = false) {
    const size_t drift = line.find(DriftMark);
    text += std::string(first ? "" : ", ") + "{\"fact\": " + JsonText(line.substr(2, drift - 2)) +
            (drift == std::string::npos ? "" : ", \"drift\": " + JsonText(line.substr(drift + sizeof DriftMark - 1))) +
            "}";
  }
  return text + "]}";
}
