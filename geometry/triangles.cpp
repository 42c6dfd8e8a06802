#include "geometry/triangles.h"

#include "dlist/display_list.h"
#include "dlist/emulated_memory.h"
#include "dlist/gbi.h"
#include "dlist/gl_api.h"
#include "dlist/numbers.h"
#include "geometry/lighting.h"
#include "output/window_system.h"

void G_VTX_Handler() {
  const uint32_t count = ((State.w0 >> 20) & 0xF) + 1;
  const uint32_t first = (State.w0 >> 16) & 0xF;
  const uint32_t address = ResolveSegmented(State.w1);
  if (RdramHolds(address, count * 16)) CopyRdram(State.VertexBuffer[first], address, count * 16);
  AdvanceCommand();
}

inline constexpr uint8_t BatchLimit = 32;
inline constexpr char TriangleLimitText[] = "Triangle limit hit!";
inline constexpr char TriangleLimitCaption[] = "Message";

// Gathers the run of G_TRI1 commands that starts here, 32 to a batch, draws
// each batch, then runs the command that ended the run. A run longer than 32
// goes on batch after batch in this loop, so it needs no deeper stack.
void G_TRI1_Handler() {
  do {
    State.TriangleCount = 0;
    do {
      const uint32_t w1 = State.w1;
      TriangleIndices& triangle = State.TriangleBatch[State.TriangleCount];
      triangle.First = static_cast<uint8_t>(((w1 >> 16) & 0xFF) / 10);
      triangle.Second = static_cast<uint8_t>(((w1 >> 8) & 0xFF) / 10);
      triangle.Third = static_cast<uint8_t>((w1 & 0xFF) / 10);
      if (++State.TriangleCount == BatchLimit) {
        ShowMessageBox(State.HostInfo.hWnd, TriangleLimitText, TriangleLimitCaption, MessageBoxOk);
      }
      AdvanceCommand();
      FetchCommand();
    } while ((State.w0 >> 24) == G_TRI1 && State.TriangleCount < BatchLimit);
    FlushTriangles();
  } while ((State.w0 >> 24) == G_TRI1);
  DispatchCommand();
}

static void SendVertex(const uint8_t* vertex, bool lit) {
  if (lit) {
    glNormal3f(static_cast<int8_t>(SwappedByte(vertex, 12)) * NormalScale,
               static_cast<int8_t>(SwappedByte(vertex, 13)) * NormalScale,
               static_cast<int8_t>(SwappedByte(vertex, 14)) * NormalScale);
  } else {
    glColor3f(Scaled(SwappedByte(vertex, 12), ColorChannelScale), Scaled(SwappedByte(vertex, 13), ColorChannelScale),
              Scaled(SwappedByte(vertex, 14), ColorChannelScale));
  }
  glVertex3f(static_cast<int16_t>(SwappedHalf(vertex, 0)), static_cast<int16_t>(SwappedHalf(vertex, 2)),
             static_cast<int16_t>(SwappedHalf(vertex, 4)));
}

void FlushTriangles() {
  const bool lit = State.GeometryMode & G_LIGHTING;
  if (lit && (State.DirtyFlags & 1)) UpdateLights();
  glBegin(GL_TRIANGLES);
  for (uint32_t i = 0; i < State.TriangleCount; ++i) {
    const TriangleIndices& triangle = State.TriangleBatch[i];
    SendVertex(State.VertexBuffer[triangle.First], lit);
    SendVertex(State.VertexBuffer[triangle.Second], lit);
    SendVertex(State.VertexBuffer[triangle.Third], lit);
  }
  glEnd();
}
