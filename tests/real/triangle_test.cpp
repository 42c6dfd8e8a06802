// Triangles in real pixels: vertex colours under an orthographic projection,
// and the depth test.
#include <cmath>

#include "scenes/transforms.h"
#include "tests/real/pixel_test.h"

namespace {

// The fourth argument sets the single alpha bit, so the background is opaque.
const uint16_t Black = gbi_rgba5551(0, 0, 0, 1);

// Vertex coordinates are window pixels (transforms::PixelOrtho).
void PixelProjection(FrameWriter& frame, ListWriter& list) {
  // Both matrices are loaded, not multiplied, so nothing left in either by an earlier list takes
  // part. The translation by zero is an identity modelview, which leaves the projection alone to
  // place the vertices. Vertices are transformed as they are loaded, so this has to come before
  // the list's first Vertices command.
  list.Matrix(G_MTX_PROJECTION | G_MTX_LOAD, frame.PlaceMatrix(transforms::PixelOrtho()))
      .Matrix(G_MTX_MODELVIEW | G_MTX_LOAD, frame.PlaceMatrix(transforms::Translate(0, 0, 0)));
}

using PixelTriangle = PixelTest;

TEST_F(PixelTriangle, HasTheColoursOfItsVerticesAtItsCorners) {
  const int16_t corners[3][2] = {{100, 80}, {540, 120}, {300, 420}};
  const uint8_t colors[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  const ModelledFrame frame = OneFrame(320, Black, [&](FrameWriter& writer, ListWriter& list) {
    PixelProjection(writer, list);
    std::vector<Vertex> vertices;
    for (int i = 0; i < 3; ++i)
      vertices.push_back(ColoredVertex(corners[i][0], corners[i][1], 0, colors[i][0], colors[i][1], colors[i][2]));
    list.Vertices(0, writer.PlaceVertices(vertices), 0, 3).Triangle(0, 1, 2);
    list.End();
  });
  const RgbaImage image = Run(frame.scene).front();

  // The pixel 3 pixels in from each corner, toward the centroid, holds that
  // vertex's colour but for the little the other two add over 3 pixels.
  const double cx = (100 + 540 + 300) / 3.0, cy = (80 + 120 + 420) / 3.0;
  std::vector<PixelProbe> nearCorners;
  for (int i = 0; i < 3; ++i) {
    // Steps 3 pixels along the unit vector to the centroid (313.3, 206.7). For corner (100, 80)
    // the vector is (213.3, 126.7) and its length about 248, which gives (102.6, 81.5) and, cut to
    // whole pixels, (102, 81). The corner's own weight has dropped there by about 0.8%, or 2 of
    // 255, well within the tolerance of 8.
    const double dx = cx - corners[i][0], dy = cy - corners[i][1], length = std::hypot(dx, dy);
    const auto x = static_cast<uint32_t>(corners[i][0] + 3 * dx / length);
    const auto y = static_cast<uint32_t>(corners[i][1] + 3 * dy / length);
    nearCorners.push_back(ProbeAt(x, y, {colors[i][0], colors[i][1], colors[i][2], 255}, 8));
  }
  // At the centroid the three weigh a third each.
  nearCorners.push_back(ProbeAt(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy), {85, 85, 85, 255}, 3));
  EXPECT_TRUE(MatchesProbes("corners", image, nearCorners));
  // Every pixel: the colours interpolated linearly across the triangle.
  EXPECT_TRUE(MatchesProbes("frame", image, ProbesEverywhere(frame.canvas)));
}

struct DepthCase {
  const char* name;
  bool zbuffer;
  bool nearFirst;
  bool clearedBeforeTheSecond;  // G_CLEARGEOMETRYMODE G_ZBUFFER between the two
  bool nearShows;               // where the two overlap
};

// With the depth test the near triangle shows in either order; without it the one drawn last does.
// The last row draws the near one with the test on and the far one with it off, so the far one
// covers it although the near depth was written.
const DepthCase DepthCases[] = {
    {"ZBufferNearDrawnFirst", true, true, false, true},
    {"ZBufferFarDrawnFirst", true, false, false, true},
    {"NoZBufferNearDrawnFirst", false, true, false, false},
    {"NoZBufferFarDrawnFirst", false, false, false, true},
    {"ZBufferClearedBeforeTheFarOne", true, true, true, false},
};

class DepthTestPixels : public PixelTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(DepthTestPixels, HidesTheFarTriangleOnlyWhileZBufferIsSet) {
  const DepthCase& c = GetParam();
  const reference::Rgba nearColor{255, 200, 0, 255}, farColor{0, 120, 255, 255};
  const ModelledFrame frame = OneFrame(320, Black, [&](FrameWriter& writer, ListWriter& list) {
    PixelProjection(writer, list);
    // Near: z 300 (depth 0.35); far: z -300 (depth 0.65); they overlap
    // around (320, 240).
    const PlacedVertices near = writer.PlaceVertices(
        {ColoredVertex(100, 100, 300, 255, 200, 0), ColoredVertex(420, 100, 300, 255, 200, 0), ColoredVertex(260, 380, 300, 255, 200, 0)});
    const PlacedVertices far = writer.PlaceVertices(
        {ColoredVertex(220, 140, -300, 0, 120, 255), ColoredVertex(560, 160, -300, 0, 120, 255), ColoredVertex(380, 440, -300, 0, 120, 255)});
    // Set or cleared explicitly in both branches, because the geometry mode outlives a game and
    // could come from an earlier test.
    if (c.zbuffer) {
      list.SetGeometryMode(G_ZBUFFER);
    } else {
      list.ClearGeometryMode(G_ZBUFFER);
    }
    list.Vertices(0, c.nearFirst ? near : far, 0, 3).Triangle(0, 1, 2);
    if (c.clearedBeforeTheSecond) list.ClearGeometryMode(G_ZBUFFER);
    // Both triangles use vertex slots 0 to 2. The second load may overwrite them because the first
    // triangle has already been issued.
    list.Vertices(0, c.nearFirst ? far : near, 0, 3).Triangle(0, 1, 2).ClearGeometryMode(G_ZBUFFER);
    list.End();
  });
  const RgbaImage image = Run(frame.scene).front();
  // Each triangle has one colour at all its corners, so interpolation changes nothing and the
  // tolerance can be 0. The other two probes lie in one triangle each: (150, 120) is above the far
  // one's top at y 140, and at y 180 the near one ends at about x 374, left of 500.
  EXPECT_TRUE(MatchesProbes("overlap", image,
                            {ProbeAt(320, 240, c.nearShows ? nearColor : farColor, 0),
                             ProbeAt(150, 120, nearColor, 0), ProbeAt(500, 180, farColor, 0)}));
  EXPECT_TRUE(MatchesProbes("frame", image, ProbesEverywhere(frame.canvas)));
}

INSTANTIATE_TEST_SUITE_P(Cases, DepthTestPixels, ::testing::ValuesIn(DepthCases),
                         [](const ::testing::TestParamInfo<DepthCase>& info) { return info.param.name; });

}  // namespace
