// Fill rectangles in real pixels: which window pixels they cover, in which
// colour, and how the scissor box clips them. The spans are worked out by
// hand: window x = ScreenScale x emulated x x 640 / 639 (the quad lies in a
// 0-639 ortho range over 640 pixels), the same for y with 480 / 479; the
// lower-right corner is inclusive (+1 before scaling); a pixel is covered when
// its centre lies in the quad.
#include "tests/real/pixel_test.h"

namespace {

struct FillCase {
  const char* name;
  uint32_t viWidth;
  bool scissor;
  uint32_t scissorQuarters[4];  // ulx, uly, lrx, lry
  uint32_t rectQuarters[4];
  reference::Span columns, rows;  // by hand
};

const uint16_t Background = gbi_rgba5551(0, 0, 8, 1);
const uint16_t Color = gbi_rgba5551(31, 16, 4, 1);

const FillCase FillCases[] = {
    // (10, 12)-(59, 41) at s = 2: x from 20.03 to 120.19, y from 24.05 to 84.18.
    {"WholePixels", 320, false, {}, {40, 48, 236, 164}, {20, 119}, {24, 83}},
    // (90, 70)-(129, 109) in the box (100, 80)-(140, 100): the box is window
    // x 200 to 280 and rows 160 to 200 from the top; the rectangle's right
    // edge at 260.41 is its own.
    {"ClippedByTheScissorBox", 320, true, {400, 320, 560, 400}, {360, 280, 516, 436}, {200, 259}, {160, 199}},
    // (100.25, 50.5)-(199.75, 149.25) at s = 1: x from 100.41 to 201.06, y
    // from 50.61 to 150.56; the quarters move every edge.
    {"QuarterPixelCorners", 640, false, {}, {401, 202, 799, 597}, {100, 200}, {51, 150}},
    // The box (20.75, 30.5)-(60.25, 70.75) counts whole pixels only: x 40 to
    // 120, rows 60 to 140 from the top, exclusive; a rectangle over the whole
    // frame fills exactly that.
    {"ScissorBoxTakesWholePixels", 320, true, {83, 122, 241, 283}, {0, 0, 1276, 956}, {40, 119}, {60, 139}},
};

class FillRectPixels : public PixelTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(FillRectPixels, CoversExactlyItsWindowPixelsInItsColour) {
  const FillCase& c = GetParam();
  const reference::Rgba color = reference::FillColorPixel(Color);
  const reference::Rgba background = reference::FillColorPixel(Background);
  ASSERT_EQ(color, (reference::Rgba{255, 132, 33, 255}));  // 31, 16, 4 x 0.0322581
  ASSERT_EQ(background, (reference::Rgba{0, 0, 66, 255}));

  const ModelledFrame frame = OneFrame(c.viWidth, Background, [&](FrameWriter& writer, ListWriter& list) {
    const uint32_t* s = c.scissorQuarters;
    if (c.scissor) list.SetScissorQuarters(s[0], s[1], s[2], s[3]);
    list.SetFillColor(Color).FillRectQuarters(c.rectQuarters[0], c.rectQuarters[1], c.rectQuarters[2], c.rectQuarters[3]);
    list.End();
  });
  const RgbaImage image = Run(frame.scene).front();

  // The hand-worked edges: the first and last column and row in the colour,
  // the pixels beyond them in the background.
  const uint32_t midX = (c.columns.first + c.columns.last) / 2, midY = (c.rows.first + c.rows.last) / 2;
  const std::vector<PixelProbe> edges = {
      ProbeAt(c.columns.first, midY, color, 0),     ProbeAt(c.columns.last, midY, color, 0),
      ProbeAt(c.columns.first - 1, midY, background, 0), ProbeAt(c.columns.last + 1, midY, background, 0),
      ProbeAt(midX, c.rows.first, color, 0),        ProbeAt(midX, c.rows.last, color, 0),
      ProbeAt(midX, c.rows.first - 1, background, 0), ProbeAt(midX, c.rows.last + 1, background, 0),
      ProbeAt(c.columns.first, c.rows.first, color, 0), ProbeAt(c.columns.last, c.rows.last, color, 0)};
  EXPECT_TRUE(MatchesProbes("edges", image, edges));
  // Every other pixel of the frame, as the model has it.
  EXPECT_TRUE(MatchesProbes("frame", image, ProbesEverywhere(frame.canvas)));
}

INSTANTIATE_TEST_SUITE_P(Cases, FillRectPixels, ::testing::ValuesIn(FillCases),
                         [](const ::testing::TestParamInfo<FillCase>& info) { return info.param.name; });

// The model that the library's scenes rely on gives the same spans as the
// hand-worked ones.
TEST(FillRectCoverage, AgreesWithTheHandWorkedSpans) {
  for (const FillCase& c : FillCases) {
    const reference::WindowBox scissor =
        c.scissor ? reference::ScissorBox(c.viWidth, c.scissorQuarters[0] >> 2, c.scissorQuarters[1] >> 2,
                                          c.scissorQuarters[2] >> 2, c.scissorQuarters[3] >> 2)
                  : reference::FullWindow();
    const reference::FillCoverage coverage =
        reference::FillRectCoverage(c.viWidth, c.rectQuarters[0], c.rectQuarters[1], c.rectQuarters[2],
                                    c.rectQuarters[3], reference::FullWindow(), scissor);
    EXPECT_EQ(coverage.columns.first, c.columns.first) << c.name;
    EXPECT_EQ(coverage.columns.last, c.columns.last) << c.name;
    EXPECT_EQ(coverage.rows.first, c.rows.first) << c.name;
    EXPECT_EQ(coverage.rows.last, c.rows.last) << c.name;
    EXPECT_GE(coverage.margin, reference::EdgeMargin) << c.name;
  }
}

}  // namespace
