// Counts, directions and screen products outside their usual range all have
// one defined outcome.
#include <cmath>
#include <limits>

#include "dlist/gbi.h"
#include "dlist/gl_api.h"
#include "dlist/numbers.h"
#include "tests/core/core_fixture.h"

namespace {
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr int32_t Limit = GLintLimit;

float FromBits(uint32_t bits) { return std::bit_cast<float>(bits); }

std::vector<GLCall> CallsNamed(const std::string& name) {
  std::vector<GLCall> found;
  for (const GLCall& call : RecordedGLCalls())
    if (call.name == name) found.push_back(call);
  return found;
}
}  // namespace

TEST(TruncateToGLint, TruncatesTowardZeroAndBoundsEverythingElse) {
  const struct {
    double product;
    int32_t expected;
  } cases[] = {
      {2.99, 2},
      {-2.99, -2},
      {-0.0, 0},
      {std::nan(""), 0},
      {-std::nan(""), 0},
      {Inf, Limit},
      {-Inf, -Limit},
      {1e300, Limit},
      {-1e300, -Limit},
      {2147483648.0, Limit},
      {-2147483649.0, -Limit},
      {Limit + 0.5, Limit},
      {Limit - 0.5, Limit - 1},
      {-(Limit - 0.5), -(Limit - 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(TruncateToGLint(c.product), c.expected) << c.product;
}

static_assert(int64_t{Limit} + Limit <= int64_t{std::numeric_limits<int32_t>::max()},
              "a bounded position plus a bounded size fits a GL integer");

class DefinedNumbersTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    OpenGame();
    SetWidth(320);
  }

  // Eight light records with distinct colours and directions, at 0x4000.
  void LoadEightLights() {
    std::vector<GbiCommand> list;
    for (uint32_t n = 0; n < 8; ++n) {
      uint32_t light[GBI_LIGHT_WORDS];
      gbi_encode_light(10 + n, 20 + n, 30 + n, static_cast<int8_t>(n + 1), -2, 3, light);
      WriteWords(0x4000 + 16 * n, light, GBI_LIGHT_WORDS);
      list.push_back(gbi_light(n, 0x4000 + 16 * n));
    }
    list.push_back(gbi_enddl());
    Run(list, 0x3000);
  }

  // The GL calls of one lit triangle after a light-count field of field.
  std::vector<GLCall> LitTriangleAfterLightCountField(uint32_t field) {
    ClearRecordedGLCalls();
    Run({gbi_moveword(G_MW_NUMLIGHT, 0, 0x80000000u | field << 5), gbi_setgeometrymode(G_LIGHTING),
         gbi_tri1(0, 1, 2, 0), gbi_cleargeometrymode(G_LIGHTING), gbi_enddl()});
    return Calls();
  }
};

// A count past the seven directional lights the table can hold beside its
// ambient record (fields 0 and 9 to 31) lights exactly as seven do.
TEST_F(DefinedNumbersTest, ALightCountAboveSevenLightsAsSeven) {
  LoadEightLights();
  const std::vector<GLCall> seven = LitTriangleAfterLightCountField(8);

  const std::vector<GLCall> ambient = CallsNamed("glLightModelfv");
  ASSERT_EQ(ambient.size(), 1u);
  EXPECT_EQ(FromBits(ambient[0].args[1]), Scaled(17, ColorChannelScale)) << "ambient from record 7";
  std::vector<GLCall> expectedSwitches;
  for (uint32_t i = 0; i < 7; ++i) expectedSwitches.push_back({"glEnable", {GL_LIGHT0 + i}});
  expectedSwitches.push_back({"glDisable", {GL_LIGHT7}});
  std::vector<GLCall> switches;
  for (const GLCall& call : seven)
    if ((call.name == "glEnable" || call.name == "glDisable") && call.args[0] >= GL_LIGHT0 &&
        call.args[0] < GL_LIGHT0 + 32)
      switches.push_back(call);
  EXPECT_EQ(switches, expectedSwitches);

  for (uint32_t field = 0; field < 32; ++field) {
    if (field >= 1 && field <= 8) continue;
    SCOPED_TRACE(field);
    EXPECT_EQ(LitTriangleAfterLightCountField(field), seven);
  }
}

// A light whose direction bytes are all zero has no direction: it is sent
// as the zero vector, finite, and adds no diffuse light.
TEST_F(DefinedNumbersTest, ALightWithNoDirectionSendsTheZeroVector) {
  uint32_t light[GBI_LIGHT_WORDS], ambient[GBI_LIGHT_WORDS];
  gbi_encode_light(200, 100, 50, 0, 0, 0, light);
  gbi_encode_light(1, 2, 3, 0, 0, 0, ambient);
  WriteWords(0x4000, light, GBI_LIGHT_WORDS);
  WriteWords(0x4010, ambient, GBI_LIGHT_WORDS);
  Run({gbi_light(0, 0x4000), gbi_light(1, 0x4010), gbi_numlights(1), gbi_setgeometrymode(G_LIGHTING),
       gbi_tri1(0, 1, 2, 0), gbi_enddl()});

  const std::vector<GLCall> sent = CallsNamed("glLightfv");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0], (GLCall{"glLightfv", {GL_LIGHT0, GL_POSITION, 0, 0, 0, 0}}));
  EXPECT_EQ(sent[1], (GLCall{"glLightfv",
                             {GL_LIGHT0, GL_DIFFUSE, FloatBits(Scaled(200, ColorChannelScale)),
                              FloatBits(Scaled(100, ColorChannelScale)), FloatBits(Scaled(50, ColorChannelScale)), 0}}));
}

struct ScreenBox {
  uint32_t ulx, uly, lrx, lry;
};

// Every screen command under every video width that makes the scale zero,
// infinite, negative or tiny: the integer arguments stay within the limit,
// and the fill vertices are finite whenever the scale is.
TEST_F(DefinedNumbersTest, ScreenValuesStayDefinedForAnyVideoWidth) {
  const uint32_t widths[] = {0, 0x80000000u, 0xFFFFFFFFu, 1u << 30, 0x7FFFFFFFu, 1, 0xFFFF};
  const ScreenBox boxes[] = {{0, 0, 320, 240}, {10, 10, 300, 200}, {300, 200, 10, 10}, {1023, 1023, 0, 0}};
  uint32_t viewports[3][GBI_VP_WORDS];
  gbi_encode_vp(640, 480, 511, 640, 480, 511, viewports[0]);
  gbi_encode_vp(-32768, 32767, 0, 32767, -32768, 0, viewports[1]);
  gbi_encode_vp(0, 0, 0, 0, 0, 0, viewports[2]);
  for (uint32_t i = 0; i < 3; ++i) WriteWords(0x4000 + 16 * i, viewports[i], GBI_VP_WORDS);

  std::vector<GbiCommand> list;
  for (const ScreenBox& box : boxes) {
    list.push_back(gbi_setscissor(box.ulx, box.uly, box.lrx, box.lry));
    list.push_back(gbi_fillrect(box.ulx, box.uly, box.lrx, box.lry));
  }
  for (uint32_t i = 0; i < 3; ++i) list.push_back(gbi_viewport(0x4000 + 16 * i));
  list.push_back(gbi_enddl());

  for (uint32_t width : widths) {
    SCOPED_TRACE(width);
    SetWidth(width);
    ClearRecordedGLCalls();
    Run(list);
    const bool finiteScale = std::isfinite(State.ScreenScale);
    EXPECT_EQ(finiteScale, width != 0);
    for (const std::string name : {"glScissor", "glViewport"}) {
      const std::vector<GLCall> calls = CallsNamed(name);
      EXPECT_EQ(calls.size(), name == "glScissor" ? 4u : 3u);
      for (const GLCall& call : calls)
        for (uint32_t arg : call.args) {
          EXPECT_LE(static_cast<int32_t>(arg), Limit) << DescribeGLCall(call);
          EXPECT_GE(static_cast<int32_t>(arg), -Limit) << DescribeGLCall(call);
        }
    }
    for (const GLCall& vertex : CallsNamed("glVertex2f"))
      for (uint32_t arg : vertex.args)
        if (finiteScale) EXPECT_TRUE(std::isfinite(FromBits(arg))) << DescribeGLCall(vertex);
  }
}

// Width 0: an infinite scale. A product with 0 is not a number and becomes 0;
// every other product is an infinity and becomes the limit of its sign.
// Width -1: a scale of -640 and a frame of 65535 lines, all finite.
TEST_F(DefinedNumbersTest, ScissorBoxesForAnInfiniteAndANegativeScale) {
  const std::vector<GbiCommand> list{gbi_setscissor(0, 0, 320, 240), gbi_setscissor(10, 10, 300, 200), gbi_enddl()};
  auto asArgs = [](int32_t x, int32_t y, int32_t w, int32_t h) {
    return GLCall{"glScissor", {uint32_t(x), uint32_t(y), uint32_t(w), uint32_t(h)}};
  };

  SetWidth(0);
  ClearRecordedGLCalls();
  Run(list);
  EXPECT_EQ(CallsNamed("glScissor"), (std::vector<GLCall>{asArgs(0, -Limit, Limit, Limit),
                                                          asArgs(Limit, -Limit, Limit, Limit)}));

  SetWidth(0xFFFFFFFF);
  ClearRecordedGLCalls();
  Run(list);
  EXPECT_EQ(CallsNamed("glScissor"),
            (std::vector<GLCall>{asArgs(0, -640 * (65535 - 240), -640 * 320, -640 * 240),
                                 asArgs(-6400, -640 * (65535 - 200), -640 * 290, -640 * 190)}));
}
