// Scene files: what they encode and how they fail.
#include <gtest/gtest.h>

#include <algorithm>

#include "replay/inputs/command_forms.h"
#include "replay/inputs/gbi_names.h"
#include "replay/outputs/command_text.h"
#include "replay/inputs/raw_image.h"
#include "replay/inputs/scene_text.h"
#include "dlist/gbi.h"

namespace {
// One row of the table of failures. error is the whole message, compared letter for letter, so
// each row fixes the file's name, the line blamed, what was expected and what was found.
struct BadScene {
  const char* what;
  const char* text;
  const char* error;
};

// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of BadScene; a
// failing row is then shown by its name rather than as the bytes of three pointers.
void PrintTo(const BadScene& scene, std::ostream* out) { *out << scene.what; }

class SceneErrors : public testing::TestWithParam<BadScene> {};

// A scene that does not parse leaves the scene it was given as it was, so
// nothing of it can be run.
TEST_P(SceneErrors, NameTheFileTheLineAndWhatWasExpected) {
  Scene scene{"untouched", {}};
  std::string error;
  EXPECT_FALSE(ParseSceneText(GetParam().text, "bad.scene", &scene, &error));
  EXPECT_EQ(error, GetParam().error);
  EXPECT_EQ(scene.name, "untouched");
  EXPECT_TRUE(scene.frames.empty());
}


// The memory rows end just past RDRAM: 'words tail' at 0x7FFFF8 holds 1 and 2 up to 0x800000, so
// the 3 on the next line reaches 0x800004; the vertex at 0x7FFF00 + 0xF8 = 0x7FFFF8 takes 16 bytes
// and reaches 0x800008. Both are blamed on the entry's line, but a matrix with too few numbers on
// the line that opens it, since no one entry is at fault. In the overlap row, three words from
// 0x1000 end at 0x100C, past 0x1008 where the next block begins.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneErrors,
    testing::Values(
        BadScene{"unknown command", "dl main at 0x1000\n  G_FOO 1 2\n", "bad.scene:2: unknown command 'G_FOO'"},
        BadScene{"bad number", "dl main at 0x1000\n  G_TRI1 0 1 x2\n",
                 "bad.scene:2: expected a vertex slot (0 to 25), found 'x2'"},
        BadScene{"number out of range", "dl main at 0x1000\n  G_VTX 0 17 0x2000\n",
                 "bad.scene:2: expected the number of vertices (1 to 16), found '17'"},
        BadScene{"undefined label", "vi-width 320\nstart main\ndl main at 0x1000\n  G_DL G_DL_PUSH nowhere\n",
                 "bad.scene:4: undefined label 'nowhere'"},
        BadScene{"undefined start", "vi-width 320\nstart nowhere\ndl main at 0x1000\n  G_ENDDL\n",
                 "bad.scene:2: undefined label 'nowhere'"},
        BadScene{"block outside memory", "words tail at 0x7FFFF8\n  1 2\n  3\n",
                 "bad.scene:3: this entry reaches 0x800004, outside RDRAM (0x800000 bytes)"},
        BadScene{"segment outside memory", "segment 6 0x7FFF00\nvertices v in 6 at 0xF8\n  0 0 0 255 255 255\n",
                 "bad.scene:3: this entry reaches 0x800008, outside RDRAM (0x800000 bytes)"},
        BadScene{"start outside memory", "vi-width 320\nstart 0x800000\n",
                 "bad.scene:2: expected a task start inside RDRAM (below 0x800000) at a multiple of 8, found 0x800000"},
        BadScene{"missing operand", "dl main at 0x1000\n  G_VTX 0 16\n",
                 "bad.scene:2: expected the vertices' address, found the end of the line"},
        BadScene{"extra operand", "dl main at 0x1000\n  G_ENDDL 5\n",
                 "bad.scene:2: expected the end of the line, found '5'"},
        BadScene{"bad flag", "dl main at 0x1000\n  G_MTX G_MTX_LOAD|G_MTX_SIDEWAYS 0x2000\n",
                 "bad.scene:2: expected the parameters of G_MTX (G_MTX_MODELVIEW, G_MTX_PROJECTION, G_MTX_MUL, "
                 "G_MTX_LOAD, G_MTX_NOPUSH, G_MTX_PUSH or a number, joined with '|'), found 'G_MTX_SIDEWAYS'"},
        BadScene{"quarter pixels", "dl main at 0x1000\n  G_FILLRECT 0 0.3 10 10\n",
                 "bad.scene:2: expected the upper-left y in pixels (0 to 1023.75, in steps of 0.25), found '0.3'"},
        BadScene{"short matrix", "matrix m at 0x2000\n  1 0 0 0\n  0 1 0 0\n  0 0 1 0\n  0 0 0\n",
                 "bad.scene:1: expected 16 numbers in the matrix, found 15"},
        BadScene{"segment without base", "dl main in 6\n", "bad.scene:1: segment 6 has no base: expected 'segment 6 BASE' before this block"},
        BadScene{"no first place", "dl main\n", "bad.scene:1: expected the first block's place: 'at ADDRESS' or 'in SEGMENT'"},
        BadScene{"misaligned block", "dl main at 0x1004\n", "bad.scene:1: expected the block at a multiple of 8, found 0x1004"},
        BadScene{"entry outside a block", "G_ENDDL\n",
                 "bad.scene:1: expected a block ('dl', 'matrix', 'vertices', 'lights', 'viewport', 'words') or a "
                 "directive ('segment', 'frame', 'vi-width', 'start'), found 'G_ENDDL'"},
        BadScene{"duplicate label", "dl main at 0x1000\nmain:\n  G_ENDDL\n", "bad.scene:2: label 'main' is already defined at line 1"},
        BadScene{"overlap in one frame", "words a at 0x1000\n  1 2 3\nwords b at 0x1008\n  4\n",
                 "bad.scene:3: this block overlaps the block of line 1 (a later frame may overwrite it; one frame may not)"},
        BadScene{"no VI width", "start main\ndl main at 0x1000\n  G_ENDDL\nframe\n",
                 "bad.scene:4: frame 1 has no VI width: expected 'vi-width WIDTH' before it or in it"},
        BadScene{"bad vertex", "vertices v at 0x2000\n  0 0 70000 255 255 255\n",
                 "bad.scene:2: expected the vertex's z (-32768 to 32767), found '70000'"},
        BadScene{"matrix element beyond 16.16", "matrix m at 0x2000\n  1 0 0 0  0 1 0 0  0 0 1 0  40000 0 0 1\n",
                 "bad.scene:2: expected a matrix element in the 16.16 range (-32768 to 32767.998), found '40000'"},
        BadScene{"matrix element that rounds to 32768", "matrix m at 0x2000\n  32767.9999\n",
                 "bad.scene:2: expected a matrix element in the 16.16 range (-32768 to 32767.998), found '32767.9999'"},
        BadScene{"matrix element far beyond", "matrix m at 0x2000\n  -1e9\n",
                 "bad.scene:2: expected a matrix element in the 16.16 range (-32768 to 32767.998), found '-1e9'"},
        BadScene{"only comments", "\n# nothing yet\n\n",
                 "bad.scene: holds no scene: expected at least 'vi-width WIDTH', 'start LIST' and a 'dl' block, found "
                 "only comments and blank lines"},
        BadScene{"empty", "", "bad.scene: holds no scene: expected at least 'vi-width WIDTH', 'start LIST' and a 'dl' "
                              "block, found an empty file"},

        BadScene{"opcode too large", "dl main at 0x1000\n  0x1BE\n", "bad.scene:2: expected an opcode byte (0 to 255), found '0x1BE'"}),
    [](const testing::TestParamInfo<BadScene>& info) {
      // A test's name may hold only letters, digits and underscores and must be unique in its
      // suite, so two rows whose names differ only in punctuation would clash: 'matrix element
      // beyond 16.16' becomes matrix_element_beyond_16_16.
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

std::vector<uint32_t> Words(std::initializer_list<GbiCommand> commands) {
  std::vector<uint32_t> words;
  for (const GbiCommand& command : commands) words.insert(words.end(), {command.w0, command.w1});
  return words;
}

// Labels of blocks in segments are segmented addresses; the blocks lie at the
// segment's base; blocks without a place follow the one before; a later frame
// overwrites a block at its label; the preamble goes with the first frame.
TEST(SceneText, PlacesBlocksAndResolvesLabels) {
  // The literal opens with a line break, so the scene's first line is blank. The preamble belongs
  // to the frame that the first 'frame' line opens, so the two 'frame' lines make two frames, not
  // three.
  const char* text = R"(
vi-width 320
start main
segment 6 0x100000
dl main at 0x1000
  G_MOVEWORD G_MW_SEGMENT 6 0x100000
  G_DL G_DL_PUSH sub
  G_VTX 2 1 verts+16   # a label with an addend
  G_ENDDL
dl sub in 6 at 0x20
  G_TRI1 0 1 2
after:
  G_ENDDL
vertices verts           # follows sub, in segment 6
  1 -2 3  255 128 0
  -4 5 -6  0 127 -128 9
words pointers at 0x3000
  sub after main 0xFFFFFFFF -1
frame
frame
vi-width 640
words at pointers
  7
)";
  Scene scene;
  std::string error;
  ASSERT_TRUE(ParseSceneText(text, "dir/place.scene", &scene, &error)) << error;
  EXPECT_EQ(scene.name, "place");
  ASSERT_EQ(scene.frames.size(), 2u);
  EXPECT_EQ(scene.frames[0].viWidth, 320u);
  EXPECT_EQ(scene.frames[1].viWidth, 640u);
  // The second frame names no start of its own and keeps the first one's, main at 0x1000.
  EXPECT_EQ(scene.frames[1].taskStart, 0x1000u);

  const std::vector<MemoryBlock>& blocks = scene.frames[0].blocks;
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].address, 0x1000u);
  // sub lies at offset 0x20 of segment 6, so its label is 0x06000020. Its two commands take 16
  // bytes, which puts verts at 0x06000030 and verts+16, its second vertex, at 0x06000040.
  EXPECT_EQ(blocks[0].words, Words({gbi_segment(6, 0x100000), gbi_dl_call(0x06000020), gbi_vtx(2, 1, 0x06000040),
                                    gbi_enddl()}));
  EXPECT_EQ(blocks[1].address, 0x100020u);
  EXPECT_EQ(blocks[1].words, Words({gbi_tri1(0, 1, 2, 0), gbi_enddl()}));
  EXPECT_EQ(blocks[2].address, 0x100030u);
  uint32_t first[4], second[4];
  // The first vertex gives six numbers and gets 255 for the last byte; the second gives a seventh,
  // 9, for it. -128 in the text and 0x80 here are the same byte.
  gbi_encode_vtx(1, -2, 3, 255, 128, 0, 255, first);
  gbi_encode_vtx(-4, 5, -6, 0, 127, 0x80, 9, second);
  EXPECT_EQ(blocks[2].words, std::vector<uint32_t>({first[0], first[1], first[2], first[3], second[0], second[1],
                                                    second[2], second[3]}));
  EXPECT_EQ(blocks[3].address, 0x3000u);
  // after stands one command into sub, at 0x06000020 + 8. main was placed by an address, so its
  // label is that plain address. 0xFFFFFFFF and -1 are two spellings of one word.
  EXPECT_EQ(blocks[3].words, std::vector<uint32_t>({0x06000020, 0x06000028, 0x1000, 0xFFFFFFFF, 0xFFFFFFFF}));

  // A later frame holds only the blocks it rewrites; 'at pointers' takes a label of the frame
  // before as the block's address.
  ASSERT_EQ(scene.frames[1].blocks.size(), 1u);
  EXPECT_EQ(scene.frames[1].blocks[0].address, 0x3000u);
  EXPECT_EQ(scene.frames[1].blocks[0].words, std::vector<uint32_t>({7}));
}

TEST(SceneText, EncodesRecordsInTheirNaturalForm) {
  // Only the matrix is given an address; the others follow it. Its 64 bytes put the lights at
  // 0x2040, and two lights of 16 bytes put the viewport at 0x2060.
  const char* text = R"(
vi-width 320
start 0x1000
matrix m at 0x2000
  1 0 0 0
  0 0.5 0 0
  0 0 -1.25 0
  10 -20 30 1
lights l
  255 128 1   127 -128 0
  9 8 7
viewport v
  640 480 511  640 480 511
)";
  Scene scene;
  std::string error;
  ASSERT_TRUE(ParseSceneText(text, "records.scene", &scene, &error)) << error;
  const std::vector<MemoryBlock>& blocks = scene.frames[0].blocks;
  ASSERT_EQ(blocks.size(), 3u);
  const float values[16] = {1, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, -1.25f, 0, 10, -20, 30, 1};
  std::vector<uint32_t> matrix(GBI_MTX_WORDS);
  gbi_encode_mtx(values, matrix.data());
  EXPECT_EQ(blocks[0].words, matrix);
  // Integer parts first, then fractions: element 10 is -1.25 = -2 + 0xC000.
  EXPECT_EQ(blocks[0].words[5], 0xFFFE0000u);
  // Two elements share a word, so elements 10 and 11 are in word 5 of the integer half and, eight
  // words on, in word 13 among the fractions.
  EXPECT_EQ(blocks[0].words[13], 0xC0000000u);

  EXPECT_EQ(blocks[1].address, 0x2040u);
  std::vector<uint32_t> lights(8);
  gbi_encode_light(255, 128, 1, 127, -128, 0, lights.data());
  gbi_encode_light(9, 8, 7, 0, 0, 0, lights.data() + 4);
  EXPECT_EQ(blocks[1].words, lights);

  std::vector<uint32_t> viewport(GBI_VP_WORDS);
  gbi_encode_vp(640, 480, 511, 640, 480, 511, viewport.data());
  EXPECT_EQ(blocks[2].address, 0x2060u);
  EXPECT_EQ(blocks[2].words, viewport);
}

// The ends of the 16.16 range are stored exactly; a byte-order mark that an
// editor put first is not part of the scene.
TEST(SceneText, TakesTheWhole1616RangeAndSkipsAByteOrderMark) {
  Scene scene;
  std::string error;
  // The escape \xBF ends at the v, which is no hex digit; a scene opening with a letter from a to
  // f would be drawn into the escape.
  ASSERT_TRUE(ParseSceneText("\xEF\xBB\xBFvi-width 320\nstart 0x1000\nmatrix at 0x2000\n"
                             "  -32768 32767.998 0 0  0 0 0 0  0 0 0 0  0 0 0 0\n",
                             "edited.scene", &scene, &error))
      << error;
  EXPECT_EQ(scene.frames[0].blocks[0].words[0], 0x80007FFFu);     // integer parts
  // 32767.998 is not exact in a float, whose steps just below 32768 are 1/512: it becomes
  // 32767.998046875, the largest float under 32768. The 32767.9999 of the error table lies nearer
  // to 32768 and is refused.
  EXPECT_EQ(scene.frames[0].blocks[0].words[8], 0x0000FF80u);     // fractions: 0.998046875 = 0xFF80 / 65536
}

// Commands of every text form, with each operand at both ends of what it
// takes and with every operand a different value (so that two operands
// read back in each other's place show), and of every command without one,
// by its words: every command of the description.
std::vector<GbiCommand> EveryFormAtItsEnds() {
  std::vector<GbiCommand> commands;
  for (const GbiName& command : OpcodeNames()) {
    bool hasForm = false;
    for (const CommandForm& form : CommandForms()) {
      if (form.opcode != command.value) continue;
      hasForm = true;
      for (const char* sample : {"low", "high", "steps"}) {
        int64_t values[MaxOperands] = {};
        for (size_t i = 0; i < form.operands.size(); ++i) {
          const Operand& operand = form.operands[i];
          // Adding the operand's place keeps neighbours apart: three vertex slots from 0 to 25
          // become 1, 2 and 3. The cap keeps a narrow operand in range, at the price that two of
          // them may then be equal.
          const int64_t step = std::min<int64_t>(operand.low + static_cast<int64_t>(i) + 1, operand.high);
          values[i] = sample[0] == 'l' ? operand.low : sample[0] == 'h' ? operand.high : step;
        }
        // This comes after the loop, which has filled values[0] too: a form with a selector stands
        // for one value of its first operand, and with another value there the command would no
        // longer be of that form.
        if (form.selector >= 0) values[0] = form.selector;
        commands.push_back(form.encode(values));
      }
    }
    if (!hasForm) {
      commands.push_back(gbi_other(command.value, 0, 0));
      commands.push_back(gbi_other(command.value, 0xFFFFFF, 0xFFFFFFFF));
    }
  }
  return commands;
}

// Each decoded command is scene text that encodes to the same words.
TEST(CommandText, DecodedCommandsReadBackAsTheSameWords) {
  const std::vector<GbiCommand> commands = EveryFormAtItsEnds();
  ASSERT_GE(commands.size(), 2 * OpcodeNames().size());
  for (const GbiCommand& command : commands) {
    const std::string line = DescribeCommand(command.w0, command.w1);
    Scene scene;
    std::string error;
    ASSERT_TRUE(ParseSceneText("vi-width 320\nstart d\ndl d at 0\n" + line + "\n", "line.scene", &scene, &error))
        << line << ": " << error;
    EXPECT_EQ(scene.frames[0].blocks[0].words, Words({command})) << line;
  }
  EXPECT_EQ(DescribeCommand(0x01070040, 0x06000040), "G_MTX G_MTX_PROJECTION|G_MTX_LOAD|G_MTX_PUSH 0x06000040");
  // A command with a name but no operands in text form is followed by its 24 and 32 bits raw; the
  // opcode of the next line has no name and stands as its byte.
  EXPECT_EQ(DescribeCommand(0xE4000001, 2), "G_TEXRECT 0x000001 0x00000002");
  EXPECT_EQ(DescribeCommand(0xE1000001, 2), "0xE1 0x000001 0x00000002");
  // Coordinates are stored in quarter pixels, and the text puts the upper-left corner, kept in w1,
  // first: 0x028 is 40 / 4 = 10. The lower-right one in w0 is 0x052 = 82 / 4 = 20.5 and 0x050 = 80
  // / 4 = 20.
  EXPECT_EQ(DescribeCommand(0xF6052050, 0x00028028), "G_FILLRECT 10 10 20.5 20");
  ListingContext context;
  // The triangle's slots are stored times ten: the bytes 0x0A and 0x14 are slots 1 and 2.
  EXPECT_EQ(ListingLine(context, 2, 0x100020, 0xBF000000, 0x00000A14), "2 0x00100020 BF000000 00000A14      G_TRI1 0 1 2");
}

TEST(RawImage, IsReadBigEndianAndBoundsTheStart) {
  // Sixteen bytes have room for two commands of 8 bytes, so 8 is the last start with a whole
  // command behind it.
  const std::vector<uint8_t> image = {0x12, 0x34, 0x56, 0x78, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Scene scene;
  std::string error;
  ASSERT_TRUE(SceneFromRawImage(image, 8, 320, &scene, &error)) << error;
  ASSERT_EQ(scene.frames.size(), 1u);
  EXPECT_EQ(scene.frames[0].taskStart, 8u);
  EXPECT_EQ(scene.frames[0].blocks[0].address, 0u);
  EXPECT_EQ(scene.frames[0].blocks[0].words, std::vector<uint32_t>({0x12345678, 0xB8000000, 0, 0}));

  EXPECT_FALSE(SceneFromRawImage(image, 16, 320, &scene, &error));
  EXPECT_EQ(error, "expected a start address from 0 to 0x8 at a multiple of 8 (the image holds 0x10 bytes), found 0x10");
  // This is a multiple of 8, so only the range refuses it. Its end, 8 bytes on, wraps to 0 in 32
  // bits, so a check that adds 8 to the start in 32 bits would let it through.
  EXPECT_FALSE(SceneFromRawImage(image, 0xFFFFFFF8, 320, &scene, &error));
  EXPECT_FALSE(SceneFromRawImage(image, 4, 320, &scene, &error));
  EXPECT_FALSE(SceneFromRawImage(std::vector<uint8_t>(10), 0, 320, &scene, &error));
  EXPECT_EQ(error, "expected an RDRAM image of 8 bytes to 8 MiB in whole words, found 10 bytes");
  EXPECT_FALSE(SceneFromRawImage(image, 0, 0, &scene, &error));
}

std::vector<uint8_t> BigEndianBytes(const std::vector<uint32_t>& words, bool swapped) {
  std::vector<uint8_t> bytes;
  for (uint32_t word : words) {
    // The shifts run 24, 16, 8, 0 for the console's order and 0, 8, 16, 24 for the swapped one,
    // which turns ED000000 into the bytes 00 00 00 ED.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (swapped ? 8 * i : 24 - 8 * i)));
  }
  return bytes;
}

// An image kept as an emulator keeps RDRAM, each word's bytes reversed, is
// told apart from one in the console's order; zeros and data are neither.
TEST(RawImage, SaysWhenTheImageLooksByteSwappedWithinItsWords) {
  const std::vector<uint32_t> list = Words({gbi_setscissor(0, 0, 320, 240), gbi_setfillcolor(gbi_rgba5551(31, 0, 0, 1)),
                                            gbi_fillrect(0, 0, 319, 239), gbi_enddl()});
  EXPECT_EQ(SwappedImageWarning(BigEndianBytes(list, false), 0), "");
  EXPECT_EQ(SwappedImageWarning(std::vector<uint8_t>(64), 0), "");
  EXPECT_EQ(SwappedImageWarning(BigEndianBytes({0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978}, false), 0), "");
  EXPECT_EQ(SwappedImageWarning(BigEndianBytes(list, true), 0),
            "the image looks byte-swapped within each 32-bit word, as an emulator keeps RDRAM: the word at "
            "0x00000000 reads 000000ED, no command, but ED000000 (G_SETSCISSOR) the other way round; an image is "
            "expected in the console's big-endian order (objcopy -I binary -O binary --reverse-bytes=4 turns it)");
}
}  // namespace
