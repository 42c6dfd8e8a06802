// The plugin's GetDisplayListState export read field by field, during and
// after a game-shaped frame, against what the frame sent: a debugger shows
// these fields as they are, so a field copied wrongly shows a wrong state.
#include <array>
#include <cstring>

#include "tests/real/pixel_test.h"

namespace {

using ReadState = void(PLUGIN_CALL*)(DisplayListState*);

// The window the game runs in, and where the picture lies in it.
struct Window {
  const char* name;
  uint16_t width, height;
  uint16_t picture[4];
  float screenScale, pictureStretch;  // at a video width of 320
};

class DisplayListStateTest : public PixelTest, public ::testing::WithParamInterface<Window> {
 protected:
  void TearDown() override {
    PlaceWindow(640, 480, {0, 0, 640, 480});
    PixelTest::TearDown();
  }
  // The next game runs in this window.
  static void PlaceWindow(uint16_t width, uint16_t height, std::array<uint16_t, 4> picture) {
    CapturedGame game{};
    game.RdramSize = static_cast<uint32_t>(Host().Rdram().size());
    game.WindowWidth = width;
    game.WindowHeight = height;
    game.PictureX = picture[0];
    game.PictureY = picture[1];
    game.PictureWidth = picture[2];
    game.PictureHeight = picture[3];
    reinterpret_cast<void(PLUGIN_CALL*)(const CapturedGame*)>(Host().Symbol("SetCapturedGame"))(&game);
  }
};

constexpr uint32_t Records = 0x100000, Main = 0x110000, Object = 0x120000, Faces = 0x120100;
constexpr uint32_t Lit = G_SHADE | G_SHADING_SMOOTH | G_CULL_BACK | G_ZBUFFER | G_LIGHTING;
constexpr uint16_t HudColor = 0xF801;  // red, opaque

struct Sent {
  uint32_t lights[3][GBI_LIGHT_WORDS];
  uint32_t vertices[8][GBI_VTX_WORDS];
};

// Records through segment 1, the object's lists through segment 2: a lit
// quad, then a vertex-coloured one in a list that calls another, the
// depth image and the frame cleared with fill rectangles, a HUD panel.
Sent WriteFrame(BundledHost& host) {
  Sent sent{};
  uint32_t words[GBI_MTX_WORDS];
  gbi_encode_vp(640, 480, 511, 640, 480, 511, words);
  host.WriteWords(Records, words, GBI_VP_WORDS);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float small[16] = {0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 0.01f, 0, 0, 0, 0, 1};
  gbi_encode_mtx(identity, words);
  host.WriteWords(Records + 0x40, words, GBI_MTX_WORDS);
  gbi_encode_mtx(small, words);
  host.WriteWords(Records + 0x80, words, GBI_MTX_WORDS);
  gbi_encode_light(200, 180, 150, 60, 80, 70, sent.lights[0]);
  gbi_encode_light(50, 70, 120, -70, 30, 80, sent.lights[1]);
  gbi_encode_light(45, 45, 55, 0, 0, 0, sent.lights[2]);
  for (uint32_t n = 0; n < 3; ++n) host.WriteWords(Records + 0x100 + 16 * n, sent.lights[n], GBI_LIGHT_WORDS);
  const int16_t corners[4][2] = {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}};
  for (uint32_t v = 0; v < 8; ++v) {
    const int16_t x = static_cast<int16_t>(corners[v % 4][0] + (v < 4 ? -30 : 30));
    if (v < 4) gbi_encode_vtx(x, corners[v % 4][1], 0, 0, 0, 127, 255, sent.vertices[v]);
    else gbi_encode_vtx(x, corners[v % 4][1], -10, 255, static_cast<uint8_t>(40 * v), 0, 255, sent.vertices[v]);
    host.WriteWords(Records + 0x200 + 16 * v, sent.vertices[v], GBI_VTX_WORDS);
  }
  const uint32_t records = gbi_segmented(1, 0), lists = gbi_segmented(2, 0);
  host.WriteCommands(Main, {
      gbi_segment(0, 0), gbi_segment(1, Records), gbi_segment(2, Object),
      gbi_other(G_RDPPIPESYNC, 0, 0),
      gbi_cleargeometrymode(0xFFFFFFFF), gbi_setgeometrymode(Lit),
      gbi_numlights(2), gbi_light(0, records + 0x100), gbi_light(1, records + 0x110), gbi_light(2, records + 0x120),
      gbi_other(G_SETOTHERMODE_H, 0x001402, 0x00300000),  // fill mode
      gbi_setfillcolor(0xFFFC), gbi_fillrect(0, 0, 319, 239), gbi_other(G_RDPPIPESYNC, 0, 0),
      gbi_setfillcolor(gbi_rgba5551(3, 6, 12, 1)), gbi_fillrect(0, 0, 319, 239), gbi_other(G_RDPPIPESYNC, 0, 0),
      gbi_viewport(records), gbi_setscissor(0, 0, 320, 240),
      gbi_mtx(G_MTX_PROJECTION | G_MTX_LOAD, records + 0x40),
      gbi_other(G_SETCOMBINE, 0x127E24, 0xFFFFF9FC), gbi_other(G_TEXTURE, 0x000001, 0x80008000),
      gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD, records + 0x80),
      gbi_vtx(0, 4, records + 0x200), gbi_tri1(0, 1, 2, 0), gbi_tri1(0, 2, 3, 0),
      gbi_other(G_RDPPIPESYNC, 0, 0), gbi_other(G_SETCOMBINE, 0x127E03, 0xFFFFF3F8),
      gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_PUSH, records + 0x80),
      gbi_dl_call(lists),  // at Main + 8 * 29
      gbi_popmtx(0),
      gbi_other(G_RDPPIPESYNC, 0, 0), gbi_other(G_SETOTHERMODE_H, 0x001402, 0x00300000),
      gbi_setfillcolor(HudColor), gbi_fillrect(16, 200, 303, 227),
      gbi_other(G_RDPFULLSYNC, 0, 0), gbi_enddl()});
  host.WriteCommands(Object, {gbi_cleargeometrymode(G_LIGHTING), gbi_vtx(4, 4, records + 0x240),
                              gbi_dl_call(gbi_segmented(2, Faces - Object)),  // at Object + 16
                              gbi_setgeometrymode(G_LIGHTING), gbi_enddl()});
  host.WriteCommands(Faces, {gbi_tri1(4, 5, 6, 0), gbi_tri1(4, 6, 7, 0), gbi_enddl()});
  return sent;
}

// Reads the state at the first command of the deepest list.
struct AtDeepestList {
  ReadState read;
  bool taken = false;
  DisplayListState state{};
  static void PLUGIN_CALL Trace(void* context, uint32_t depth, uint32_t, uint32_t, uint32_t) {
    auto& self = *static_cast<AtDeepestList*>(context);
    if (depth == 2 && !self.taken) {
      self.read(&self.state);
      self.taken = true;
    }
  }
};

TEST_P(DisplayListStateTest, EveryFieldIsWhatTheFrameSent) {
  const Window& window = GetParam();
  const auto read = reinterpret_cast<ReadState>(Host().Symbol("GetDisplayListState"));
  ASSERT_NE(read, nullptr);
  PlaceWindow(window.width, window.height, {window.picture[0], window.picture[1], window.picture[2], window.picture[3]});
  Host().CloseGame();
  Host().StartGame();
  Host().SetViWidth(320);
  const Sent sent = WriteFrame(Host());
  DisplayListState before;
  read(&before);

  AtDeepestList deepest{read};
  auto setTrace = reinterpret_cast<void(PLUGIN_CALL*)(CommandTrace, void*)>(Host().Symbol("SetCommandTrace"));
  setTrace(&AtDeepestList::Trace, &deepest);
  Host().RunTask(Main);
  setTrace(nullptr, nullptr);
  DisplayListState after;
  read(&after);

  // In the deepest list: the level, and where each level goes on.
  ASSERT_TRUE(deepest.taken);
  EXPECT_EQ(deepest.state.ListDepth, 2u);
  EXPECT_EQ(deepest.state.ListStack[0], Main + 8 * 30);  // after the call of the object's list
  EXPECT_EQ(deepest.state.ListStack[1], Object + 24);   // after the call of its faces
  EXPECT_EQ(deepest.state.ListStack[2], Faces);
  EXPECT_EQ(deepest.state.GeometryMode, Lit & ~uint32_t{G_LIGHTING});
  for (int level = 3; level < 8; ++level) EXPECT_EQ(deepest.state.ListStack[level], before.ListStack[level]) << level;

  // After the frame, back at level 0 at its G_ENDDL.
  EXPECT_EQ(after.ListDepth, 0u);
  EXPECT_EQ(after.ListStack[0], Main + 8 * 36);
  EXPECT_EQ(after.GeometryMode, Lit);
  EXPECT_EQ(after.LightCount, 2u);
  for (uint32_t n = 0; n < 8; ++n) {
    for (uint32_t word = 0; word < 3; ++word) {
      EXPECT_EQ(after.Lights[n][word], n < 3 ? sent.lights[n][word] : before.Lights[n][word]) << n << " " << word;
    }
  }
  for (uint32_t segment = 0; segment < 16; ++segment) {
    const uint32_t base = segment == 0 ? 0 : segment == 1 ? Records : segment == 2 ? Object : before.Segments[segment];
    EXPECT_EQ(after.Segments[segment], base) << segment;
  }
  for (uint32_t slot = 0; slot < 32; ++slot) {
    uint32_t words[GBI_VTX_WORDS];
    std::memcpy(words, after.Vertices[slot], sizeof words);
    uint32_t expected[GBI_VTX_WORDS];
    if (slot < 8) std::memcpy(expected, sent.vertices[slot], sizeof expected);
    else std::memcpy(expected, before.Vertices[slot], sizeof expected);
    EXPECT_EQ(std::vector<uint32_t>(words, words + 4), std::vector<uint32_t>(expected, expected + 4)) << slot;
  }
  EXPECT_EQ(after.FillColor, HudColor);
  EXPECT_EQ(after.FrameHeight, 240u);
  EXPECT_EQ(after.ScreenScale, window.screenScale);
  EXPECT_EQ(after.PictureStretch, window.pictureStretch);
  EXPECT_EQ(std::vector<uint16_t>(after.Picture, after.Picture + 4),
            std::vector<uint16_t>(window.picture, window.picture + 4));
}

// 1920 x 1080: the 4:3 picture between bars, 1440 / 320 window pixels a
// console pixel; stretched over the window, 1920 / 320 across and 3/4 of
// that down.
const Window Windows[] = {
    {"bars_beside_the_picture", 1920, 1080, {240, 0, 1440, 1080}, 4.5f, 1.0f},
    {"stretched", 1920, 1080, {0, 0, 1920, 1080}, 6.0f, 0.75f},
};

INSTANTIATE_TEST_SUITE_P(AGameFrame, DisplayListStateTest, ::testing::ValuesIn(Windows),
                         [](const ::testing::TestParamInfo<Window>& info) { return std::string(info.param.name); });

}  // namespace
