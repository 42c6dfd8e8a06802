// Nested display lists in real pixels: the same drawing called into a
// segment, branched to, or two levels deep draws exactly what it draws
// inlined.
#include "scenes/transforms.h"
#include "tests/real/pixel_test.h"

namespace {

const uint16_t Background = gbi_rgba5551(2, 2, 4, 1);

// A fill rectangle and a vertex-coloured triangle.
void Drawing(FrameWriter& frame, ListWriter& list) {
  // There is no End here: Inlined lets the main list end itself, while the other ways end the
  // sublist before placing it.
  list.Matrix(G_MTX_PROJECTION | G_MTX_LOAD, frame.PlaceMatrix(transforms::PixelOrtho()))
      .Matrix(G_MTX_MODELVIEW | G_MTX_LOAD, frame.PlaceMatrix(transforms::Translate(0, 0, 0)))
      .SetFillColor(gbi_rgba5551(31, 20, 0, 1))
      .FillRect(20, 20, 139, 99);
  const PlacedVertices triangle = frame.PlaceVertices(
      {ColoredVertex(150, 100, 0, 255, 0, 0), ColoredVertex(560, 180, 0, 0, 255, 0), ColoredVertex(260, 440, 0, 0, 0, 255)});
  list.Vertices(0, triangle, 0, 3).Triangle(0, 1, 2);
}

enum class Way { Inlined, CalledInASegment, BranchedToInASegment, CalledTwoLevelsDeep };

// Each segmented address holds the decoy's own address as its offset, so a
// segment base left out would run the decoy, which paints the frame magenta.
ModelledFrame Draw(Way way) {
  return OneFrame(320, Background, [&](FrameWriter& frame, ListWriter& main) {
    ListWriter decoy;
    decoy.SetFillColor(gbi_rgba5551(31, 0, 31, 1)).FillRect(0, 0, 319, 239).End();
    // This offset goes into each segmented address below, whichever list is meant; only the
    // segment's base tells the lists apart.
    const uint32_t offset = frame.PlaceList(decoy).address;
    // Sets the base so that base plus offset gives the list's real address: with the decoy at
    // 0x1000 and the list at 0x1800, the base is 0x800. It also appends the Segment command to the
    // list passed in, and as an argument it is evaluated before Call or Branch runs, so the
    // segment is set ahead of the command that uses it.
    auto segmentFor = [&](uint32_t segment, const PlacedList& list, ListWriter& into) {
      into.Segment(segment, list.address - offset);
      return gbi_segmented(segment, offset);
    };
    ListWriter sub;
    switch (way) {
      case Way::Inlined:
        Drawing(frame, main);
        main.End();
        return;
      case Way::CalledInASegment: {
        Drawing(frame, sub);
        const PlacedList list = frame.PlaceList(sub.End());
        main.Call(list, segmentFor(7, list, main));
        main.End();
        return;
      }
      case Way::BranchedToInASegment: {
        Drawing(frame, sub);
        sub.End();
        const PlacedList list = frame.PlaceList(sub);
        // A branch does not return, so the main list gets no End of its own; the one in the
        // sublist finishes the task.
        main.Branch(list, segmentFor(7, list, main));
        return;
      }
      case Way::CalledTwoLevelsDeep: {
        Drawing(frame, sub);
        const PlacedList inner = frame.PlaceList(sub.End());
        ListWriter middle;
        // Segment 8 is set in the main list, not in the middle one, so the inner call works only
        // if the segment table carries over into a called list.
        const uint32_t innerAddress = segmentFor(8, inner, main);
        middle.Call(inner, innerAddress).End();
        const PlacedList outer = frame.PlaceList(middle);
        main.Call(outer, segmentFor(7, outer, main));
        main.End();
        return;
      }
    }
  });
}

// Takes a drawn frame as the expectation, alpha included, with zero tolerance. Unlike
// ProbesEverywhere it covers the pixels for which the model gives no value.
std::vector<PixelProbe> EveryPixelOf(const RgbaImage& image) {
  std::vector<PixelProbe> probes;
  for (uint32_t y = 0; y < image.height; ++y)
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t* p = image.pixels.data() + (size_t{y} * image.width + x) * 4;
      probes.push_back(PixelProbe{x, y, {p[0], p[1], p[2], p[3]}, 0});
    }
  return probes;
}

class NestedListPixels : public PixelTest, public ::testing::WithParamInterface<Way> {};

TEST_P(NestedListPixels, DrawsTheSameAsTheListInlined) {
  const ModelledFrame inlined = Draw(Way::Inlined);
  const RgbaImage expected = Run(inlined.scene).front();
  // The inlined picture must match the model before it serves as the reference; otherwise two
  // equally wrong pictures would pass.
  ASSERT_TRUE(MatchesProbes("inlined", expected, ProbesEverywhere(inlined.canvas)));

  const RgbaImage nested = Run(Draw(GetParam()).scene).front();
  EXPECT_TRUE(MatchesProbes("nested", nested, EveryPixelOf(expected)));
}

std::string WayName(const ::testing::TestParamInfo<Way>& info) {
  switch (info.param) {
    case Way::Inlined:
      return "Inlined";
    case Way::CalledInASegment:
      return "CalledInASegment";
    case Way::BranchedToInASegment:
      return "BranchedToInASegment";
    case Way::CalledTwoLevelsDeep:
      return "CalledTwoLevelsDeep";
  }
  // Reached only by a value outside the enum; the switch has no default.
  return "";
}

// Inlined is not among the values because it is what the others are compared with.
INSTANTIATE_TEST_SUITE_P(Ways, NestedListPixels,
                         ::testing::Values(Way::CalledInASegment, Way::BranchedToInASegment, Way::CalledTwoLevelsDeep),
                         WayName);

}  // namespace
