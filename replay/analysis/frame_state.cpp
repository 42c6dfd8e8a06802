#include "replay/analysis/frame_state.h"

#include <GL/gl.h>

#include <cstdio>

#include "dlist/gbi.h"
#include "host/bundled_host.h"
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
}  // namespace

DisplayListStateReader FindDisplayListStateReader(const BundledHost& host) {
  return reinterpret_cast<DisplayListStateReader>(host.Symbol("GetDisplayListState"));
}

FrameState ReadFrameState(DisplayListStateReader reader, const SentRecords& sent) {
  FrameState state{};
  reader(&state.plugin);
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

float ReadWindowDepth(uint32_t x, uint32_t y) {
  float depth = 0;
  glReadPixels(static_cast<GLint>(x), static_cast<GLint>(PictureHeight() - 1 - y), 1, 1, GL_DEPTH_COMPONENT,
               GL_FLOAT, &depth);
  return depth;
}

VertexState DecodeVertex(const uint8_t record[16]) {
  VertexState vertex{};
  vertex.x = static_cast<int16_t>(RecordHalf(record, 0));
  vertex.y = static_cast<int16_t>(RecordHalf(record, 2));
  vertex.z = static_cast<int16_t>(RecordHalf(record, 4));
  vertex.flag = RecordHalf(record, 6);
  vertex.s = static_cast<int16_t>(RecordHalf(record, 8));
  vertex.t = static_cast<int16_t>(RecordHalf(record, 10));
  for (uint32_t c = 0; c < 4; ++c) vertex.colorOrNormal[c] = RecordByte(record, 12 + c);
  return vertex;
}


void NoteSentRecords(uint32_t w0, uint32_t w1, const DisplayListState& plugin, BundledHost& host,
                     SentRecords* sent) {
  const uint32_t opcode = w0 >> 24;
  if (opcode == G_SETSCISSOR) sent->scissor = std::array<uint32_t, 2>{w0, w1};
  if (opcode != G_MOVEMEM || (w0 >> 16 & 0xFF) != G_MV_VIEWPORT) return;
  const uint32_t address = plugin.Segments[w1 >> 24 & 0xF] + (w1 & 0x00FFFFFF);
  if (uint64_t{address} + 16 > host.Rdram().size() || address % 4) return;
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
  for (uint32_t light = 0; light < 8; ++light) {
    const uint8_t* record = LightRecord(plugin, light);
    text += Format("  light %u: colour %u %u %u, direction %d %d %d\n", light + 1, RecordByte(record, 0),
                   RecordByte(record, 1), RecordByte(record, 2), static_cast<int8_t>(RecordByte(record, 8)),
                   static_cast<int8_t>(RecordByte(record, 9)), static_cast<int8_t>(RecordByte(record, 10)));
  }
  text += "geometry mode: " + GeometryModeText(plugin.GeometryMode) + "\n";
  text += "viewport: ";
  if (const auto& v = state.sent.viewport) {
    text += Format("scale %g %g %g, translation %g %g %g (console pixels); ", v->at(0) / 4.0, v->at(1) / 4.0,
                   v->at(2) / 4.0, v->at(4) / 4.0, v->at(5) / 4.0, v->at(6) / 4.0);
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
  text += "\nvertices: x y z, s t, flag, colour or normal -> window x y (up from the bottom), depth\n";
  for (size_t i = 0; i < state.vertices.size(); ++i) {
    const VertexState& v = state.vertices[i];
    text += Format("  %2zu: %6d %6d %6d, %6d %6d, 0x%04X, %3u %3u %3u %3u -> ", i, v.x, v.y, v.z, v.s, v.t, v.flag,
                   v.colorOrNormal[0], v.colorOrNormal[1], v.colorOrNormal[2], v.colorOrNormal[3]);
    if (v.window) {
      const std::array<double, 3>& w = v.window->window;
      text += Format("%.3f %.3f, %.6f%s\n", w[0], w[1], w[2], v.window->insideClipVolume ? "" : " (outside the clip volume)");
    } else {
      text += "at or behind the eye\n";
    }
  }
  return text;
}

std::string FrameStateJson(const FrameState& state) {
  const DisplayListState& plugin = state.plugin;
  std::string text = "{\"modelView\": " + StackJson(state.modelView) + ", \"projection\": " +
                     StackJson(state.projection) + Format(", \"lightCount\": %u, \"lights\": [", plugin.LightCount);
  for (uint32_t light = 0; light < 8; ++light) {
    const uint8_t* record = LightRecord(plugin, light);
    text += Format("%s{\"colour\": [%u, %u, %u], \"direction\": [%d, %d, %d]}", light ? ", " : "",
                   RecordByte(record, 0), RecordByte(record, 1), RecordByte(record, 2),
                   static_cast<int8_t>(RecordByte(record, 8)), static_cast<int8_t>(RecordByte(record, 9)),
                   static_cast<int8_t>(RecordByte(record, 10)));
  }
  text += Format("], \"geometryMode\": %u, \"viewport\": {\"window\": ", plugin.GeometryMode) +
          BoxJson(state.viewport);
  if (const auto& v = state.sent.viewport) {
    text += Format(", \"scale\": [%g, %g, %g], \"translation\": [%g, %g, %g]", v->at(0) / 4.0, v->at(1) / 4.0,
                   v->at(2) / 4.0, v->at(4) / 4.0, v->at(5) / 4.0, v->at(6) / 4.0);
  }
  text += "}, \"scissor\": {\"window\": " + BoxJson(state.scissor);
  if (const auto& s = state.sent.scissor) {
    const uint32_t w0 = s->at(0), w1 = s->at(1);
    text += Format(", \"console\": [%g, %g, %g, %g]", (w0 >> 12 & 0xFFF) / 4.0, (w0 & 0xFFF) / 4.0,
                   (w1 >> 12 & 0xFFF) / 4.0, (w1 & 0xFFF) / 4.0);
  }
  text += "}, \"segments\": [";
  for (uint32_t segment = 0; segment < 16; ++segment) text += Format(segment ? ", %u" : "%u", plugin.Segments[segment]);
  text += "], \"vertices\": [";
  for (size_t i = 0; i < state.vertices.size(); ++i) {
    const VertexState& v = state.vertices[i];
    text += Format("%s{\"position\": [%d, %d, %d], \"texture\": [%d, %d], \"flag\": %u, \"colourOrNormal\": [%u, %u, "
                   "%u, %u], \"window\": ",
                   i ? ", " : "", v.x, v.y, v.z, v.s, v.t, v.flag, v.colorOrNormal[0], v.colorOrNormal[1],
                   v.colorOrNormal[2], v.colorOrNormal[3]);
    text += v.window ? Format("[%.9g, %.9g, %.9g], \"insideClipVolume\": %s}", v.window->window[0], v.window->window[1],
                              v.window->window[2], v.window->insideClipVolume ? "true" : "false")
                     : std::string("null}");
  }
  return text + "]}";
}
