// What the plugin hands GL for each vertex of the batch it drew last, and
// for the last quad (a fill rectangle): the replay tool defines the
// immediate-mode calls the plugin draws with (glBegin, glColor3f, glNormal3f,
// glVertex3f, glVertex2f, glEnd) and exports them, so that a plugin it loads
// calls these, which note each vertex and pass the call on to GL's own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

struct SentVertex {
  std::array<float, 3> position;
  std::array<float, 4> colour;  // GL's current colour and normal as the vertex was sent
  std::array<float, 3> normal;
};

struct SentBatch {
  static constexpr size_t Kept = 96;  // a batch of 32 triangles
  size_t count = 0;                   // vertices sent, kept or not
  std::array<SentVertex, Kept> vertices;
};

// The vertices between the last glBegin(GL_TRIANGLES) and its glEnd; none
// when the tool was not linked to see them.
const SentBatch& LastTrianglesSent();

// The last glBegin(GL_QUADS), with GL's matrices, viewport, depth range and
// scissor box as they stood for it.
struct SentQuad {
  size_t count = 0;  // vertices sent, kept or not
  std::array<std::array<float, 2>, 4> vertices;
  float modelView[16], projection[16];  // column after column
  int32_t viewport[4];
  double depthRange[2];
  bool scissorTest;
  int32_t scissor[4];
};
const SentQuad& LastQuadSent();

// Called as the plugin begins its triangles (true) or a quad (false), before
// GL hears of it: GL's state and buffers stand as they are for that draw.
// Each watch is called in the order added, until it is removed by the number
// AddDrawStartWatch gave it.
size_t AddDrawStartWatch(std::function<void(bool triangles)> starts);
void RemoveDrawStartWatch(size_t watch);

// While off, the calls go to GL unseen: the tool's own drawing.
void SeeCalls(bool on);
