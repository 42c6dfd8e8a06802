// Linked into a second build of the plugin for the comparison of builds: its
// G_VTX handler is altered on purpose, moving the first vertex it loads 40
// units along x, so that the build parts from the plugin at the first
// triangle batch drawn from loaded vertices. The table entry is put in place
// before each task (the plugin builds its table when a game starts).
#include <cstdint>
#include <cstring>

#include "dlist/gbi.h"
#include "dlist/plugin_state.h"
#include "geometry/triangles.h"

namespace {
void AlteredVertices() {
  const uint32_t first = (State.w0 >> 16) & 0xF;
  G_VTX_Handler();
  // x is the record's first half-word, the swapped view's third and fourth bytes.
  uint16_t x;
  std::memcpy(&x, State.VertexBuffer[first] + 2, sizeof x);
  x = static_cast<uint16_t>(x + 40);
  std::memcpy(State.VertexBuffer[first] + 2, &x, sizeof x);
}
}  // namespace

extern "C" void __real__Z15RunGraphicsTaskv();
extern "C" void __wrap__Z15RunGraphicsTaskv() {
  State.CommandTable[G_VTX] = AlteredVertices;
  __real__Z15RunGraphicsTaskv();
}
