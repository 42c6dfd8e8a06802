// What the plugin hands GL for each vertex of the batch it drew last: the
// replay tool defines the immediate-mode calls the plugin draws triangles
// with (glBegin, glColor3f, glNormal3f, glVertex3f, glEnd) and exports them,
// so that a plugin it loads calls these, which note each vertex and pass
// the call on to GL's own.
#pragma once

#include <array>
#include <cstddef>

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
