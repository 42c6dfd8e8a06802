// Out-of-range numbers through the built plugin with real Mesa: nothing
// breaks, and once the numbers are sane again the frame is right.
#include <gtest/gtest.h>

#include "host/bundled_host.h"

namespace {
const float Identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class MesaGuardsTest : public ::testing::Test {
 protected:
  BundledHost host;

  void SetUp() override {
    ASSERT_TRUE(host.Load(VEXTO_PLUGIN_PATH)) << host.Error();
    host.StartGame();
    host.SetViWidth(320);
    uint32_t matrix[GBI_MTX_WORDS], viewport[GBI_VP_WORDS];
    gbi_encode_mtx(Identity, matrix);
    gbi_encode_vp(640, 480, 511, 640, 480, 511, viewport);
    host.WriteWords(0x8000, matrix, GBI_MTX_WORDS);
    host.WriteWords(0x8100, viewport, GBI_VP_WORDS);
    // A triangle that covers the whole viewport, its normals toward the eye.
    const int16_t corners[3][2] = {{-1, -1}, {3, -1}, {-1, 3}};
    for (uint32_t v = 0; v < 3; ++v) {
      uint32_t vertex[GBI_VTX_WORDS];
      gbi_encode_vtx(corners[v][0], corners[v][1], 0, 0, 0, 127, 255, vertex);
      host.WriteWords(0x8200 + 16 * v, vertex, GBI_VTX_WORDS);
    }
  }

  void TearDown() override { host.CloseGame(); }

  // The screen state that a sane frame starts with.
  std::vector<GbiCommand> SaneScreen() {
    return {gbi_setscissor(0, 0, 320, 240), gbi_viewport(0x8100), gbi_mtx(G_MTX_PROJECTION | G_MTX_LOAD, 0x8000),
            gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD, 0x8000)};
  }

  std::vector<uint8_t> Pixel(uint32_t x, uint32_t y) {
    const std::vector<uint8_t> frame = host.ReadFrame();
    const uint8_t* p = &frame[((FrameHeightPixels - 1 - y) * FrameWidth + x) * 4];
    return {p[0], p[1], p[2]};
  }

  void ExpectNear(const std::vector<uint8_t>& pixel, std::vector<uint8_t> expected) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(pixel[c], expected[c], 2) << "channel " << c;
  }
};
}  // namespace

TEST_F(MesaGuardsTest, WidthsThatBreakTheScaleDrawNothingHarmfulAndTheNextFrameIsRight) {
  uint32_t wild[GBI_VP_WORDS];
  gbi_encode_vp(-32768, 32767, 0, 32767, -32768, 0, wild);
  host.WriteWords(0x8300, wild, GBI_VP_WORDS);
  const std::vector<GbiCommand> broken{
      gbi_setscissor(10, 10, 300, 200), gbi_setfillcolor(gbi_rgba5551(0, 31, 0, 1)), gbi_fillrect(0, 0, 319, 239),
      gbi_fillrect(5, 5, 1000, 1000),   gbi_setscissor(0, 0, 1023, 1023), gbi_viewport(0x8300),
      gbi_viewport(0x8100),             gbi_vtx(0, 3, 0x8200), gbi_tri1(0, 1, 2, 0),
      gbi_fillrect(1023, 1023, 0, 0),   gbi_enddl()};
  host.WriteCommands(0x1000, broken);
  for (uint32_t width : {0u, 0x80000000u, 0xFFFFFFFFu, 1u << 30, 0x7FFFFFFFu}) {
    SCOPED_TRACE(width);
    host.SetViWidth(width);
    host.RunTask(0x1000);
    host.ReadFrame();
    host.Present();
  }

  host.SetViWidth(320);
  std::vector<GbiCommand> frame = SaneScreen();
  frame.insert(frame.end(), {gbi_setfillcolor(gbi_rgba5551(31, 0, 0, 1)), gbi_fillrect(0, 0, 319, 239),
                             gbi_setscissor(0, 0, 160, 120), gbi_setfillcolor(gbi_rgba5551(0, 0, 31, 1)),
                             gbi_fillrect(0, 0, 319, 239), gbi_enddl()});
  host.WriteCommands(0x2000, frame);
  host.RunTask(0x2000);
  ExpectNear(Pixel(100, 100), {0, 0, 255});
  ExpectNear(Pixel(500, 400), {255, 0, 0});
}

// With no direction a light adds nothing: the surface shows the ambient
// colour alone, where a light from the eye would make it white.
TEST_F(MesaGuardsTest, ALightWithNoDirectionLeavesTheAmbientColour) {
  struct Case {
    int8_t directionZ;
    std::vector<uint8_t> expected;
  };
  for (const Case& c : {Case{0, {64, 128, 192}}, Case{127, {255, 255, 255}}}) {
    SCOPED_TRACE(int(c.directionZ));
    uint32_t light[GBI_LIGHT_WORDS], ambient[GBI_LIGHT_WORDS];
    gbi_encode_light(255, 255, 255, 0, 0, c.directionZ, light);
    gbi_encode_light(64, 128, 192, 0, 0, 0, ambient);
    host.WriteWords(0x8400, light, GBI_LIGHT_WORDS);
    host.WriteWords(0x8410, ambient, GBI_LIGHT_WORDS);
    std::vector<GbiCommand> list = SaneScreen();
    list.insert(list.end(), {gbi_light(0, 0x8400), gbi_light(1, 0x8410), gbi_numlights(1),
                             gbi_setgeometrymode(G_LIGHTING), gbi_vtx(0, 3, 0x8200), gbi_tri1(0, 1, 2, 0),
                             gbi_cleargeometrymode(G_LIGHTING), gbi_enddl()});
    host.WriteCommands(0x3000, list);
    host.RunTask(0x3000);
    ExpectNear(Pixel(320, 240), c.expected);
  }
}

// Calls out of the usual order: a task before InitiateGFX is ignored (there
// is no DMEM to read it from); one before RomOpen or after RomClosed runs with
// no context, its GL calls going nowhere, and still raises the interrupt; a
// second RomClosed, a present or a width with no context do nothing; the next
// game draws as usual.
TEST(MesaOutOfOrderCalls, CallsOutsideAGameAreHarmless) {
  BundledHost host;
  ASSERT_TRUE(host.Load(VEXTO_PLUGIN_PATH)) << host.Error();
  const PluginExports& plugin = host.Exports();
  host.WriteCommands(0x1000, {gbi_setscissor(0, 0, 320, 240), gbi_setfillcolor(gbi_rgba5551(31, 31, 0, 1)),
                              gbi_fillrect(0, 0, 319, 239), gbi_tri1(0, 1, 2, 0), gbi_enddl()});
  const int checks = BundledHost::CheckInterruptsCalls();

  host.RunTask(0x1000);
  plugin.ViWidthChanged();
  plugin.UpdateScreen();
  plugin.RomClosed();
  EXPECT_EQ(BundledHost::CheckInterruptsCalls(), checks);
  EXPECT_EQ(host.MiInterrupt(), 0u);

  host.Initiate();
  host.SetViWidth(320);
  host.RunTask(0x1000);
  host.Present();
  EXPECT_EQ(BundledHost::CheckInterruptsCalls(), checks + 1);
  EXPECT_EQ(host.MiInterrupt(), MI_INTR_DP);

  for (int game = 0; game < 2; ++game) {
    plugin.RomOpen();
    host.RunTask(0x1000);
    const std::vector<uint8_t> frame = host.ReadFrame();
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 3), (std::vector<uint8_t>{255, 255, 0}));
    host.Present();
    host.CloseGame();
    host.CloseGame();
    host.RunTask(0x1000);
    host.Present();
  }
  EXPECT_EQ(BundledHost::CheckInterruptsCalls(), checks + 5);
}
