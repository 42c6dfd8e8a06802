// The state at a command boundary written out: one walk over its parts,
// handed to a writer, as text (a line for each fact) or as JSON.
#include <cstdio>
#include <map>
#include <sstream>

#include "dlist/gbi.h"

#include "replay/analysis/frame_state.h"
#include "replay/analysis/held_drift.h"
#include "replay/inputs/gbi_names.h"
#include "replay/outputs/command_text.h"

namespace {
// Text beyond 255 characters is cut off, so strings of open length, such as facts and flag names,
// are joined on outside it. The values must match the format's conversions in type and number.
std::string Format(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Each part of the state, in the order both forms give them.
class StateWriter {
 public:
  virtual ~StateWriter() = default;
  virtual void Stacks(const std::vector<Matrix>& modelView, const std::vector<Matrix>& projection) = 0;
  // The array holds a light for each of the GBI_LIGHTS slots; count tells how many the plugin uses
  // as directional ones and does not bound the array.
  virtual void Lights(uint32_t count, const LightState (&lights)[GBI_LIGHTS]) = 0;
  virtual void GeometryMode(uint32_t mode) = 0;
  virtual void Viewport(const int32_t window[4], const std::optional<std::array<int16_t, 8>>& record) = 0;
  virtual void Scissor(const int32_t window[4], const std::optional<std::array<uint32_t, 2>>& words) = 0;
  virtual void Segments(const uint32_t (&segments)[GBI_SEGMENTS]) = 0;
  // Under G_LIGHTING a vertex's last four bytes are a signed normal and an alpha.
  virtual void Vertices(bool lit, const std::array<VertexState, 32>& vertices) = 0;
  virtual void Held(const std::vector<HeldLine>& lines) = 0;
};

// The order of these calls is part of the output. JsonWriter relies on Stacks coming first and
// Held last, because those two write the start and the end of its object.
void WriteFrameState(const FrameState& state, StateWriter* writer) {
  const DisplayListState& plugin = state.plugin;
  writer->Stacks(state.modelView, state.projection);
  LightState lights[GBI_LIGHTS];
  // Slots beyond LightCount are decoded too, so a stale or early-loaded light still shows.
  for (uint32_t light = 0; light < GBI_LIGHTS; ++light) lights[light] = DecodeLight(plugin, light);
  writer->Lights(plugin.LightCount, lights);
  writer->GeometryMode(plugin.GeometryMode);
  writer->Viewport(state.viewport, state.sent.viewport);
  writer->Scissor(state.scissor, state.sent.scissor);
  writer->Segments(plugin.Segments);
  writer->Vertices(plugin.GeometryMode & G_LIGHTING, state.vertices);
  writer->Held(GLHeldLines(state));
}

class TextWriter : public StateWriter {
 public:
  std::string text;

  void Stacks(const std::vector<Matrix>& modelView, const std::vector<Matrix>& projection) override {
    // MarkStateDifferences reads this text back. A heading starts at the margin, the lines under
    // it start with two spaces, and the first colon ends the name of what a line is about.
    // Changing that layout changes how lines are matched.
    text += Format("matrix stack: model-view %zu deep, projection %zu deep\n", modelView.size(), projection.size());
    Stack("model-view", modelView);
    Stack("projection", projection);
  }

  void Lights(uint32_t count, const LightState (&lights)[GBI_LIGHTS]) override {
    text += Format("lights: %u directional, then the ambient one\n", count);
    for (uint32_t light = 0; light < GBI_LIGHTS; ++light) {
      const LightState& l = lights[light];
      // Lights are numbered from 1 here, so the record in slot 0 is printed as light 1.
      text += Format("  light %u: colour %u %u %u, direction %d %d %d\n", light + 1, l.colour[0], l.colour[1],
                     l.colour[2], l.direction[0], l.direction[1], l.direction[2]);
    }
  }

  void GeometryMode(uint32_t mode) override {
    std::string names;
    for (const GbiName& bit : GeometryModeNames()) {
      // A set bit that has no name in the table shows up only in the hexadecimal value.
      if (mode & bit.value) names += (names.empty() ? "" : "|") + std::string(bit.name);
    }
    text += "geometry mode: " + Format("0x%08X", mode) + (names.empty() ? "" : " " + names) + "\n";
  }

  void Viewport(const int32_t window[4], const std::optional<std::array<int16_t, 8>>& record) override {
    text += "viewport: ";
    if (const auto& v = record) {
      // The record counts in quarter pixels, hence the division: a scale of 640 prints as 160. The
      // two z values are printed undivided.
      text += Format("scale %g %g, translation %g %g (console pixels), z %d and %d as the record holds them (not read); ",
                     v->at(0) / 4.0, v->at(1) / 4.0, v->at(4) / 4.0, v->at(5) / 4.0, v->at(2), v->at(6));
    } else {
      text += "no record sent in this replay; ";
    }
    Window(window);
  }

  void Scissor(const int32_t window[4], const std::optional<std::array<uint32_t, 2>>& words) override {
    text += "scissor: ";
    if (const auto& s = words) {
      // The words are described as a command, so the scissor reads as it does in a command
      // listing.
      text += DescribeCommand(s->at(0), s->at(1)) + " (console pixels); ";
    } else {
      text += "none sent in this replay; ";
    }
    Window(window);
  }

  void Segments(const uint32_t (&segments)[GBI_SEGMENTS]) override {
    text += "segments:";
    // The segments share one line, so a single changed segment marks the whole line as differing.
    for (uint32_t segment = 0; segment < GBI_SEGMENTS; ++segment) text += Format(" %u=0x%06X", segment, segments[segment]);
    text += "\n";
  }

  void Vertices(bool lit, const std::array<VertexState, 32>& vertices) override {
    text += std::string("vertices: x y z, s t, flag, ") + (lit ? "normal, alpha" : "colour") +
            " -> window x y (up from the bottom), depth\n";
    for (size_t i = 0; i < vertices.size(); ++i) {
      const VertexState& v = vertices[i];
      const uint8_t* c = v.colorOrNormal;
      // The same four bytes are read in one of two ways: a first byte of 0x81 prints as -127 when
      // lit and as 129 when not. The index before the colon becomes the vertex's key when two
      // states are compared.
      text += Format("  %2zu: %6d %6d %6d, %6d %6d, 0x%04X, ", i, v.x, v.y, v.z, v.s, v.t, v.flag) +
              (lit ? Format("%4d %4d %4d, %3u -> ", static_cast<int8_t>(c[0]), static_cast<int8_t>(c[1]),
                            static_cast<int8_t>(c[2]), c[3])
                   : Format("%3u %3u %3u %3u -> ", c[0], c[1], c[2], c[3]));
      if (v.window) {
        const std::array<double, 3>& w = v.window->window;
        text += Format("%.3f %.3f, %.6f%s\n", w[0], w[1], w[2],
                       v.window->insideClipVolume ? "" : " (outside the clip volume)");
      } else {
        text += "at or behind the eye\n";
      }
    }
  }

  void Held(const std::vector<HeldLine>& lines) override {
    text += "GL holds:\n";
    // The drift mark is added only when there is a drift, so its presence in a line is itself the
    // signal.
    for (const HeldLine& line : lines) text += "  " + line.fact + (line.drift.empty() ? "" : DriftMark + line.drift) + "\n";
  }

 private:
  void Stack(const char* name, const std::vector<Matrix>& stack) {
    // The stack is stored bottom first and printed from the top. With three levels it gives level
    // 3, marked current, then 2 and 1. Testing before the decrement lets the unsigned index stop
    // at 0, and an empty stack prints nothing.
    for (size_t level = stack.size(); level-- > 0;) {
      text += Format("%s%s (level %zu):\n", name, level + 1 == stack.size() ? ", current" : "", level + 1);
      const Matrix& m = stack[level];
      for (int row = 0; row < 4; ++row) {
        // Elements lie column after column, so a printed row takes every fourth one: row 0 is
        // m[0], m[4], m[8] and m[12]. A translation therefore stands in the last column. The row
        // has no colon, which is how KeyedLines knows it must be counted.
        text += Format("  %12.6f %12.6f %12.6f %12.6f\n", m[row], m[4 + row], m[8 + row], m[12 + row]);
      }
    }
  }

  // This also ends the line that Viewport or Scissor began.
  void Window(const int32_t box[4]) { text += Format("window x %d y %d, %d x %d\n", box[0], box[1], box[2], box[3]); }
};

class JsonWriter : public StateWriter {
 public:
  // The brace opened here is closed by Held, so text is valid JSON only after the whole walk.
  std::string text = "{";

  void Stacks(const std::vector<Matrix>& modelView, const std::vector<Matrix>& projection) override {
    text += "\"modelView\": " + Stack(modelView) + ", \"projection\": " + Stack(projection);
  }

  void Lights(uint32_t count, const LightState (&lights)[GBI_LIGHTS]) override {
    text += Format(", \"lightCount\": %u, \"lights\": [", count);
    for (uint32_t light = 0; light < GBI_LIGHTS; ++light) {
      const LightState& l = lights[light];
      text += Format("%s{\"colour\": [%u, %u, %u], \"direction\": [%d, %d, %d]}", light ? ", " : "", l.colour[0],
                     l.colour[1], l.colour[2], l.direction[0], l.direction[1], l.direction[2]);
    }
    text += "]";
  }

  void GeometryMode(uint32_t mode) override { text += Format(", \"geometryMode\": %u", mode); }

  void Viewport(const int32_t window[4], const std::optional<std::array<int16_t, 8>>& record) override {
    text += ", \"viewport\": {\"window\": " + Box(window);
    // With no record sent, the scale, translation and z keys are left out rather than given as
    // zeros.
    if (const auto& v = record) {
      text += Format(", \"scale\": [%g, %g], \"translation\": [%g, %g], \"z\": [%d, %d]", v->at(0) / 4.0,
                     v->at(1) / 4.0, v->at(4) / 4.0, v->at(5) / 4.0, v->at(2), v->at(6));
    }
    text += "}";
  }

  void Scissor(const int32_t window[4], const std::optional<std::array<uint32_t, 2>>& words) override {
    text += ", \"scissor\": {\"window\": " + Box(window);
    if (const auto& s = words) {
      const uint32_t w0 = s->at(0), w1 = s->at(1);
      // The four numbers are the corners, x and y from the first word and then from the second,
      // whereas the window box beside them is a position and a size.
      text += Format(", \"console\": [%g, %g, %g, %g]", gbi_screen_pixels(gbi_screen_x(w0)),
                     gbi_screen_pixels(gbi_screen_y(w0)), gbi_screen_pixels(gbi_screen_x(w1)),
                     gbi_screen_pixels(gbi_screen_y(w1)));
    }
    text += "}";
  }

  void Segments(const uint32_t (&segments)[GBI_SEGMENTS]) override {
    text += ", \"segments\": [";
    for (uint32_t segment = 0; segment < GBI_SEGMENTS; ++segment) text += Format(segment ? ", %u" : "%u", segments[segment]);
    text += "]";
  }

  // The lit flag is not needed: the last bytes are given both as unsigned values and as a signed
  // normal, and a reader can choose by the geometry mode.
  void Vertices(bool, const std::array<VertexState, 32>& vertices) override {
    text += ", \"vertices\": [";
    for (size_t i = 0; i < vertices.size(); ++i) {
      const VertexState& v = vertices[i];
      const uint8_t* c = v.colorOrNormal;
      text += Format("%s{\"position\": [%d, %d, %d], \"texture\": [%d, %d], \"flag\": %u, \"colourOrNormal\": [%u, "
                     "%u, %u, %u], \"normal\": [%d, %d, %d], \"window\": ",
                     i ? ", " : "", v.x, v.y, v.z, v.s, v.t, v.flag, c[0], c[1], c[2], c[3], static_cast<int8_t>(c[0]),
                     static_cast<int8_t>(c[1]), static_cast<int8_t>(c[2]));
      // A vertex at or behind the eye gets a null window and no insideClipVolume key, so a reader
      // has to test window first.
      text += v.window ? Format("[%.9g, %.9g, %.9g], \"insideClipVolume\": %s}", v.window->window[0],
                                v.window->window[1], v.window->window[2], v.window->insideClipVolume ? "true" : "false")
                       : std::string("null}");
    }
    text += "]";
  }

  void Held(const std::vector<HeldLine>& lines) override {
    text += ", \"gl\": [";
    for (size_t i = 0; i < lines.size(); ++i) {
      text += std::string(i ? ", " : "") + "{\"fact\": " + String(lines[i].fact) +
              (lines[i].drift.empty() ? "" : ", \"drift\": " + String(lines[i].drift)) + "}";
    }
    text += "]}";
  }

 private:
  static std::string Stack(const std::vector<Matrix>& stack) {
    std::string json = "[";
    for (size_t i = 0; i < stack.size(); ++i) {
      json += i ? ", [" : "[";
      for (int row = 0; row < 4; ++row) {
        json += row ? ", [" : "[";
        // Rows are nested as they are read on paper, turned from GL's column order. Nine
        // significant digits are enough to get the same float back.
        for (int column = 0; column < 4; ++column) json += Format(column ? ", %.9g" : "%.9g", stack[i][4 * column + row]);
        json += "]";
      }
      json += "]";
    }
    return json + "]";
  }

  static std::string Box(const int32_t box[4]) { return Format("[%d, %d, %d, %d]", box[0], box[1], box[2], box[3]); }

  // Plain ASCII text as a JSON string.
  static std::string String(const std::string& text) {
    std::string json = "\"";
    for (const char c : text) {
      // Only quotes and backslashes are escaped, so the text must not contain newlines or other
      // control characters.
      if (c == '"' || c == '\\') json += '\\';
      json += c;
    }
    return json + "\"";
  }
};

// What a line of FrameStateText is about: the fact before its first colon,
// within the heading it stands under; a matrix row by its place under its
// level's heading. The current level's heading names it as any other.
std::vector<std::pair<std::string, std::string>> KeyedLines(const std::string& text) {
  // The pairs keep the order of the text, and each line is kept whole beside its key, so the text
  // can be put together again from them.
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
      // The nine characters of ", current" are dropped, so "model-view, current (level 3)" and
      // "model-view (level 3)" get the same key whichever level is on top.
      if (const size_t current = key.find(", current"); current != std::string::npos) key.erase(current, 9);
      section = key;
      // Rows are counted afresh under each heading, so the second row of that level is keyed
      // "model-view (level 3)/row 2".
      row = 0;
    } else if (colon != std::string::npos) {
      // The padding before the name is skipped: "   5: ..." under the vertices heading becomes
      // "vertices/5", and "  light 2: ..." becomes "lights/light 2".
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

// The result follows the lines of ours. A line found only in theirs is not shown, though for a
// deeper matrix stack the depths' line still differs. If ours is 3 deep and theirs 2, level 3's
// heading and its rows are marked as lacking.
std::string MarkStateDifferences(const std::string& ours, const std::string& theirs) {
  // Which level is current is told by the depths' line.
  auto fact = [](std::string line) {
    // The opening bracket is part of the search, so that only a level's heading is altered and not
    // a fact that happens to contain the word.
    if (const size_t current = line.find(", current ("); current != std::string::npos) line.erase(current, 9);
    return line;
  };
  std::map<std::string, std::string> other;
  // If a key occurs twice, emplace keeps the first line, and later lines of ours with that key are
  // compared with that one.
  for (auto& [key, line] : KeyedLines(theirs)) other.emplace(key, fact(line));
  std::string text;
  for (const auto& [key, line] : KeyedLines(ours)) {
    const auto found = other.find(key);
    // Whole lines are compared, so a drift note present in just one of the two states counts as a
    // difference as well.
    text += line + (found == other.end() || found->second != fact(line) ? DiffersMark : "") + "\n";
  }
  return text;
}

std::string FrameStateText(const FrameState& state) {
  TextWriter writer;
  WriteFrameState(state, &writer);
  return writer.text;
}

std::string FrameStateJson(const FrameState& state) {
  JsonWriter writer;
  WriteFrameState(state, &writer);
  return writer.text;
}
