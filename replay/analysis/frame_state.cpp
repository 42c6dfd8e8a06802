// Reading the state at a command boundary: the plugin's records through its
// exports, GL's through glGet*, and what the commands sent.
#include "replay/analysis/frame_state.h"

#include <GL/gl.h>

#include "dlist/gbi.h"
#include "dlist/numbers.h"
#include "dlist/screen_boxes.h"
#include "host/gl_state_watch.h"
#include "host/bundled_host.h"
#include "host/swapped_memory.h"
#include "replay/playback/picture_readback.h"

namespace {
// A record's byte and half-word in the console's order, from the swapped
// copy the plugin keeps.
uint8_t RecordByte(const uint8_t* record, uint32_t offset) { return record[offset ^ 3]; }
// The console stores the high byte first, so the byte at offset goes on top. Through RecordByte,
// offset 0 takes stored byte 3 as the high half and stored byte 2 as the low one.
uint16_t RecordHalf(const uint8_t* record, uint32_t offset) {
  return static_cast<uint16_t>(RecordByte(record, offset) << 8 | RecordByte(record, offset + 1));
}

// GL shows just the top of a stack, so the levels below are reached by popping. GL's own stack
// serves as the cursor, and the copy taken on the way down is what rebuilds it.
std::vector<Matrix> ReadMatrixStack(GLenum mode, GLenum matrix, GLenum depth) {
  GLint savedMode = 0, levels = 0;
  glGetIntegerv(GL_MATRIX_MODE, &savedMode);
  glMatrixMode(mode);
  glGetIntegerv(depth, &levels);
  std::vector<Matrix> stack(static_cast<size_t>(levels));
  for (GLint level = levels - 1; level >= 0; --level) {
    glGetFloatv(matrix, stack[level].data());
    // The bottom level is read but not popped: GL refuses to pop the last matrix and raises an
    // error.
    if (level > 0) glPopMatrix();
  }
  // The bottom matrix was left in place, so rebuilding begins at level 1. A push duplicates the
  // top, and the load then replaces that duplicate with the saved level.
  for (GLint level = 1; level < levels; ++level) {
    glPushMatrix();
    glLoadMatrixf(stack[level].data());
  }
  // The plugin's later matrix calls act on whichever stack is selected, so its own choice has to
  // be put back.
  glMatrixMode(static_cast<GLenum>(savedMode));
  return stack;
}


GLHeld ReadGLHeld() {
  GLHeld gl{};
  gl.lighting = glIsEnabled(GL_LIGHTING);
  gl.depthTest = glIsEnabled(GL_DEPTH_TEST);
  for (int i = 0; i < 8; ++i) {
    GLLight& light = gl.lights[i];
    light.on = glIsEnabled(GL_LIGHT0 + i);
    // GL returns a light's position in eye coordinates, already transformed by the model-view
    // matrix that stood when it was set.
    glGetLightfv(GL_LIGHT0 + i, GL_POSITION, light.position);
    glGetLightfv(GL_LIGHT0 + i, GL_DIFFUSE, light.diffuse);
  }
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, gl.lightModelAmbient);
  glGetFloatv(GL_CURRENT_COLOR, gl.colour);
  glGetFloatv(GL_CURRENT_NORMAL, gl.normal);
  gl.facts = ReadGLFacts();
  return gl;
}
}  // namespace

ExpectedGLStateReader FindExpectedGLStateReader(const BundledHost& host) {
  return reinterpret_cast<ExpectedGLStateReader>(host.Symbol("GetExpectedGLState"));
}

DisplayListStateReader FindDisplayListStateReader(const BundledHost& host) {
  return reinterpret_cast<DisplayListStateReader>(host.Symbol("GetDisplayListState"));
}

// reader is called without a check, so a null from FindDisplayListStateReader must be turned away
// before this call. The vertices come last, as they need both the plugin's records and GL's
// transform.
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
  // recordsViewport stays empty until a viewport box has been noted. The scissor box below is
  // taken over without clamping.
  if (sent.viewportBox) ViewportAsGLKeepsIt(sent.viewportBox->data(), state.recordsViewport.emplace().data());
  state.recordsScissor = sent.scissorBox;
  const GLTransform transform = ReadGLTransform();
  for (size_t i = 0; i < state.vertices.size(); ++i) {
    VertexState& vertex = state.vertices[i];
    // Decoding overwrites the whole vertex and leaves window empty, so window can only be filled
    // in afterwards.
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
  // GL counts rows from the bottom: in a picture 240 high, y 0 reads row 239 and y 239 reads row
  // 0.
  glReadPixels(static_cast<GLint>(x), static_cast<GLint>(PictureHeight() - 1 - y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
               pixel.data());
  return pixel;
}

LightState DecodeLight(const DisplayListState& plugin, uint32_t light) {
  const uint8_t* record = reinterpret_cast<const uint8_t*>(plugin.Lights[light]);
  LightState decoded{};
  for (uint32_t c = 0; c < 3; ++c) {
    decoded.colour[c] = RecordByte(record, GBI_LIGHT_COLOR + c);
    // Colour bytes run from 0 to 255, while direction bytes are signed: 0x81 is -127 here and
    // would be 129 as a colour. The caller keeps light below GBI_LIGHTS.
    decoded.direction[c] = static_cast<int8_t>(RecordByte(record, GBI_LIGHT_DIRECTION + c));
  }
  return decoded;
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


// Call it once for each command, in order and before the command runs, with the plugin's state as
// it stands then. A batch that this command causes to be drawn is noted first, so that what the
// command itself sends comes on top of it.
void NoteSentRecords(uint32_t w0, uint32_t w1, const DisplayListState& plugin, BundledHost& host,
                     SentRecords* sent) {
  const uint32_t opcode = gbi_opcode(w0);
  // A run of triangles is drawn before this command runs when this command
  // ends the run or the batch was full; a lit one takes the lights first.
  if (sent->trianglesInRun && (opcode != G_TRI1 || sent->trianglesInRun % GBI_TRIANGLE_BATCH_LIMIT == 0)) {
    // A run holds nothing but G_TRI1, so the vertex records still stand as the triangles used
    // them. The last vertex sent decides which colour or normal GL is left holding.
    const VertexState lastVertex = DecodeVertex(plugin.Vertices[sent->lastTriangleVertex % GBI_VERTEX_SLOTS]);
    const uint8_t* last = lastVertex.colorOrNormal;
    sent->drawn = sent->gathering;
    sent->drawnLit = plugin.GeometryMode & G_LIGHTING;
    // A lit batch hands GL normals and leaves the noted colour alone; an unlit one hands it
    // colours and leaves the noted normal alone.
    if (plugin.GeometryMode & G_LIGHTING) {
      sent->lightsPending = false;
      sent->normal = std::array<int8_t, 3>{static_cast<int8_t>(last[0]), static_cast<int8_t>(last[1]),
                                           static_cast<int8_t>(last[2])};
    } else {
      sent->colourFrom = SentRecords::ColourFrom::Vertex;
      for (uint32_t c = 0; c < 3; ++c) sent->colour[c] = Scaled(last[c], ColorChannelScale);
    }
  }
  if (opcode == G_TRI1) {
    // The count runs on through a long run, so a multiple of the limit marks a new batch. With a
    // limit of 32, the 33rd triangle finds 32 counted: the full batch was copied to drawn above,
    // and gathering starts afresh.
    if (sent->trianglesInRun % GBI_TRIANGLE_BATCH_LIMIT == 0) sent->gathering.clear();
    ++sent->trianglesInRun;
    sent->lastTriangleVertex = gbi_tri1_slot(w1, 2);
    for (const uint32_t slot : {gbi_tri1_slot(w1, 0), gbi_tri1_slot(w1, 1), gbi_tri1_slot(w1, 2)}) {
      std::array<uint8_t, GBI_VTX_BYTES> record;
      std::copy(plugin.Vertices[slot % GBI_VERTEX_SLOTS], plugin.Vertices[slot % GBI_VERTEX_SLOTS] + GBI_VTX_BYTES,
                record.begin());
      // The bytes are kept in the plugin's swapped order, so they need DecodeVertex before they
      // can be read as fields.
      sent->gathering.push_back(record);
    }
  } else {
    sent->trianglesInRun = 0;
  }
  if (opcode == G_FILLRECT) {
    // This replaces the colour of a batch drawn just before, since the rectangle reaches GL after
    // it.
    sent->colourFrom = SentRecords::ColourFrom::FillRectangle;
    const uint32_t fill = plugin.FillColor;
    const uint32_t channels[3] = {gbi_fill_red(fill), gbi_fill_green(fill), gbi_fill_blue(fill)};
    for (uint32_t c = 0; c < 3; ++c) sent->colour[c] = Scaled(static_cast<int>(channels[c]), FillChannelScale);
  }
  if ((opcode == G_MOVEMEM && gbi_is_light_index(gbi_parameter_byte(w0))) ||
      (opcode == G_MOVEWORD && gbi_moveword_index(w0) == G_MW_NUMLIGHT)) {
    // Set after the batch above was handled: that batch was lit by the earlier lights, so it must
    // not clear the mark for these.
    sent->lightsPending = true;
  }
  const ScreenMapping mapping{plugin.ScreenScale, plugin.PictureStretch, plugin.Picture[0], plugin.Picture[1],
                              plugin.FrameHeight};
  auto kept = [](const std::array<int32_t, 4>& box, std::optional<std::array<int32_t, 4>>* held) {
    // A width or height of zero passes; only a negative one leaves the earlier box standing.
    if (box[2] >= 0 && box[3] >= 0) *held = box;
  };
  if (opcode == G_SETSCISSOR) {
    sent->scissor = std::array<uint32_t, 2>{w0, w1};
    std::array<int32_t, 4> box;
    ScissorBox(mapping, w0, w1, box.data());
    kept(box, &sent->scissorBox);
  }
  if (opcode != G_MOVEMEM || gbi_parameter_byte(w0) != G_MV_VIEWPORT) return;
  const uint32_t address = gbi_resolve_segmented(plugin.Segments, w1);
  // The sum is made in 64 bits so that an address near the top of the 32-bit range cannot wrap
  // round and pass. A record outside RDRAM or off a word boundary leaves the earlier viewport
  // noted.
  if (uint64_t{address} + GBI_VP_BYTES > host.Rdram().size() || address % 4) return;
  std::array<int16_t, 8> record;
  for (uint32_t i = 0; i < 4; ++i) {
    const uint32_t word = LoadEmulatedWord(host.Rdram().data(), address + 4 * i);
    // Each word holds two signed halves, the first on top: 0x028001E0 gives 640 and 480, which are
    // 160 and 120 pixels in quarters.
    record[2 * i] = static_cast<int16_t>(word >> 16);
    record[2 * i + 1] = static_cast<int16_t>(word & 0xFFFF);
  }
  sent->viewport = record;
  std::array<int32_t, 4> box;
  ViewportBox(mapping, record[0], record[1], record[4], record[5], box.data());
  kept(box, &sent->viewportBox);
}

