#include "geometry/triangles.h"

#include <array>

#include "dlist/display_list.h"
#include "dlist/emulated_memory.h"
#include "dlist/gbi.h"
#include "dlist/gl_api.h"
#include "dlist/numbers.h"
#include "geometry/lighting.h"
#include "interface/window_system.h"

void G_VTX_Handler() {
  const uint32_t count = gbi_vtx_count(State.w0);
  const uint32_t first = gbi_vtx_first(State.w0);
  const uint32_t address = ResolveSegmented(State.w1);
  // Record by record: a fixed-size copy each, where one copy of a length
  // known only now becomes a slow string move.
  if (RdramHolds(address, count * GBI_VTX_BYTES)) {
    NoteRecordRead(address, count * GBI_VTX_BYTES);
    for (uint32_t i = 0; i < count; ++i) {
      CopyRdram(State.VertexBuffer[first + i], address + GBI_VTX_BYTES * i, GBI_VTX_BYTES);
    }
  } else {
    NoteSkippedRecord(address);
  }
  AdvanceCommand();
}

inline constexpr char TriangleLimitText[] = "Triangle limit hit!";
inline constexpr char TriangleLimitCaption[] = "Message";

// Gathers the run of G_TRI1 commands that starts here, GBI_TRIANGLE_BATCH_LIMIT
// (32) to a batch, draws each batch, then runs the command that ended the run.
// A longer run goes on batch after batch in this loop, so it needs no deeper
// stack.
void G_TRI1_Handler() {
  do {
    State.TriangleCount = 0;
    do {
      const uint32_t w1 = State.w1;
      TriangleIndices& triangle = State.TriangleBatch[State.TriangleCount];
      triangle.First = static_cast<uint8_t>(gbi_tri1_slot(w1, 0));
      triangle.Second = static_cast<uint8_t>(gbi_tri1_slot(w1, 1));
      triangle.Third = static_cast<uint8_t>(gbi_tri1_slot(w1, 2));
      if (++State.TriangleCount == GBI_TRIANGLE_BATCH_LIMIT) {
        ShowMessageBox(State.HostInfo.hWnd, TriangleLimitText, TriangleLimitCaption, MessageBoxOk);
      }
      AdvanceCommand();
      FetchCommand();
    } while (gbi_opcode(State.w0) == G_TRI1 && State.TriangleCount < GBI_TRIANGLE_BATCH_LIMIT);
    FlushTriangles();
  } while (gbi_opcode(State.w0) == G_TRI1);
  DispatchCommand();
}

// Each channel byte's colour, worked out once: the same products as
// Scaled(byte, ColorChannelScale), looked up in place of three conversions
// per vertex.
static constexpr auto ColorChannels = [] {
  std::array<float, 256> channels{};
  for (int byte = 0; byte < 256; ++byte) channels[byte] = Scaled(byte, ColorChannelScale);
  return channels;
}();

template <bool Lit>
[[gnu::always_inline]] static inline void SendVertex(const uint8_t* vertex) {
  if constexpr (Lit) {
    glNormal3f(static_cast<int8_t>(SwappedByte(vertex, GBI_VTX_COLOR_OR_NORMAL)) * NormalScale,
               static_cast<int8_t>(SwappedByte(vertex, GBI_VTX_COLOR_OR_NORMAL + 1)) * NormalScale,
               static_cast<int8_t>(SwappedByte(vertex, GBI_VTX_COLOR_OR_NORMAL + 2)) * NormalScale);
  } else {
    glColor3f(ColorChannels[SwappedByte(vertex, GBI_VTX_COLOR_OR_NORMAL)],
              ColorChannels[SwappedByte(vertex, GBI_VTX_COLOR_OR_NORMAL + 1)],
              ColorChannels[SwappedByte(vertex, GBI_VTX_COLOR_OR_NORMAL + 2)]);
  }
  glVertex3f(static_cast<int16_t>(SwappedHalf(vertex, GBI_VTX_X)), static_cast<int16_t>(SwappedHalf(vertex, GBI_VTX_Y)),
             static_cast<int16_t>(SwappedHalf(vertex, GBI_VTX_Z)));
}

// Whether the batch is lit is decided once per batch, not per vertex.
template <bool Lit>
static void SendTriangles() {
  const uint32_t count = State.TriangleCount;
  for (uint32_t i = 0; i < count; ++i) {
    const TriangleIndices& triangle = State.TriangleBatch[i];
    SendVertex<Lit>(State.VertexBuffer[triangle.First]);
    SendVertex<Lit>(State.VertexBuffer[triangle.Second]);
    SendVertex<Lit>(State.VertexBuffer[triangle.Third]);
  }
}

void FlushTriangles() {
  const bool lit = State.GeometryMode & G_LIGHTING;
  if (lit && (State.DirtyFlags & LightsChanged)) UpdateLights();
  glBegin(GL_TRIANGLES);
  if (lit) {
    SendTriangles<true>();
  } else {
    SendTriangles<false>();
  }
  glEnd();
}
