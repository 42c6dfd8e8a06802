// Lit faces in real pixels: a flat face under one directional light and the
// ambient light has the colour ambient + diffuse x max(0, N.L), per channel
// clamped to 1, with N the face's normal turned by the model-view matrix and
// L the light's direction, which no matrix turns.
//
// Tolerance 2 per channel: the expected value is worked out in double
// precision and rounded once to 8 bits, while llvmpipe sums the lighting in
// single precision and rounds to 8 bits its own way (1), then interpolates
// the three vertex colours across the face in single precision, which can
// carry a value over a rounding boundary (1 more). Mesa 22.3 meets every
// probe exactly; the slack is for other versions' rounding.
#include "scenes/transforms.h"
#include "tests/real/pixel_test.h"

namespace {

struct LitCase {
  const char* name;
  reference::Light light;
  uint8_t ambient[3];
  double turnDegrees;  // the face turned about the vertical axis through its centre
  reference::Rgba expected;  // by hand, at the face's centre
};

const LitCase LitCases[] = {
    // N.L = 1: 40 + 200, 40 + 100, 40 + 50.
    {"LightStraightOn", {200, 100, 50, 0, 0, 127}, {40, 40, 40}, 0, {240, 140, 90, 255}},
    // N.L = 64 / |(110, 0, 64)| = 0.50289: 40 + 100.58, 40 + 50.29, 40 + 25.14.
    {"LightAtSixtyDegrees", {200, 100, 50, 110, 0, 64}, {40, 40, 40}, 0, {141, 90, 65, 255}},
    // N.L < 0 adds nothing: the ambient alone.
    {"LightBehindTheFace", {200, 100, 50, 0, 0, -127}, {40, 40, 40}, 0, {40, 40, 40, 255}},
    // 100 + 250 and 20 + 250 clamp to 255; 0 + 250 does not.
    {"SumAboveOneIsClamped", {250, 250, 250, 0, 0, 127}, {100, 20, 0}, 0, {255, 255, 250, 255}},
    // The face turned by 60 degrees, the light still straight on: N.L = 0.5.
    {"ModelViewTurnsTheNormalNotTheLight", {200, 100, 50, 0, 0, 127}, {40, 40, 40}, 60, {140, 90, 65, 255}},
    // Turned by 60 degrees the normal is (sin 60, 0, cos 60): a light along x
    // gives N.L = 0.866, one along -x nothing.
    {"TurnedFaceLitFromTheSide", {200, 100, 50, 127, 0, 0}, {40, 40, 40}, 60, {213, 127, 83, 255}},
    {"TurnedFaceLitFromTheOtherSide", {200, 100, 50, -127, 0, 0}, {40, 40, 40}, 60, {40, 40, 40, 255}},
};

class LitFacePixels : public PixelTest, public ::testing::WithParamInterface<LitCase> {};

TEST_P(LitFacePixels, HasAmbientPlusDiffuseTimesTheClampedCosine) {
  const LitCase& c = GetParam();
  const ModelledFrame frame = OneFrame(320, gbi_rgba5551(0, 0, 0, 1), [&](FrameWriter& writer, ListWriter& list) {
    using namespace transforms;
    const Values turn = Then(Then(Translate(-320, -240, 0), RotateY(c.turnDegrees)), Translate(320, 240, 0));
    list.Matrix(G_MTX_PROJECTION | G_MTX_LOAD, writer.PlaceMatrix(PixelOrtho()))
        .Matrix(G_MTX_MODELVIEW | G_MTX_LOAD, writer.PlaceMatrix(turn));
    const PlacedVertices face = writer.PlaceVertices({LitVertex(200, 140, 0, 0, 0, 127), LitVertex(440, 140, 0, 0, 0, 127),
                                                      LitVertex(440, 340, 0, 0, 0, 127), LitVertex(200, 340, 0, 0, 0, 127)});
    list.NumLights(1)
        .Light(0, writer.PlaceLight(c.light))
        .Light(1, writer.PlaceLight({c.ambient[0], c.ambient[1], c.ambient[2], 0, 0, 0}))
        .SetGeometryMode(G_LIGHTING)
        .Vertices(0, face, 0, 4)
        .Triangle(0, 1, 2)
        .Triangle(0, 2, 3)
        .ClearGeometryMode(G_LIGHTING);
    list.End();
  });
  const RgbaImage image = Run(frame.scene).front();
  EXPECT_TRUE(MatchesProbes("centre", image, {ProbeAt(300, 220, c.expected, 2), ProbeAt(340, 260, c.expected, 2)}));
  EXPECT_TRUE(MatchesProbes("frame", image, ProbesEverywhere(frame.canvas)));
}

INSTANTIATE_TEST_SUITE_P(Cases, LitFacePixels, ::testing::ValuesIn(LitCases),
                         [](const ::testing::TestParamInfo<LitCase>& info) { return info.param.name; });

}  // namespace
