// A build in which the command set's description has one command more:
// the scene parser, the listing and the records' text take it from there,
// and the plugin built with it keeps what its handler keeps where the state's
// export shows it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "dlist/gbi.h"
#include "host/bundled_host.h"
#include "replay/inputs/gbi_names.h"
#include "replay/inputs/scene_text.h"
#include "replay/outputs/command_text.h"
#include "replay/outputs/record_text.h"

namespace {
// The opcode is the top byte, so the word is 0xD0000040. Without uint32_t the shift would be done
// in int, and 0xD0 << 24 is past the largest int.
constexpr uint32_t MadeUpW0 = uint32_t{0xD0} << 24 | 0x000040;
// Segment 6, offset 0x100: with segment 6 at 0x2000 this is 0x2100, where the listing test puts
// its matrix.
constexpr uint32_t MadeUpW1 = 0x06000100;

TEST(MadeUpCommand, IsParsedByItsNameAndEncodedAsItsWords) {
  Scene scene;
  std::string error;
  ASSERT_TRUE(ParseSceneText("vi-width 320\nstart main\ndl main at 0x1000\n"
                             "  G_MOVEWORD G_MW_SEGMENT 6 0x2000\n"
                             "  G_MADEUP 0x000040 0x06000100\n"
                             "  G_ENDDL\n",
                             "made-up.scene", &scene, &error))
      << error;
  ASSERT_EQ(scene.frames.size(), 1u);
  const std::vector<uint32_t>& words = scene.frames[0].blocks.at(0).words;
  ASSERT_EQ(words.size(), 6u);
  // Each command takes two words: G_MOVEWORD fills 0 and 1, G_MADEUP 2 and 3, G_ENDDL 4 and 5.
  EXPECT_EQ(words[2], MadeUpW0);
  EXPECT_EQ(words[3], MadeUpW1);
}

TEST(MadeUpCommand, IsListedByItsNameWithTheRecordItReads) {
  EXPECT_EQ(NameOfValue(OpcodeNames(), 0xD0), "G_MADEUP");
  EXPECT_EQ(DescribeCommand(MadeUpW0, MadeUpW1), "G_MADEUP 0x000040 0x06000100");

  // Segment 6 at 0x2000, and the identity matrix at the command's address.
  ListingContext context;
  // Called for its effect on context, the returned line being dropped: RecordLines below needs
  // segment 6 from context.segments to find the record.
  ListingLine(context, 0, 0x1000, gbi_segment(6, 0x2000).w0, gbi_segment(6, 0x2000).w1);
  const std::string line = ListingLine(context, 0, 0x1008, MadeUpW0, MadeUpW1);
  // Only the end is compared, since depth, address and the two raw words come before the name.
  EXPECT_TRUE(line.ends_with("  G_MADEUP 0x000040 0x06000100")) << line;
  EXPECT_EQ(gbi_record_bytes(MadeUpW0), uint32_t{GBI_MTX_BYTES});
  std::vector<uint8_t> rdram(0x4000);
  uint32_t identity[GBI_MTX_WORDS];
  const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  gbi_encode_mtx(m, identity);
  // The words are copied in the host's own byte order, not turned to big-endian.
  for (uint32_t i = 0; i < GBI_MTX_WORDS; ++i) std::memcpy(&rdram[0x2100 + 4 * i], &identity[i], 4);
  const std::vector<std::string> rows = RecordLines(MadeUpW0, MadeUpW1, context.segments, rdram, false);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "     1.00000      0.00000      0.00000      0.00000");
  EXPECT_EQ(rows[3], "     0.00000      0.00000      0.00000      1.00000");
}
TEST(MadeUpCommand, ItsKeptValueIsInTheExportedStateAfterTheValuesEveryBuildHas) {
  // The offset is written out as a number, so a field added or moved ahead of this one stops the
  // build here.
  static_assert(offsetof(DisplayListState, MadeUpAddress) == 740);
  BundledHost host;
  ASSERT_TRUE(host.Load(VEXTO_MADE_UP_PLUGIN_PATH)) << host.Error();
  const auto read = reinterpret_cast<void(PLUGIN_CALL*)(DisplayListState*)>(host.Symbol("GetDisplayListState"));
  ASSERT_NE(read, nullptr);
  host.StartGame();
  host.SetViWidth(320);
  // Two frames of a game's shape, each list built anew, each giving the
  // command another address.
  constexpr uint32_t Mode = G_ZBUFFER | G_SHADE | G_LIGHTING | G_SHADING_SMOOTH | G_CULL_BACK;
  // The second address differs from the first, so a value left over from the first frame fails the
  // second.
  for (const uint32_t address : {MadeUpW1, uint32_t{0x06000180}}) {
    host.WriteCommands(0x1000, {gbi_setgeometrymode(Mode), gbi_segment(6, 0x2000), gbi_other(G_RDPPIPESYNC, 0, 0),
                                gbi_setfillcolor(0xF801), gbi_fillrect(0, 0, 319, 239), gbi_other(G_RDPPIPESYNC, 0, 0),
                                gbi_other(G_SETCOMBINE, 0xFFFFFF, 0xFFFE793C), gbi_other(G_TEXTURE, 0, 0),
                                gbi_command(MadeUpW0, address), gbi_other(G_RDPFULLSYNC, 0, 0), gbi_enddl()});
    host.RunTask(0x1000);
    DisplayListState state;
    // A field that read leaves unwritten stays 0xA5 bytes; zeros would let the ListDepth check
    // pass by themselves.
    std::memset(&state, 0xA5, sizeof state);
    read(&state);
    // The handler stores w1 as it came, so this is the segmented 0x06000100, not the resolved
    // 0x2100.
    EXPECT_EQ(state.MadeUpAddress, address);
    EXPECT_EQ(state.GeometryMode, Mode);
    EXPECT_EQ(state.Segments[6], 0x2000u);
    EXPECT_EQ(state.FillColor, 0xF801u);
    // 240 is three quarters of the VI width of 320 set above.
    EXPECT_EQ(state.FrameHeight, 240u);
    EXPECT_EQ(state.ListDepth, 0u);
    host.Present();
  }
  host.CloseGame();
}
}  // namespace
