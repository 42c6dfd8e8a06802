// vexto-replay with the built plugin and real Mesa.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "dlist/gbi.h"
#include "host/bundled_host.h"
#include "host/scene_runner.h"
#include "replay/inputs/capture_reader.h"
#include "replay/playback/capture_replay.h"
#include "replay/outputs/capture_trim.h"
#include "replay/outputs/command_text.h"
#include "replay/playback/replay.h"
#include "replay/inputs/scene_text.h"
#include "replay/tests/tool_run.h"
#include "scenes/scenes.h"
#include "test_support/temporary_path.h"

namespace {
namespace fs = std::filesystem;

// One command as the replay's hook reports it. The address is where the command lies in RDRAM
// after segments are resolved: a list called as 0x06000040 with segment 6 at 0x100000 has its
// first command at 0x00100040.
struct Command {
  uint32_t depth, address, w0, w1;
};

// The outer commands list gets one entry per task started, so commands[f] belongs to frame f as
// long as each frame runs a single task.
struct Replayed {
  std::vector<std::vector<Command>> commands;  // per frame
  std::vector<RgbaImage> images;
};

// Runs the scene through the plugin in this process and gathers what the hooks report. The hooks
// hold references to the local result, so they may not outlive this call.
Replayed Replay(const Scene& scene) {
  Replayed replayed;
  ReplayHooks hooks;
  // Opens the list that the command hook appends to. A command reported before any task had
  // started would call back() on an empty vector.
  hooks.taskStarts = [&](size_t, uint32_t, uint32_t) { replayed.commands.emplace_back(); };
  hooks.command = [&](uint32_t depth, uint32_t address, uint32_t w0, uint32_t w1) {
    replayed.commands.back().push_back({depth, address, w0, w1});
  };
  hooks.framePresented = [&](size_t, const RgbaImage& image) {
    replayed.images.push_back(image);
    return true;
  };
  std::string error;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function without a
  // value and so need one that returns void. A failed replay still hands back whatever was
  // gathered.
  EXPECT_EQ(ReplayScene(scene, VEXTO_PLUGIN_PATH, hooks, &error), ReplayResult::Done) << error;
  return replayed;
}

Scene Parse(const std::string& text) {
  Scene scene;
  std::string error;
  EXPECT_TRUE(ParseSceneText(text, "test.scene", &scene, &error)) << error;
  return scene;
}

// Points at the four RGBA bytes of a pixel, rows running from the top without padding: (639, 479)
// in a 640-wide image is byte (479 * 640 + 639) * 4 = 1228796. The pointer is good only while the
// image lives, and the caller keeps x and y inside the picture.
const uint8_t* Pixel(const RgbaImage& image, uint32_t x, uint32_t y) { return &image.pixels[(y * image.width + x) * 4]; }

struct Rgb {
  int r, g, b;
};

// What GL makes of a 5-bit fill channel scaled as the plugin scales it.
Rgb FillColorAsDrawn(uint32_t fillColor) {
  // The float with these bits lies slightly above 1/31, so a full channel of 31 scales to just
  // over 1, which is why the lambda below clamps with min. Writing 1.0f / 31 instead would give a
  // different float.
  uint32_t bits = 0x3D042112;
  float scale;
  std::memcpy(&scale, &bits, sizeof scale);
  // For example, 1 becomes 8 (0.0323 * 255 = 8.2), 16 becomes 132, and 31 is clamped to 1 and
  // becomes 255.
  auto channel = [&](uint32_t c) { return static_cast<int>(std::lround(std::min(1.0f, c * scale) * 255)); };
  // The 16-bit colour holds red in bits 11 to 15, green in 6 to 10 and blue in 1 to 5; bit 0, the
  // alpha, is left out. 0xF801 gives {255, 0, 0}.
  return {channel(fillColor >> 11 & 0x1F), channel(fillColor >> 6 & 0x1F), channel(fillColor >> 1 & 0x1F)};
}

// Allows each channel to be off by one, for rounding, and leaves alpha out of the comparison. The
// bytes are promoted to int before the subtraction, so a negative difference does not wrap.
bool Near(const uint8_t* pixel, Rgb color) {
  return std::abs(pixel[0] - color.r) <= 1 && std::abs(pixel[1] - color.g) <= 1 && std::abs(pixel[2] - color.b) <= 1;
}

// For failure messages: a uint8_t sent straight to a stream would print as a character, not as a
// number.
std::string Describe(const uint8_t* pixel) {
  return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ")";
}

// The demo's background and panel come from its own commands: the colour of
// the last fill rectangle over the whole frame before the panel is the
// background's (the depth image is cleared the same way before it), the
// scissor box that is not the whole frame is the panel's, and the fill colour
// after it is the panel's.
TEST(Demo, DrawsTheBackgroundAndTheScissoredPanelWhereItsCommandsSay) {
  Scene scene;
  std::string error;
  ASSERT_TRUE(LoadSceneFile(VEXTO_DEMO_SCENE, &scene, &error)) << error;
  ASSERT_GE(scene.frames.size(), 4u);
  const Replayed replayed = Replay(scene);
  // The loop below indexes the pictures by the scene's frame number, so a missing picture has to
  // stop the test here.
  ASSERT_EQ(replayed.images.size(), scene.frames.size());

  for (size_t f = 0; f < scene.frames.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    // The commands count in VI pixels while the picture is 640 wide: a VI width of 320 gives a
    // scale of 2, and 640 gives 1.
    const uint32_t vi = scene.frames[f].viWidth, scale = 640 / vi;
    std::optional<Rgb> background, panel, fill;
    std::optional<Command> box;
    for (const Command& command : replayed.commands[f]) {
      const uint32_t opcode = command.w0 >> 24;
      // Updated before the checks below, so that the command that sets the panel's colour is
      // itself the one taken for the panel. The fill word holds the 16-bit colour twice, as in
      // F801F801, and the low half is enough.
      if (opcode == G_SETFILLCOLOR) fill = FillColorAsDrawn(command.w1 & 0xFFFF);
      // A fill rectangle names its last pixel, in quarter pixels, in w0 and its first in w1. For a
      // VI width of 320 the last is (319 * 4, 239 * 4) = (1276, 956), or 0x4FC3BC once the opcode
      // byte is masked off.
      const bool coversFrame = opcode == G_FILLRECT && command.w1 == gbi_screen_pair(0, 0) &&
                               (command.w0 & 0xFFFFFF) == gbi_screen_pair((vi - 1) * 4, (vi * 3 / 4 - 1) * 4);
      // Overwritten by each full-frame rectangle until the box is found, so the colour of the last
      // one stays and that of the depth clear is dropped.
      if (coversFrame && !box) background = fill;
      if (opcode == G_SETFILLCOLOR && box && !panel) panel = fill;
      // A scissor's lower right corner is exclusive, unlike a fill rectangle's: 320 by 240 is
      // (1280, 960) in quarter pixels. The height is vi * 3 / 4 lines, so in quarter pixels it is
      // vi * 3.
      const bool wholeFrame = command.w0 == (G_SETSCISSOR << 24 | gbi_screen_pair(0, 0)) &&
                              command.w1 == gbi_screen_pair(vi * 4, vi * 3);
      if (opcode == G_SETSCISSOR && !wholeFrame && !box) box = command;
    }
    ASSERT_TRUE(background && box && panel);
    // Each word packs x from bit 12 and y from bit 0, both with two fraction bits, so shifts by 14
    // and by 2 give whole pixels: 0x005003C0 reads as 320 and 240.
    const uint32_t left = (box->w0 >> 14 & 0x3FF) * scale, top = (box->w0 >> 2 & 0x3FF) * scale;
    const uint32_t right = (box->w1 >> 14 & 0x3FF) * scale, bottom = (box->w1 >> 2 & 0x3FF) * scale;
    const RgbaImage& image = replayed.images[f];
    struct Probe {
      uint32_t x, y;
      Rgb color;
    };
    // The box's right and bottom are exclusive: right - 1 and bottom - 1 are the last pixels
    // inside it, right and bottom the first ones outside. Probing both sides of an edge catches a
    // box that is off by a single pixel.
    const Probe probes[] = {
        {0, 0, *background},
        {639, 479, *background},
        {0, 479, *background},
        {left, top, *panel},
        {right - 1, top, *panel},
        {left, bottom - 1, *panel},
        {right - 1, bottom - 1, *panel},
        {left - 1, top, *background},   // the panel's rectangle goes on past each edge of the box
        {right, top, *background},
        {left, top - 1, *background},
        {left, bottom, *background},
    };
    for (const Probe& probe : probes) {
      const uint8_t* pixel = Pixel(image, probe.x, probe.y);
      EXPECT_TRUE(Near(pixel, probe.color)) << "at (" << probe.x << ", " << probe.y << "): " << Describe(pixel);
    }

    // Below the panel the two meshes cover much of each half of the frame,
    // and they turn from frame to frame.
    for (uint32_t half = 0; half < 2; ++half) {
      // Half 0 spans columns 0 to 319 and half 1 spans 320 to 639, one mesh in each. Counting them
      // apart keeps one mesh from making up for the other if that one is missing or stands still.
      int drawn = 0, changed = 0;
      for (uint32_t y = bottom + 8; y < 480; ++y) {
        for (uint32_t x = half * 320; x < half * 320 + 320; ++x) {
          drawn += !Near(Pixel(image, x, y), *background);
          // An exact comparison of the three colour bytes with the same pixel one frame earlier.
          // The first frame has no earlier one, so it is left out here and in the check below.
          if (f > 0) changed += std::memcmp(Pixel(image, x, y), Pixel(replayed.images[f - 1], x, y), 3) != 0;
        }
      }
      EXPECT_GT(drawn, 10000) << "half " << half;
      if (f > 0) EXPECT_GT(changed, 1000) << "half " << half;
    }
  }
}

// Lit: the cube's faces take different colours from the two lights, and none
// is darker than the ambient light alone.
TEST(Demo, LightsTheCubeWithTheAmbientAndTwoDirectionalLights) {
  Scene scene;
  std::string error;
  ASSERT_TRUE(LoadSceneFile(VEXTO_DEMO_SCENE, &scene, &error)) << error;
  const Replayed replayed = Replay(scene);
  const RgbaImage& image = replayed.images[0];
  // The bottom left corner, which the test above finds to be background in each frame.
  const uint8_t* background = Pixel(image, 0, 479);
  std::map<uint32_t, int> colors;
  for (uint32_t y = 150; y < 480; ++y) {
    for (uint32_t x = 320; x < 640; ++x) {
      const uint8_t* pixel = Pixel(image, x, y);
      if (std::memcmp(pixel, background, 3) == 0) continue;
      // Packs the colour into one number to serve as the map's key, (40, 36, 48) becoming
      // 0x282430, so that the map counts pixels per distinct colour.
      ++colors[uint32_t{pixel[0]} << 16 | pixel[1] << 8 | pixel[2]];
      // The ambient light of the demo is (40, 36, 48).
      EXPECT_GE(pixel[0] + 1, 40);
      // The + 1 leaves room for rounding: a blue of 47 still passes and 46 fails.
      EXPECT_GE(pixel[2] + 1, 48);
    }
  }
  int faces = 0;
  // Only a colour found on more than 2000 pixels counts as a face, so shades that cover a few
  // pixels do not add to the number.
  for (const auto& [color, count] : colors) faces += count > 2000;
  EXPECT_GE(faces, 3);
}

// The listing is the scene's commands in the order they run, one a line,
// each read back as the words it lists.
TEST(Listing, ListsTheScenesCommandsInTheOrderTheyRun) {
  // The main list needs no G_ENDDL: G_DL_NOPUSH jumps without a return, so the one in the last
  // list ends the task, still at depth 0. The inner list is called through segment 6, and its
  // vertices follow its four 8-byte commands, at 0x40 + 0x20 = 0x60 in the segment.
  const Scene scene = Parse(R"(
vi-width 320
start main
segment 6 0x100000
dl main at 0x1000
  G_MOVEWORD G_MW_SEGMENT 6 0x100000
  G_DL G_DL_PUSH inner
  G_SETFILLCOLOR 0 0 31 1
  G_DL G_DL_NOPUSH last
dl inner in 6 at 0x40
  G_VTX 0 3 verts
  G_TRI1 0 1 2
  G_TRI1 2 1 0
  G_ENDDL
vertices verts
  0 0 0  255 0 0
  100 0 0  0 255 0
  0 100 0  0 0 255
dl last at 0x2000
  G_FILLRECT 0 0 10 10
  0xE4 0x000001 0x00000002
  G_SETTIMG 0x700000 0x06000200
  G_SETTILE 0x100000 0x07000000
  G_RDPLOADSYNC
  G_ENDDL
)");
  const Replayed replayed = Replay(scene);
  ASSERT_EQ(replayed.commands.size(), 1u);
  // Each line holds the depth, the resolved address, the two words and the text, indented by two
  // more spaces per depth. Names come out as addresses, and the raw 0xE4 line comes out under its
  // command name. Triangle indices are stored times ten, so 0 1 2 reads 00000A14.
  const std::vector<std::string> expected = {
      "0 0x00001000 BC001806 00100000  G_MOVEWORD G_MW_SEGMENT 6 0x100000",
      "0 0x00001008 06000000 06000040  G_DL G_DL_PUSH 0x06000040",
      "1 0x00100040 04200030 06000060    G_VTX 0 3 0x06000060",
      "1 0x00100048 BF000000 00000A14    G_TRI1 0 1 2",
      "1 0x00100050 BF000000 00140A00    G_TRI1 2 1 0",
      "1 0x00100058 B8000000 00000000    G_ENDDL",
      "0 0x00001010 F7000000 003F003F  G_SETFILLCOLOR 0 0 31 1",
      "0 0x00001018 06010000 00002000  G_DL G_DL_NOPUSH 0x00002000",
      "0 0x00002000 F6028028 00000000  G_FILLRECT 0 0 10 10",
      "0 0x00002008 E4000001 00000002  G_TEXRECT 0x000001 0x00000002",
      "0 0x00002010 FD700000 06000200  G_SETTIMG 0x700000 0x06000200  # G_IM_FMT_IA G_IM_SIZ_16b, width 1, image "
      "0x00100200",
      "0 0x00002018 F5100000 07000000  G_SETTILE 0x100000 0x07000000  # tile 7, G_IM_FMT_RGBA G_IM_SIZ_16b, line 0, "
      "tmem 0x000, palette 0, t: clamp/mirror 0 mask 0 shift 0, s: clamp/mirror 0 mask 0 shift 0",
      "0 0x00002020 E6000000 00000000  G_RDPLOADSYNC",
      "0 0x00002028 B8000000 00000000  G_ENDDL",
  };
  // One context serves the whole listing, in running order: the image address 0x00100200 noted at
  // G_SETTIMG depends on the segment that the first command set.
  ListingContext context;
  std::vector<std::string> listed;
  for (const Command& command : replayed.commands[0]) {
    listed.push_back(ListingLine(context, command.depth, command.address, command.w0, command.w1));
  }
  EXPECT_EQ(listed, expected);

  // The scene's blocks laid out as words by byte address, to check that each reported command
  // really lies at the address reported with it.
  std::map<uint32_t, uint32_t> memory;
  for (const MemoryBlock& block : scene.frames[0].blocks) {
    for (size_t i = 0; i < block.words.size(); ++i) memory[block.address + 4 * i] = block.words[i];
  }
  for (const Command& command : replayed.commands[0]) {
    const std::string text = DescribeCommand(command.w0, command.w1);
    EXPECT_EQ(memory[command.address], command.w0) << text;
    EXPECT_EQ(memory[command.address + 4], command.w1) << text;
    // The text alone, without the listing's columns, has to parse back to the same two words. It
    // refers to other lists and data by number, so it needs nothing else from the scene.
    const Scene again = Parse("vi-width 320\nstart 0\ndl at 0\n  " + text + "\n");
    EXPECT_EQ(again.frames[0].blocks[0].words, std::vector<uint32_t>({command.w0, command.w1})) << text;
  }
}

// A folder of this process's own: two runs of the suite on one machine (a
// plain build and a sanitized one, two checkouts) must not share one. The
// folders go when the tests are done.
std::vector<fs::path>& MadeFolders() {
  // Built at the first call and shared by reference, so FreshDir and the removal at the end work
  // on the same list, whatever the order of static initialization.
  static std::vector<fs::path> folders;
  return folders;
}

// A gtest environment is torn down once, after the last test has run, so the folders are there for
// as long as any test may need them.
class FolderRemoval : public testing::Environment {
 public:
  void TearDown() override {
    for (const fs::path& folder : MadeFolders()) fs::remove_all(folder);
  }
};
// The variable exists for the sake of the call, which registers the environment before main starts
// the tests. gtest takes ownership of the object, so nothing here deletes it.
testing::Environment* const folderRemoval = testing::AddGlobalTestEnvironment(new FolderRemoval);

// Makes an empty folder under gtest's temporary folder and notes it for removal. A folder of the
// same name, left by an earlier process with the same ID, is emptied first; for that reason two
// tests in one run must not share a name while either still needs its files.
fs::path FreshDir(const std::string& name) {
  const fs::path dir = fs::path(testing::TempDir()) / ("vexto_replay_" + name + "_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  MadeFolders().push_back(dir);
  return dir;
}

// The temporary stream is closed at the end of the statement, so the file is written out before
// the tool is run on it. Binary mode keeps captures and images byte for byte.
void WriteFile(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Counts the PNG files directly in the folder; those in its subfolders are not seen.
size_t PngFiles(const fs::path& dir) {
  size_t count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) count += entry.path().extension() == ".png";
  return count;
}

TEST(Tool, WritesEachFrameAsAPng) {
  const fs::path dir = FreshDir("pngs");
  WriteFile(dir / "two.scene", TwoFrames);
  const ToolRun run = RunTool(dir, "two.scene -o 'frame-%02d.png' --contact-sheet sheet.png");
  ASSERT_EQ(run.status, 0) << run.err;
  const Rgb colors[] = {{255, 0, 0}, {0, 255, 0}};
  for (int n = 1; n <= 2; ++n) {
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(ReadPng((dir / ("frame-0" + std::to_string(n) + ".png")).string(), &image, &error)) << error;
    EXPECT_EQ(image.width, 640u);
    EXPECT_EQ(image.height, 480u);
    for (auto [x, y] : {std::pair{0u, 0u}, {639u, 479u}, {320u, 240u}}) {
      EXPECT_TRUE(Near(Pixel(image, x, y), colors[n - 1])) << n << " " << Describe(Pixel(image, x, y));
      EXPECT_EQ(Pixel(image, x, y)[3], 255);
    }
  }
  RgbaImage sheet;
  ASSERT_TRUE(ReadPng((dir / "sheet.png").string(), &sheet));
  // Each frame takes 328 columns after the first 8, which makes 664 for two. Column 8 + 328 + 10 =
  // 346 therefore lies in the second frame's picture.
  EXPECT_EQ(sheet.width, 8u + 2 * 328);
  EXPECT_TRUE(Near(Pixel(sheet, 8 + 328 + 10, 20), colors[1]));

  // Only the frames asked for are written, under the default name.
  const ToolRun second = RunTool(dir, "two.scene --frames 2");
  ASSERT_EQ(second.status, 0) << second.err;
  // The number in the name is the frame's number in the input, not a count of the files written:
  // frame 2 alone still becomes 002.
  EXPECT_TRUE(fs::exists(dir / "two-002.png"));
  EXPECT_FALSE(fs::exists(dir / "two-001.png"));
}

TEST(Tool, ListsTheCommandsWithoutWritingPictures) {
  const fs::path dir = FreshDir("list");
  WriteFile(dir / "two.scene", TwoFrames);
  const ToolRun run = RunTool(dir, "--list two.scene");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(PngFiles(dir), 0u);
  // Each command's number in the frame, and each draw's beside the command
  // that made it.
  const std::string frame = R"(# draw 1: the depth clear
0 0x00001000 ED000000 005003C0  G_SETSCISSOR 0 0 320 240  # 1
0 0x00001008 06000000 00002000  G_DL G_DL_PUSH 0x00002000  # 2
1 0x00002000 F7000000 %s    G_SETFILLCOLOR %s  # 3
1 0x00002008 B8000000 00000000    G_ENDDL  # 4
0 0x00001010 F64FC3BC 00000000  G_FILLRECT 0 0 319 239  # 5, draw 2
0 0x00001018 B8000000 00000000  G_ENDDL  # 6
)";
  // Each find meets the first %s still left, so the words have to be filled in before the
  // channels. The frames differ in nothing else: 31 0 0 1 packs to F801 and 0 31 0 1 to 07C1, each
  // repeated in the upper half.
  auto fill = [&](const char* words, const char* channels) {
    std::string text = frame;
    text.replace(text.find("%s"), 2, words);
    text.replace(text.find("%s"), 2, channels);
    return text;
  };
  EXPECT_EQ(run.out, "# frame 1: task at 0x00001000, VI width 320\n" + fill("F801F801", "31 0 0 1") +
                         "# frame 2: task at 0x00001000, VI width 320\n" + fill("07C107C1", "0 31 0 1"));
  EXPECT_EQ(run.err, "");  // no progress line when stderr is not a terminal
}

// Writes each word with its most significant byte first, as the console's memory holds it:
// 0x12345678 becomes the bytes 12 34 56 78.
std::string BigEndian(const std::vector<uint32_t>& words) {
  std::string bytes;
  for (uint32_t word : words) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(word >> shift & 0xFF);
  }
  return bytes;
}

TEST(Tool, ReplaysARawRdramImage) {
  const fs::path dir = FreshDir("raw");
  // An image of 0x1000 bytes, which the bounds in the error message below depend on. The list goes
  // in at byte 0x400, word 256, with two words per command.
  std::vector<uint32_t> words(0x1000 / 4);
  const GbiCommand list[] = {gbi_setscissor(0, 0, 320, 240), gbi_setfillcolor(gbi_rgba5551(0, 0, 31, 1)),
                             gbi_fillrect(0, 0, 319, 239), gbi_enddl()};
  for (size_t i = 0; i < 4; ++i) {
    words[0x400 / 4 + 2 * i] = list[i].w0;
    words[0x400 / 4 + 2 * i + 1] = list[i].w1;
  }
  WriteFile(dir / "rdram.bin", BigEndian(words));
  const ToolRun run = RunTool(dir, "--raw rdram.bin --start 0x400 --vi-width 320 -o blue.png");
  ASSERT_EQ(run.status, 0) << run.err;
  RgbaImage image;
  ASSERT_TRUE(ReadPng((dir / "blue.png").string(), &image));
  EXPECT_TRUE(Near(Pixel(image, 100, 100), {0, 0, 255})) << Describe(Pixel(image, 100, 100));

  EXPECT_EQ(run.err, "");

  // Reversing each group of four bytes gives the same image with little-endian words. The tool
  // warns about it but still replays it and succeeds.
  std::string swapped = BigEndian(words);
  for (size_t i = 0; i < swapped.size(); i += 4) std::reverse(swapped.begin() + i, swapped.begin() + i + 4);
  WriteFile(dir / "swapped.bin", swapped);
  const ToolRun turned = RunTool(dir, "--raw swapped.bin --start 0x400 --vi-width 320 -o swapped.png");
  EXPECT_EQ(turned.status, 0);
  // rfind with position 0 can match at the very start alone, so this checks that standard error
  // begins with the warning.
  EXPECT_EQ(turned.err.rfind("vexto-replay: warning: swapped.bin: the image looks byte-swapped", 0), 0u) << turned.err;

  // One command takes 8 bytes, so the last start that fits an image of 0x1000 bytes is 0xFF8;
  // 0x1000 is the first address past the end.
  const ToolRun outside = RunTool(dir, "--raw rdram.bin --start 0x1000 --vi-width 320 -o outside.png");
  EXPECT_EQ(outside.status, 2);
  EXPECT_EQ(outside.err,
            "vexto-replay: rdram.bin: expected a start address from 0 to 0xFF8 at a multiple of 8 (the image holds "
            "0x1000 bytes), found 0x1000\n");
  EXPECT_FALSE(fs::exists(dir / "outside.png"));

  // One word longer than 8 MiB, the smallest whole-word excess over the limit.
  WriteFile(dir / "huge.bin", std::string((8u << 20) + 4, '\0'));
  const ToolRun huge = RunTool(dir, "--raw huge.bin --start 0 --vi-width 320");
  EXPECT_EQ(huge.status, 2);
  EXPECT_NE(huge.err.find("at most 8 MiB"), std::string::npos) << huge.err;
}

// Why a task ended early and what it skipped: one line per task and kind on
// standard error, and the same under the task in a listing.
TEST(Tool, WarnsOfTheCommandLimitAndOfAddressesOutsideRdram) {
  const fs::path dir = FreshDir("warnings");
  WriteFile(dir / "loop.scene", R"(vi-width 320
start loop
dl loop at 0x1000
  G_RDPPIPESYNC
  G_DL G_DL_NOPUSH loop
)");
  const ToolRun loop = RunTool(dir, "loop.scene -o loop.png");
  EXPECT_EQ(loop.status, 0);
  EXPECT_EQ(loop.err, "vexto-replay: task ended by the command limit after 1,048,576 commands (in frame 1)\n");
  EXPECT_TRUE(fs::exists(dir / "loop.png"));

  WriteFile(dir / "outside.scene", R"(vi-width 320
start main
dl main at 0x2000
  G_VTX 0 3 0x900000
  G_VTX 0 3 0x7FFFF8
  G_DL G_DL_PUSH 0x900000
  G_SETSCISSOR 0 0 320 240
  G_ENDDL
)");
  const ToolRun outside = RunTool(dir, "--list outside.scene");
  EXPECT_EQ(outside.status, 0);
  EXPECT_EQ(outside.err,
            "vexto-replay: outside.scene:4: warning: G_VTX reads 0x900000, outside RDRAM (0x800000 bytes): the plugin "
            "skips it\n"
            "vexto-replay: outside.scene:5: warning: G_VTX reads 0x7FFFF8, outside RDRAM (0x800000 bytes): the plugin "
            "skips it\n"
            "vexto-replay: outside.scene:6: warning: G_DL targets 0x900000, outside RDRAM (0x800000 bytes): the task "
            "ends there\n"
            "vexto-replay: G_DL at 0x00002010 targets 0x900000, outside RDRAM (in frame 1)\n"
            "vexto-replay: G_VTX at 0x00002000 reads 0x900000, outside RDRAM: skipped (2 records skipped in "
            "this task) (in frame 1)\n");
  EXPECT_EQ(outside.out, R"(# frame 1: task at 0x00002000, VI width 320
# draw 1: the depth clear
0 0x00002000 04200030 00900000  G_VTX 0 3 0x00900000  # 1
0 0x00002008 04200030 007FFFF8  G_VTX 0 3 0x007FFFF8  # 2
0 0x00002010 06000000 00900000  G_DL G_DL_PUSH 0x00900000  # 3
# frame 1: G_DL at 0x00002010 targets 0x900000, outside RDRAM
# frame 1: G_VTX at 0x00002000 reads 0x900000, outside RDRAM: skipped (2 records skipped in this task)
)");
}

// A game-shaped frame with one G_VTX whose record lies outside RDRAM, the
// frame after it rebuilt the same way: each task's warning is said once at
// the end with its count, as the plugin's messages are, and under each task
// in the listing; a listing of some frames counts every frame's all the same.
TEST(Tool, CountsTheTasksWarningsAsThePluginsMessages) {
  const fs::path dir = FreshDir("counted_warnings");
  std::string scene = "vi-width 320\nstart main\n";
  for (int frame = 0; frame < 300; ++frame) {
    scene += std::string("frame\n") + (frame ? "dl at main\n" : "dl main at 0x1000\n") +
             "  G_SETGEOMETRYMODE G_ZBUFFER|G_SHADE|G_LIGHTING\n  G_RDPPIPESYNC\n  G_SETSCISSOR 0 0 320 240\n"
             "  G_SETFILLCOLOR " + std::to_string(frame % 32) + " 0 0 1\n  G_FILLRECT 0 0 319 239\n"
             "  G_SETCOMBINE 0x127E24 0xFFFFF9FC\n  G_TEXTURE 0x000001 0x80008000\n  G_RDPPIPESYNC\n"
             "  G_VTX 0 3 0x7FFFF8\n  G_ENDDL\n";
  }
  WriteFile(dir / "bad-vtx.scene", scene);
  const std::string warning = "vexto-replay: G_VTX at 0x00001040 reads 0x7FFFF8, outside RDRAM: skipped";
  struct Case {
    const char* arguments;
    std::string err;
  };
  const Case cases[] = {
      {"bad-vtx.scene --hash", warning + " (300 times, first in frame 1, last in frame 300)\n"},
      {"bad-vtx.scene --list --frames 2", warning + " (300 times, first in frame 1, last in frame 300)\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(dir, c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments;
    // The scene's own warning of the G_VTX, once, then the plugin's count.
    const size_t counted = run.err.find(warning);
    ASSERT_NE(counted, std::string::npos) << c.arguments << "\n" << run.err;
    EXPECT_EQ(run.err.substr(counted), c.err) << c.arguments;
  }
  const ToolRun listed = RunTool(dir, "bad-vtx.scene --list --frames 2");
  EXPECT_NE(listed.out.find("# frame 2: G_VTX at 0x00001040 reads 0x7FFFF8, outside RDRAM: skipped\n"),
            std::string::npos)
      << listed.out;
  EXPECT_EQ(listed.out.find("# frame 1: G_VTX"), std::string::npos);
}

// A scene that hits the triangle limit once in frame 1, never in frame 2 and
// twice in frame 3: 32, 3 and 64 triangles in a row.
std::string TriangleLimitScene() {
  auto triangles = [](int count) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "  G_TRI1 0 1 2\n";
    return lines + "  G_ENDDL\n";
  };
  return "vi-width 320\nstart main\ndl main at 0x1000\n  G_VTX 0 3 tri\n  G_DL G_DL_PUSH many\n  G_ENDDL\n"
         "vertices tri at 0x3000\n  -10 -10 0 255 0 0\n  10 -10 0 255 0 0\n  0 10 0 255 0 0\n"
         "dl many at 0x2000\n" + triangles(32) + "frame\nframe\ndl at many\n" + triangles(3) +
         "frame\ndl at many\n" + triangles(64);
}

// The plugin's message comes at every full batch: said once with its count on
// the terminal, and under each task it came in when listed.
TEST(Tool, TellsEachMessageOfThePluginOnceWithItsCount) {
  const fs::path dir = FreshDir("plugin_messages");
  WriteFile(dir / "limit.scene", TriangleLimitScene());
  const std::string told =
      "vexto-replay: Message: Triangle limit hit! (3 times, first in frame 1, last in frame 3)\n";
  setenv("VEXTO_CAPTURE", "limit.vxcap", 1);
  const ToolRun drawn = RunTool(dir, "limit.scene");
  unsetenv("VEXTO_CAPTURE");
  EXPECT_EQ(drawn.status, 0);
  EXPECT_EQ(drawn.err, told);

  const ToolRun listed = RunTool(dir, "limit.scene --list");
  EXPECT_EQ(listed.err, told);
  EXPECT_NE(listed.out.find("G_ENDDL  # 36\n# frame 1: Message: Triangle limit hit!\n# frame 2: task at"), std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("# frame 3: Message: Triangle limit hit! (2 times)\n"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("# frame 2: Message"), std::string::npos);

  const ToolRun info = RunTool(dir, "limit.vxcap --info");
  EXPECT_EQ(info.status, 0);
  EXPECT_EQ(info.err, told);
  const ToolRun once = RunTool(dir, "limit.vxcap --list --frames 3");
  EXPECT_EQ(once.err, told);
}

// A picture that cannot be written whole leaves whatever was at its path:
// the file of an earlier run, or a device node.
TEST(Tool, AFailedWriteLeavesWhatWasAtThePath) {
  const fs::path dir = FreshDir("failed_write");
  WriteFile(dir / "two.scene", TwoFrames);
  WriteFile(dir / "frame.png", "an earlier picture");
  // Past a size limit of 1 KiB a write fails with EFBIG instead of a signal.
  const ToolRun limited = RunTool(dir, "two.scene --frames 1 -o frame.png", "trap '' XFSZ; ulimit -f 1;");
  EXPECT_EQ(limited.status, 3);
  EXPECT_EQ(limited.err, "vexto-replay: cannot write frame.png: File too large\n");
  EXPECT_EQ(ReadFile(dir / "frame.png"), "an earlier picture");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
  // Sorted because a directory is listed in no particular order. The exact list also shows that no
  // partly written file was left beside the picture.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"err.txt", "frame.png", "out.txt", "two.scene"}));

  // The node's type and device number, noted before the runs. If the tool had put a regular file
  // in its place, the S_ISCHR check after each run would fail.
  struct stat before {};
  ASSERT_EQ(stat("/dev/full", &before), 0);
  ASSERT_TRUE(S_ISCHR(before.st_mode));
  for (const char* arguments : {"two.scene --frames 1 -o /dev/full", "two.scene --list --contact-sheet /dev/full"}) {
    SCOPED_TRACE(arguments);
    const ToolRun full = RunTool(dir, arguments);
    EXPECT_EQ(full.status, 3);
    EXPECT_NE(full.err.find("cannot write /dev/full: No space left on device"), std::string::npos) << full.err;
    struct stat after {};
    ASSERT_EQ(stat("/dev/full", &after), 0);
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
  }
}

TEST(Tool, MakesMissingOutputFoldersAndWritesOpaquePictures) {
  const fs::path dir = FreshDir("folders");
  // The left half is drawn; the right half is left as the frame began.
  WriteFile(dir / "half.scene", R"(
vi-width 320
start main
dl main at 0x1000
  G_SETSCISSOR 0 0 320 240
  G_SETFILLCOLOR 31 0 0 1
  G_FILLRECT 0 0 159 239
  G_ENDDL
frame
frame
)");
  const ToolRun run = RunTool(dir, "half.scene -o 'shots/f-%02d.png' --contact-sheet sheets/of/all.png");
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"shots/f-01.png", "shots/f-02.png", "sheets/of/all.png"}) {
    RgbaImage image;
    std::string error;
    ASSERT_TRUE(ReadPng((dir / name).string(), &image, &error)) << name << ": " << error;
    // Column 620 in a 640-wide frame, well inside the right half that nothing drew. Its alpha must
    // be 255 as well, or a viewer would show that part as transparent.
    const uint8_t* undrawn = Pixel(image, image.width - 20, image.height / 2);
    EXPECT_EQ(std::vector<uint8_t>(undrawn, undrawn + 4), (std::vector<uint8_t>{0, 0, 0, 255})) << name;
    EXPECT_EQ(Pixel(image, 20, image.height / 2)[3], 255) << name;
  }
}

// The first field names both the test and its folder, so it holds letters, digits and underscores
// only and differs from case to case.
struct ExitCase {
  const char* what;
  const char* arguments;
  int status;
  const char* message;  // part of standard error
};

// gtest finds this overload by the argument's type and uses it to show a case by its command line
// rather than as raw bytes.
void PrintTo(const ExitCase& exit, std::ostream* out) { *out << exit.arguments; }

class ExitCodes : public testing::TestWithParam<ExitCase> {};

// The path of a library this process has loaded: a library that is no plugin.
std::string LoadedLibraryPath(const char* name) {
  void* library = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
  link_map* map = nullptr;
  if (!library || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0) return name;
  const std::string path = map->l_name;
  dlclose(library);
  return path;
}

TEST_P(ExitCodes, TellSuccessBadInputAndPluginFailureApart) {
  const fs::path dir = FreshDir(std::string("exit_") + GetParam().what);
  WriteFile(dir / "two.scene", TwoFrames);
  WriteFile(dir / "bad.scene", "dl main at 0x1000\n  G_SETFILLCOLOR 32 0 0 1\n");
  WriteFile(dir / "two.scene.vxcap", TwoFrames);
  WriteFile(dir / "screenshot", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
  WriteFile(dir / "rom.z64", std::string("\x80\x37\x12\x40\0\0\0\x0F", 8));
  WriteFile(dir / "noise.scene", std::string("\x01\xFE\x1B[2J\n", 6));
  std::string arguments = GetParam().arguments;
  if (const size_t at = arguments.find("LIBM"); at != std::string::npos) arguments.replace(at, 4, LoadedLibraryPath("libm.so.6"));
  const ToolRun run = RunTool(dir, arguments);
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  if (run.status != 0) EXPECT_EQ(PngFiles(dir), 0u);
  // Bytes that are not text are shown as \xNN, never sent to the terminal.
  for (const char c : run.err) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExitCodes,
    testing::Values(
        ExitCase{"done", "two.scene", 0, ""},
        ExitCase{"help", "--help", 0, ""},
        ExitCase{"no_input", "", 2, "expected a scene file, a capture or --raw IMAGE"},
        ExitCase{"foreign_capture", "two.scene.vxcap", 2,
                 "two.scene.vxcap: byte 0: expected a capture, which starts with the 8 bytes"},
        ExitCase{"tolerance_alone", "two.scene --tolerance 2", 2, "--tolerance belongs to --expect"},
        ExitCase{"unknown_option", "--sideways two.scene", 2, "unknown option --sideways"},
        ExitCase{"bad_scene", "bad.scene", 2,
                 "vexto-replay: bad.scene:2: expected the fill colour's red (0 to 31), found '32'"},
        ExitCase{"missing_scene", "none.scene", 2, "none.scene: cannot be read: No such file or directory"},
        ExitCase{"folder_as_scene", ".", 2, "vexto-replay: .: is a folder, not a file"},
        ExitCase{"folder_as_image", "--raw . --start 0 --vi-width 320", 2, "vexto-replay: .: is a folder, not a file"},
        ExitCase{"frame_beyond", "two.scene --frames 3", 2, "frame 3 is asked for, but the input has 2 frames"},
        ExitCase{"frame_zero", "two.scene --frames 0", 2, "frames count from 1, found '0'"},
        ExitCase{"range_downward", "two.scene --frames 2-1", 2,
                 "a range of frames runs upward, found '2-1' (for those frames: 1-2)"},
        ExitCase{"picture_as_input", "screenshot", 2, "vexto-replay: screenshot: a PNG picture, not a scene or a capture"},
        ExitCase{"rom_as_input", "rom.z64", 2, "rom.z64: a Nintendo 64 ROM (.z64), which the emulator runs, not a"},
        ExitCase{"binary_as_scene", "noise.scene", 2, "'start'), found '\\x01\\xFE\\x1B[2J'"},
        ExitCase{"one_file_two_frames", "two.scene -o one.png", 2, "put %d in it"},
        ExitCase{"raw_without_start", "--raw x.bin --vi-width 320", 2, "--raw needs --start ADDRESS"},
        ExitCase{"no_plugin", "two.scene --plugin /nonexistent/vexto-opengl.so", 4, "cannot load the plugin"},
        ExitCase{"not_a_plugin", "two.scene --plugin LIBM", 4, "does not export GetDllInfo"},
        ExitCase{"both_inputs", "--raw x.bin two.scene", 2, "not both: found 'two.scene' and --raw x.bin"},
        ExitCase{"folder_under_a_file", "two.scene -o two.scene/frame-%d.png", 3,
                 "cannot write two.scene/frame-1.png: cannot make the folder two.scene: two.scene is a file, not a "
                 "folder"}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.what); });

fs::path CapturedTwoFrames(const std::string& name);

// What a message says it found is what is there: an empty file, a folder,
// the first bytes of a file that is no picture; and a path that names a
// folder, where a file goes, is refused with nothing made, not even the folder.
TEST(Tool, EachMessageNamesWhatItFound) {
  const fs::path dir = CapturedTwoFrames("named_found");
  WriteFile(dir / "empty.vxcap", "");
  WriteFile(dir / "empty.png", "");
  WriteFile(dir / "text.png", "hello\n");
  fs::create_directories(dir / "refs");
  struct Case {
    const char* arguments;
    int status;
    std::string said;         // on standard output or standard error
    const char* neverMade;  // a path the run must not make
  };
  const std::string magic = "expected a capture, which starts with the 8 bytes 56 58 43 41 50 0D 0A 1A (\"VXCAP\"), ";
  const Case cases[] = {
      {"empty.vxcap", 2, "vexto-replay: empty.vxcap: byte 0: " + magic + "found an empty file\n", nullptr},
      {"two.vxcap --frames 1 --expect refs", 1, "frame 1: cannot read the picture refs: a folder, not a PNG picture\n",
       nullptr},
      {"two.vxcap --frames 1 --expect empty.png", 1,
       "frame 1: cannot read the picture empty.png: an empty file, not a PNG picture\n", nullptr},
      {"two.vxcap --frames 1 --expect text.png", 1,
       "frame 1: cannot read the picture text.png: not a PNG picture: the file starts with 68 65 6C 6C 6F 0A and ends "
       "there\n",
       nullptr},
      {"two.vxcap --frames 1 -o out/", 3,
       "vexto-replay: cannot write out/: the name ends with /, as a folder's does, where a file's is expected\n", "out"},
      {"two.vxcap --frames 1 -o refs", 3,
       "vexto-replay: cannot write refs: it is a folder, where a file's name is expected\n", nullptr},
      {"two.vxcap --hash --contact-sheet sheet/", 3,
       "vexto-replay: cannot write sheet/: the name ends with /, as a folder's does, where a file's is expected\n",
       "sheet"},
      {"two.vxcap --write-capture trimmed/", 3,
       "vexto-replay: cannot write trimmed/: the name ends with /, as a folder's does, where a file's is expected\n",
       "trimmed"},
      {"two.vxcap --report live-1.png", 3,
       "vexto-replay: cannot write live-1.png/frames: cannot make the folder live-1.png/frames: live-1.png is a file, "
       "not a folder\n",
       nullptr},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(dir, c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
    EXPECT_NE((run.out + run.err).find(c.said), std::string::npos) << c.arguments << "\n" << run.out << run.err;
    if (c.neverMade) EXPECT_FALSE(fs::exists(dir / c.neverMade)) << c.arguments;
  }
}

#ifdef VEXTO_MUPEN64PLUS_PLUGIN_PATH
TEST(Tool, TheMupen64plusBuildAsPluginIsNamedWithWhatToGiveInstead) {
  const fs::path dir = FreshDir("mupen64plus_plugin");
  WriteFile(dir / "two.scene", TwoFrames);
  const ToolRun run = RunTool(dir, "two.scene --plugin " VEXTO_MUPEN64PLUS_PLUGIN_PATH);
  EXPECT_EQ(run.status, 4);
  EXPECT_NE(run.err.find("does not export GetDllInfo: " VEXTO_MUPEN64PLUS_PLUGIN_PATH
                         " is the plugin built for mupen64plus, which only the emulator loads; give vexto-opengl.so"),
            std::string::npos)
      << run.err;
}
#endif

TEST(Tool, VersionIsTheRelease) {
  const ToolRun run = RunTool(FreshDir("version"), "--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "vexto-replay (Vexto's OpenGL) 0.01a\n");
}

TEST(Tool, HelpDescribesTheOptionsAndExitCodes) {
  const fs::path dir = FreshDir("help");
  const ToolRun run = RunTool(dir, "-h");
  ASSERT_EQ(run.status, 0);
  for (const char* part : {"Usage: vexto-replay", "--output", "--frames", "--list", "--plugin", "--raw", "--start",
                           "--vi-width", "--contact-sheet", "--expect", "--tolerance", "CAPTURE", "Exit status"}) {
    EXPECT_NE(run.out.find(part), std::string::npos) << part;
  }
}

// The scene of two frames drawn by the tool with capture on: the capture and
// the frames of the live run, as references.
fs::path CapturedTwoFrames(const std::string& name) {
  const fs::path dir = FreshDir(name);
  WriteFile(dir / "two.scene", TwoFrames);
  // The tool is a child process and inherits the variable. The name is relative, so the capture
  // lands in the tool's working folder beside the pictures. It is unset right after the run, so
  // that later runs in the same test do not capture as well.
  setenv("VEXTO_CAPTURE", "two.vxcap", 1);
  const ToolRun live = RunTool(dir, "two.scene -o 'live-%d.png'");
  unsetenv("VEXTO_CAPTURE");
  EXPECT_EQ(live.status, 0) << live.err;
  return dir;
}

TEST(CaptureTool, ReplaysACaptureToTheLiveFramesPixelForPixel) {
  const fs::path dir = CapturedTwoFrames("capture_frames");
  const ToolRun run = RunTool(dir, "two.vxcap -o 'replay-%d.png' --expect 'live-%d.png'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "frame 1: 0 pixels differ from live-1.png\nframe 2: 0 pixels differ from live-2.png\n"
                     "0 of 2 frames differ from live-%d.png\n");
  for (const char* n : {"1", "2"}) {
    EXPECT_EQ(ReadImage(dir / ("replay-" + std::string(n) + ".png")).pixels,
              ReadImage(dir / ("live-" + std::string(n) + ".png")).pixels);
  }
  EXPECT_FALSE(fs::exists(dir / "replay-1-diff.png"));
}

TEST(CaptureTool, ListsTheTasksOfACaptureAsOfTheLiveScene) {
  const fs::path dir = CapturedTwoFrames("capture_list");
  const ToolRun scene = RunTool(dir, "--list two.scene");
  const ToolRun capture = RunTool(dir, "--list two.vxcap");
  ASSERT_EQ(capture.status, 0) << capture.err;
  EXPECT_EQ(capture.out, scene.out);
  EXPECT_EQ(PngFiles(dir), 2u);  // the live frames alone
}

// A reference changed on purpose: the frame differs, by as many pixels as
// were changed, and the difference picture shows them; a tolerance as large
// as the change lets it pass.
TEST(CaptureTool, ExpectFindsAReferenceChangedOnPurpose) {
  const fs::path dir = CapturedTwoFrames("capture_expect");
  RgbaImage reference = ReadImage(dir / "live-2.png");
  for (uint32_t x = 100; x < 110; ++x) reference.pixels[(200 * reference.width + x) * 4 + 1] -= 3;
  ASSERT_TRUE(WritePng((dir / "live-2.png").string(), reference));

  const ToolRun run = RunTool(dir, "two.vxcap -o 'replay-%d.png' --expect 'live-%d.png'");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out,
            "frame 1: 0 pixels differ from live-1.png\n"
            "frame 2: 10 pixels differ from live-2.png, shown in replay-2-diff.png\n"
            "frame 2: the differing pixels were written by draw 2 (fill rectangle, command 5: G_FILLRECT 0 0 319 "
            "239): 10\n"
            "1 of 2 frames differs from live-%d.png, the most frame 2 (10 pixels)\n");
  const RgbaImage difference = ReadImage(dir / "replay-2-diff.png");
  size_t red = 0;
  for (size_t i = 0; i < difference.pixels.size(); i += 4) {
    red += difference.pixels[i] == 255 && difference.pixels[i + 1] == 0 && difference.pixels[i + 2] == 0;
  }
  EXPECT_EQ(red, 10u);
  EXPECT_TRUE(Near(Pixel(difference, 105, 200), {255, 0, 0}));
  EXPECT_FALSE(fs::exists(dir / "replay-1-diff.png"));

  fs::remove(dir / "replay-2-diff.png");
  const ToolRun tolerant = RunTool(dir, "two.vxcap -o 'replay-%d.png' --expect 'live-%d.png' --tolerance 3");
  EXPECT_EQ(tolerant.status, 0) << tolerant.err;
  EXPECT_FALSE(fs::exists(dir / "replay-2-diff.png"));
  EXPECT_EQ(RunTool(dir, "two.vxcap -o 'replay-%d.png' --expect 'live-%d.png' --tolerance 2").status, 1);

  const ToolRun missing = RunTool(dir, "two.vxcap -o 'replay-%d.png' --expect 'none-%d.png'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("frame 1: cannot read the picture none-1.png"), std::string::npos) << missing.out;

  // The last line sums the frames up, whatever each found.
  struct Case {
    const char* arguments;
    const char* last;
  };
  const Case cases[] = {
      {"--expect 'live-%d.png' --tolerance 3", "0 of 2 frames differ from live-%d.png\n"},
      {"--expect 'live-%d.png' --frames 2", "1 of 1 frame differs from live-%d.png, the most frame 2 (10 pixels)\n"},
      {"--expect 'none-%d.png'", "2 of 2 frames differ from none-%d.png; 2 of them with no picture that could be read\n"},
      {"--expect 'live-2.png' --frames 1", "1 of 1 frame differs from live-2.png, the most frame 1 (307,200 pixels)\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(dir, "two.vxcap -o 'replay-%d.png' " + std::string(c.arguments));
    const std::string last = c.last;
    ASSERT_GE(run.out.size(), last.size()) << run.out;
    EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last) << c.arguments << "\n" << run.out;
  }
}

// Cut inside the second frame: the first is written, the second is not, and
// the error names the file and the byte.
TEST(CaptureTool, ACaptureCutShortGivesStatus2AfterTheWholeFramesBeforeTheCut) {
  const fs::path dir = CapturedTwoFrames("capture_cut");
  const std::string whole = ReadFile(dir / "two.vxcap");
  WriteFile(dir / "cut.vxcap", whole.substr(0, whole.size() - 20));
  const ToolRun run = RunTool(dir, "cut.vxcap -o 'cut-%d.png'");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("vexto-replay: cut.vxcap: byte "), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(dir / "cut-1.png"));
  EXPECT_FALSE(fs::exists(dir / "cut-2.png"));
}

// The longest start of the capture that reads whole but ends after a task
// whose frame was never shown.
std::string CutAfterATask(const std::string& whole) {
  // Tries shorter and shorter starts of the file, so the first that fits is the longest. A cut
  // inside a record shows up as damage, which leaves cuts between records; among those, the last
  // event must be a task, meaning that the frame's presentation was cut off.
  for (size_t length = whole.size(); length > 0; --length) {
    Capture capture;
    ParseCapture({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)}, "cut", &capture);
    const std::vector<CaptureEvent> events = CaptureEvents(capture);
    if (capture.damage.empty() && !events.empty() && events.back().type == ProcessDListRecord) {
      return whole.substr(0, length);
    }
  }
  return {};
}

// The tasks after the last frame are said once where they are told (--info),
// and in a replay only where a frame is asked for past the last.
TEST(CaptureTool, ACaptureCutBetweenATaskAndItsFrameSaysSoOnlyWhereItMatters) {
  const fs::path dir = CapturedTwoFrames("capture_cut_after_task");
  const std::string cut = CutAfterATask(ReadFile(dir / "two.vxcap"));
  ASSERT_FALSE(cut.empty());
  WriteFile(dir / "cut.vxcap", cut);
  const std::string after = "after frame 1: 1 task of a frame never shown, which runs but gives no picture";
  const ToolRun run = RunTool(dir, "cut.vxcap -o 'cut-%d.png'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(fs::exists(dir / "cut-1.png"));
  EXPECT_FALSE(fs::exists(dir / "cut-2.png"));
  struct Case {
    const char* arguments;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {"cut.vxcap --hash", 0, ""},
      {"cut.vxcap --list --frames 1", 0, ""},
      {"cut.vxcap --frames 2", 2, "vexto-replay: frame 2 is asked for, but the input has 1 frame; " + after + "\n"},
      {"cut.vxcap --state 2:1", 2, "vexto-replay: frame 2 is asked for, but the input has 1 frame; " + after + "\n"},
      {"cut.vxcap --frames 1-x", 2, "vexto-replay: expected frames as N or N-M separated by commas, found '1-x'\n"},
  };
  for (const Case& c : cases) {
    const ToolRun other = RunTool(dir, c.arguments);
    EXPECT_EQ(other.status, c.status) << c.arguments << "\n" << other.err;
    EXPECT_EQ(other.err, c.err) << c.arguments;
  }
  // --info counts frames as the replay does, and says it once, there.
  const ToolRun info = RunTool(dir, "cut.vxcap --info");
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.err, "");
  EXPECT_NE(info.out.find("frames 1, tasks 2, commands 12\n" + after + "\n"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find(after), info.out.rfind(after)) << info.out;
}

TEST(CaptureTool, FramesAskedForPastTheDamageNameTheDamage) {
  const fs::path dir = CapturedTwoFrames("capture_damage_frames");
  const std::string whole = ReadFile(dir / "two.vxcap");
  WriteFile(dir / "cut.vxcap", whole.substr(0, whole.size() - 20));
  const ToolRun run = RunTool(dir, "cut.vxcap --frames 2");
  EXPECT_EQ(run.status, 2);
  // Both messages are needed: the first tells where the file is damaged, the second why the frame
  // asked for is out of reach, with the count of frames that are whole.
  EXPECT_NE(run.err.find("vexto-replay: cut.vxcap: byte "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("vexto-replay: frame 2 is asked for, but the input has 1 frame whole before the damage"),
            std::string::npos)
      << run.err;
}

// A pipe, named or given as standard input (-), holds the same capture or
// scene as the file: the same pictures.
TEST(CaptureTool, PipesAndStandardInputReadAsFiles) {
  const fs::path dir = CapturedTwoFrames("capture_pipes");
  WriteFile(dir / "two.scene", TwoFrames);
  for (const char* input : {"two.vxcap", "two.scene"}) {
    SCOPED_TRACE(input);
    ASSERT_EQ(RunTool(dir, std::string(input) + " -o 'file-%d.png'").status, 0);
    // Goes in front of the tool's command line, which makes the file's content its standard input
    // through a pipe. The pictures from the named file, written just before, are the reference.
    const std::string pipe = std::string("cat ") + input + " |";
    for (const char* name : {"-", "/dev/stdin"}) {
      const ToolRun run = RunTool(dir, std::string(name) + " -o 'piped-%d.png'", pipe);
      ASSERT_EQ(run.status, 0) << name << ": " << run.err;
      for (const char* frame : {"1", "2"})
        EXPECT_EQ(ReadFile(dir / ("piped-" + std::string(frame) + ".png")),
                  ReadFile(dir / ("file-" + std::string(frame) + ".png")))
            << name << ", frame " << frame;
    }
  }
  EXPECT_EQ(RunTool(dir, "- < two.scene").status, 0);
  // Input without a file name takes stdin as the stem of its default output names.
  EXPECT_TRUE(fs::exists(dir / "stdin-001.png"));
}

TEST(Tool, APercentSignInTheInputsNameStaysInTheDefaultOutput) {
  const fs::path dir = FreshDir("percent");
  WriteFile(dir / "100%.scene", TwoFrames);
  // In an output pattern a percent sign introduces the frame's number, so one that comes from the
  // input's name has to be kept as it is.
  const ToolRun run = RunTool(dir, "'100%.scene'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / "100%-001.png"));
  EXPECT_TRUE(fs::exists(dir / "100%-002.png"));
}

// On a terminal (script gives the tool one), the progress counts no frame
// past the last: the tasks after a capture's last whole frame have none.
TEST(CaptureTool, ProgressCountsNoFramePastTheLast) {
  const fs::path dir = CapturedTwoFrames("capture_progress");
  WriteFile(dir / "cut.vxcap", CutAfterATask(ReadFile(dir / "two.vxcap")));
  // The sanitized run's preloads are the tool's: script, not built with them,
  // would report its own leaks.
  const char* preload = std::getenv("LD_PRELOAD");
  // With -e, script passes on the tool's exit status, so the check of system below covers the tool
  // too. Its own record goes to /dev/null, and what the tool writes to the terminal ends up in
  // terminal.txt. An unset LD_PRELOAD is passed on as an empty one.
  const std::string command = "cd '" + dir.string() + "' && env -u LD_PRELOAD script -qec \"LD_PRELOAD='" +
                              (preload ? preload : "") + "' exec '" VEXTO_REPLAY_PATH
                              "' cut.vxcap -o p-%d.png\" /dev/null >terminal.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string terminal = ReadFile(dir / "terminal.txt");
  EXPECT_NE(terminal.find("frame 1 of 1"), std::string::npos) << terminal;
  EXPECT_EQ(terminal.find("frame 2 of 1"), std::string::npos) << terminal;
}

// Every library scene drawn with capture on, then its capture replayed: the
// same frames, pixel for pixel, on the same Mesa.
TEST(CaptureReplay, DrawsEveryLibrarySceneAsTheLiveRunDrewIt) {
  const TemporaryPath path("replay_test.vxcap");
  for (const Scene& scene : LibraryScenes()) {
    SCOPED_TRACE(scene.name);
    std::vector<RgbaImage> live, replayed;
    ReplayHooks hooks;
    hooks.framePresented = [&](size_t, const RgbaImage& image) {
      live.push_back(image);
      return true;
    };
    std::string error;
    setenv("VEXTO_CAPTURE", path.c_str(), 1);
    ASSERT_EQ(ReplayScene(scene, VEXTO_PLUGIN_PATH, hooks, &error), ReplayResult::Done) << error;
    unsetenv("VEXTO_CAPTURE");
    Capture capture;
    ASSERT_TRUE(LoadCapture(path, &capture, &error)) << error;
    ASSERT_EQ(capture.damage, "");
    hooks.framePresented = [&](size_t, const RgbaImage& image) {
      replayed.push_back(image);
      return true;
    };
    ASSERT_EQ(ReplayCaptureFile(capture, VEXTO_PLUGIN_PATH, hooks, &error), ReplayResult::Done) << error;
    ASSERT_EQ(replayed.size(), live.size());
    for (size_t frame = 0; frame < live.size(); ++frame) {
      EXPECT_TRUE(replayed[frame].pixels == live[frame].pixels) << "frame " << frame + 1;
    }
  }
}
}  // namespace

namespace {
// Two games in one run, captured: the first fills the whole frame; the second
// game's first frame fills its left half only, so its right half is whatever
// the new surface held.
constexpr char WholeFrameRed[] = R"(
vi-width 320
start main
dl main at 0x1000
  G_SETSCISSOR 0 0 320 240
  G_SETFILLCOLOR 31 0 0 1
  G_FILLRECT 0 0 319 239
  G_ENDDL
frame
)";
// The list lies at 0x1800, not at 0x1000 like the first game's. The second frame changes no memory
// and runs the same list again, so the two games make three frames in all.
constexpr char LeftHalfGreen[] = R"(
vi-width 320
start main
dl main at 0x1800
  G_SETSCISSOR 0 0 320 240
  G_SETFILLCOLOR 0 31 0 1
  G_FILLRECT 0 0 159 239
  G_ENDDL
frame
frame
)";

fs::path CapturedTwoGames(const std::string& name) {
  const fs::path dir = FreshDir(name);
  const fs::path path = dir / "two-games.vxcap";
  // An absolute path, because the host runs inside the test and the test does not change to this
  // folder.
  setenv("VEXTO_CAPTURE", path.c_str(), 1);
  {
    // One host plays both games, each between its own StartGame and CloseGame, so a single capture
    // holds two games. The inner block destroys the host before the variable is unset and the file
    // is used.
    BundledHost host;
    EXPECT_TRUE(host.Load(VEXTO_PLUGIN_PATH)) << host.Error();
    for (const char* text : {WholeFrameRed, LeftHalfGreen}) {
      host.StartGame();
      RunScene(host, Parse(text));
      host.CloseGame();
    }
  }
  unsetenv("VEXTO_CAPTURE");
  return dir;
}
}  // namespace

// Each replay is a process of its own, as a player's would be: the same
// picture files, byte for byte, and black where the second game's first frame
// draws nothing.
TEST(CaptureTool, ReplaysOfACaptureOfTwoGamesGiveTheSamePicturesEveryTime) {
  const fs::path dir = CapturedTwoGames("same_pictures");
  for (int run = 1; run <= 5; ++run) {
    const ToolRun replay = RunTool(dir, "two-games.vxcap -o 'run" + std::to_string(run) + "-%d.png'");
    ASSERT_EQ(replay.status, 0) << replay.err;
  }
  for (int frame = 1; frame <= 3; ++frame) {
    const std::string first = ReadFile(dir / ("run1-" + std::to_string(frame) + ".png"));
    // Two empty files would compare equal, so this makes sure that there is a picture to compare
    // with.
    ASSERT_FALSE(first.empty());
    for (int run = 2; run <= 5; ++run) {
      EXPECT_TRUE(ReadFile(dir / ("run" + std::to_string(run) + "-" + std::to_string(frame) + ".png")) == first)
          << "frame " << frame << " of run " << run;
    }
  }
  const RgbaImage secondGame = ReadImage(dir / "run1-2.png");
  EXPECT_TRUE(Near(Pixel(secondGame, 100, 240), {0, 255, 0})) << Describe(Pixel(secondGame, 100, 240));
  // The second game fills VI columns 0 to 159, which are 0 to 319 in the picture, so column 320 is
  // the first one left undrawn.
  for (auto [x, y] : {std::pair{320u, 0u}, {639u, 479u}, {500u, 240u}}) {
    EXPECT_TRUE(Near(Pixel(secondGame, x, y), {0, 0, 0})) << x << "," << y << " " << Describe(Pixel(secondGame, x, y));
  }
}

// A replay with capture on writes the capture it replays, byte for byte.
TEST(CaptureTool, AReplayCapturedWritesTheSameBytesBack) {
  const fs::path dir = CapturedTwoGames("round_trip");
  setenv("VEXTO_CAPTURE", "again.vxcap", 1);
  const ToolRun replay = RunTool(dir, "two-games.vxcap -o 'frame-%d.png'");
  unsetenv("VEXTO_CAPTURE");
  ASSERT_EQ(replay.status, 0) << replay.err;
  const std::string original = ReadFile(dir / "two-games.vxcap");
  ASSERT_GT(original.size(), 12u);
  EXPECT_TRUE(ReadFile(dir / "again.vxcap") == original);
}

// A whole capture followed by 5 GiB of nothing (a sparse file): rejected at
// the first byte past the capture, its frames replayed; the reader goes
// through the file one record at a time, so it never holds the rest.
TEST(CaptureTool, AHugeFileIsRejectedAtTheByteWhereItStopsBeingACapture) {
  const fs::path dir = CapturedTwoFrames("capture_huge");
  // The size before the file grows is also the offset of the first added byte. Those bytes are
  // zero, so the reader finds record type 0 there, after both frames have been read.
  const uintmax_t size = fs::file_size(dir / "two.vxcap");
  fs::copy_file(dir / "two.vxcap", dir / "huge.vxcap");
  fs::resize_file(dir / "huge.vxcap", uintmax_t{5} << 30);
  const ToolRun run = RunTool(dir, "huge.vxcap -o 'huge-%d.png'");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "vexto-replay: huge.vxcap: byte " + std::to_string(size) +
                         ": expected a record type from 1 to 8, found 0\n");
  EXPECT_TRUE(fs::exists(dir / "huge-2.png"));
  fs::remove(dir / "huge.vxcap");
}

namespace {
// The capture's game records, each with its window and picture set so.
void PlaceCapturedGames(const fs::path& path, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
                        uint32_t pictureWidth, uint32_t pictureHeight) {
  std::string bytes = ReadFile(path);
  auto* data = reinterpret_cast<uint8_t*>(bytes.data());
  // Walks the records from the end of the file's header. Each starts with its type and, four bytes
  // on, the length of its payload, both little-endian; the file has to be whole for the steps to
  // end exactly at its size.
  for (size_t offset = CaptureHeaderSize; offset < bytes.size();) {
    uint8_t* payload = data + offset + RecordHeaderSize;
    if (GetLittle32(data + offset) == GameRecord) {
      const uint32_t values[] = {width, height, x, y, pictureWidth, pictureHeight};
      // The six values are neighbouring 32-bit fields in this order, from the window's width on.
      // They are overwritten in place, so no length changes and the walk can go on.
      for (size_t i = 0; i < 6; ++i) PutLittle32(payload + GameRecordLayout::WindowWidth + 4 * i, values[i]);
    }
    offset += RecordHeaderSize + GetLittle32(data + offset + 4);
  }
  WriteFile(path, bytes);
}
}  // namespace

// A capture draws in the window it was taken in, the picture where it was:
// a 4:3 picture between bars in a wide window, stretched over it, or at any
// other place, filled; --size puts it in another window, stretched if it
// filled its window, else fitted 4:3.
TEST(CaptureTool, DrawsInTheCapturedWindowOrTheSizeAsked) {
  const fs::path dir = CapturedTwoFrames("capture_window");
  struct Case {
    const char* what;
    std::array<uint32_t, 6> placement;  // window, then the picture
    std::string size;
    uint32_t width, height;
    std::vector<std::pair<uint32_t, uint32_t>> red, black;  // frame 1's pixels, y from the top
  };
  const Case cases[] = {
      {"fitted", {1920, 1080, 240, 0, 1440, 1080}, "", 1920, 1080, {{240, 0}, {1679, 1079}, {960, 540}},
       {{239, 540}, {1680, 540}, {0, 0}}},
      {"stretched", {1920, 1080, 0, 0, 1920, 1080}, "", 1920, 1080, {{0, 0}, {1919, 1079}}, {}},
      {"fitted, resized", {1920, 1080, 240, 0, 1440, 1080}, "--size 800x480", 800, 480, {{80, 0}, {719, 479}},
       {{79, 240}, {720, 240}}},
      {"stretched, resized", {1920, 1080, 0, 0, 1920, 1080}, "--size 800x480", 800, 480, {{0, 0}, {799, 479}}, {}},
      {"placed elsewhere", {640, 480, 80, 0, 480, 480}, "", 640, 480, {{80, 0}, {559, 479}, {320, 240}},
       {{79, 240}, {560, 240}}},
      {"placed elsewhere, from the bottom", {640, 480, 100, 40, 400, 300}, "", 640, 480, {{100, 140}, {499, 439}},
       {{99, 240}, {500, 240}, {300, 139}, {300, 440}}},
      {"placed elsewhere, resized", {640, 480, 80, 0, 480, 480}, "--size 800x480", 800, 480, {{80, 0}, {719, 479}},
       {{79, 240}, {720, 240}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::copy_file(dir / "two.vxcap", dir / "placed.vxcap", fs::copy_options::overwrite_existing);
    const auto& p = c.placement;
    PlaceCapturedGames(dir / "placed.vxcap", p[0], p[1], p[2], p[3], p[4], p[5]);
    // A capture of the replay records the same place, and so the same bytes.
    if (c.size.empty()) setenv("VEXTO_CAPTURE", "again.vxcap", 1);
    const ToolRun run = RunTool(dir, "placed.vxcap -o 'placed-%d.png' " + c.size);
    unsetenv("VEXTO_CAPTURE");
    ASSERT_EQ(run.status, 0) << run.err;
    if (c.size.empty()) EXPECT_TRUE(ReadFile(dir / "again.vxcap") == ReadFile(dir / "placed.vxcap"));
    const RgbaImage frame = ReadImage(dir / "placed-1.png");
    ASSERT_EQ(frame.width, c.width);
    ASSERT_EQ(frame.height, c.height);
    for (auto [x, y] : c.red) EXPECT_TRUE(Near(Pixel(frame, x, y), {255, 0, 0})) << x << "," << y;
    for (auto [x, y] : c.black) EXPECT_TRUE(Near(Pixel(frame, x, y), {0, 0, 0})) << x << "," << y;
  }
  EXPECT_EQ(RunTool(dir, "two.vxcap --size 0x480").status, 2);
  EXPECT_EQ(RunTool(dir, "two.vxcap --size 9000x480").status, 2);
  EXPECT_EQ(RunTool(dir, "two.scene --size 800x600").status, 2);
}

// --info tells the games, where they ran and who wrote the capture, its
// frames, tasks and commands, and its bytes per frame.
TEST(CaptureTool, InfoTellsWhatACaptureHolds) {
  const fs::path dir = CapturedTwoGames("capture_info");
  const ToolRun run = RunTool(dir, "--info two-games.vxcap");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(fs::file_size(dir / "two-games.vxcap"), 1172u);
  const std::string game =
      "  RDRAM 8 MiB, window 640 x 480, picture 640 x 480 at 0,0 (the whole window)\n"
      "  written by " + std::string(PluginName) + " in replay_tool_tests\n"
      "  replayed with RDRAM 8 MiB in a window of 640 x 480, the picture 640 x 480 at 0,0\n";
  // Frame 1: its game record, RomOpen, VI width, memory, task and UpdateScreen;
  // frame 2 the same after RomClosed; frame 3 its task and UpdateScreen.
  EXPECT_EQ(run.out, "two-games.vxcap: capture of format version 2, 1,172 bytes replayed\n"
                     "game 1: \"\", CRCs 00000000 00000000\n" + game +
                     "game 2: \"\", CRCs 00000000 00000000\n" + game +
                     "frames 3, tasks 3, commands 12\n"
                     "bytes per frame: smallest 20, median 212, largest 220\n");
  EXPECT_EQ(PngFiles(dir), 0u);
}

namespace {
using SetCapturedGameExport = void(PLUGIN_CALL*)(const CapturedGame*);

// One game captured by the plugin's own writer, as a host left it with this
// RDRAM, window and picture (a picture of no size: the window's 4:3 fit).
fs::path CapturedAs(const std::string& name, const CapturedGame& game) {
  const fs::path dir = FreshDir(name);
  setenv("VEXTO_CAPTURE", (dir / "game.vxcap").c_str(), 1);
  {
    BundledHost host;
    EXPECT_TRUE(host.Load(VEXTO_PLUGIN_PATH)) << host.Error();
    PLUGIN_INFO info;
    host.Exports().GetDllInfo(&info);
    host.Initiate();
    reinterpret_cast<SetCapturedGameExport>(host.Symbol("SetCapturedGame"))(&game);
    host.Exports().RomOpen();
    RunScene(host, Parse(WholeFrameRed));
    host.CloseGame();
  }
  unsetenv("VEXTO_CAPTURE");
  return dir;
}

// The first game record's bytes from offset at in it set to bytes.
void SetGameRecordBytes(const fs::path& path, size_t at, const std::string& bytes) {
  std::string capture = ReadFile(path);
  for (size_t offset = CaptureHeaderSize; offset < capture.size();) {
    if (GetLittle32(reinterpret_cast<const uint8_t*>(&capture[offset])) == GameRecord) {
      capture.replace(offset + RecordHeaderSize + at, bytes.size(), bytes);
      break;
    }
    offset += RecordHeaderSize + GetLittle32(reinterpret_cast<const uint8_t*>(&capture[offset + 4]));
  }
  WriteFile(path, capture);
}
}  // namespace

// What the writer records of a game, read back by --info value by value: a
// wide window with the picture between bars beside it (x 240), a tall one
// with them above and below (y 240), 4 MiB, and the host.
TEST(CaptureTool, InfoReadsBackEachValueTheWriterRecorded) {
  struct Case {
    const char* what;
    CapturedGame game;
    std::string recorded, replayed;
  };
  const Case cases[] = {
      {"1920 x 1080 with bars", {8u << 20, 1920, 1080, 0, 0, 0, 0, "a host"},
       "  RDRAM 8 MiB, window 1920 x 1080, picture 1440 x 1080 at 240,0\n",
       "RDRAM 8 MiB in a window of 1920 x 1080, the picture 1440 x 1080 at 240,0"},
      {"640 x 960 with bars", {8u << 20, 640, 960, 0, 0, 0, 0, "a host"},
       "  RDRAM 8 MiB, window 640 x 960, picture 640 x 480 at 0,240\n",
       "RDRAM 8 MiB in a window of 640 x 960, the picture 640 x 480 at 0,240"},
      {"4 MiB", {4u << 20, 640, 480, 0, 0, 640, 480, "a host"},
       "  RDRAM 4 MiB, window 640 x 480, picture 640 x 480 at 0,0 (the whole window)\n",
       "RDRAM 4 MiB in a window of 640 x 480, the picture 640 x 480 at 0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = CapturedAs("info_values", c.game);
    const ToolRun run = RunTool(dir, "--info game.vxcap");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("game 1: \"\", CRCs 00000000 00000000\n" + c.recorded + "  written by " +
                           std::string(PluginName) + " in a host\n  replayed with " + c.replayed + "\n"),
              std::string::npos)
        << run.out;
  }
  // --size tells where a replay in another window draws it.
  const fs::path dir = CapturedAs("info_sized", cases[0].game);
  const ToolRun sized = RunTool(dir, "--info game.vxcap --size 800x480");
  ASSERT_EQ(sized.status, 0) << sized.err;
  EXPECT_NE(sized.out.find("  replayed with RDRAM 8 MiB in a window of 800 x 480 (--size), the picture fitted 4:3 in it\n"),
            std::string::npos)
      << sized.out;
}

// A capture's texts reach the terminal escaped: a game name that would clear
// the screen, a writer with a carriage return and bytes that are no text, a
// host that would set the terminal's title.
TEST(CaptureTool, InfoShowsTheCapturesTextsEscaped) {
  const fs::path dir = CapturedAs("info_escaped", {8u << 20, 640, 480, 0, 0, 640, 480, "a host"});
  const fs::path path = dir / "game.vxcap";
  SetGameRecordBytes(path, GameRecordLayout::GameName, std::string("\x1B[2J\x1B[HOWNED \xC2\x9B" "1m") + std::string(3, '\0'));
  SetGameRecordBytes(path, GameRecordLayout::Writer, std::string("\rwriter \xFF\xFE caf\xC3\xA9") + std::string(16, '\0'));
  SetGameRecordBytes(path, GameRecordLayout::Host, std::string("\x1B]0;title\x07") + std::string(22, '\0'));
  const ToolRun run = RunTool(dir, "--info game.vxcap");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("game 1: \"\\x1B[2J\\x1B[HOWNED \\xC2\\x9B1m\", CRCs"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("  written by \\x0Dwriter \\xFF\\xFE caf\xC3\xA9 in \\x1B]0;title\\x07\n"), std::string::npos)
      << run.out;
  for (char c : run.out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << run.out;
}

// A long run of a game that shows one picture a while: the triangle-limit
// scene captured, then its last frame (64 triangles, the limit hit twice)
// shown 20,000 times more, 20 bytes each. --info runs every task, drawing
// none, and counts what the drawn replay counts: each frame's commands and
// the plugin's messages.
TEST(CaptureTool, InfoCountsALongCaptureAsItsReplayRunsIt) {
  const fs::path dir = FreshDir("info_long");
  WriteFile(dir / "limit.scene", TriangleLimitScene());
  setenv("VEXTO_CAPTURE", "limit.vxcap", 1);
  ASSERT_EQ(RunTool(dir, "limit.scene --hash").status, 0);
  unsetenv("VEXTO_CAPTURE");
  const std::string shortCapture = ReadFile(dir / "limit.vxcap");
  Capture capture;
  ParseCapture({shortCapture.begin(), shortCapture.end()}, "limit.vxcap", &capture);
  const std::vector<CaptureEvent> events = CaptureEvents(capture);
  ASSERT_EQ(events.back().type, RomClosedRecord);
  const uint32_t lastTask = events[events.size() - 3].value;
  constexpr size_t Repeats = 20000;
  std::string frame(20, '\0');
  const uint32_t words[5] = {ProcessDListRecord, 4, lastTask, UpdateScreenRecord, 0};
  for (int i = 0; i < 5; ++i) PutLittle32(reinterpret_cast<uint8_t*>(&frame[4 * i]), words[i]);
  std::string repeated;
  for (size_t i = 0; i < Repeats; ++i) repeated += frame;
  const size_t closed = shortCapture.size() - RecordHeaderSize;
  WriteFile(dir / "long.vxcap", shortCapture.substr(0, closed) + repeated + shortCapture.substr(closed));

  const ToolRun before = RunTool(dir, "--info limit.vxcap");
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_NE(before.out.find("frames 3, tasks 3, commands 111\n"), std::string::npos) << before.out;
  const ToolRun run = RunTool(dir, "--info long.vxcap");
  ASSERT_EQ(run.status, 0) << run.err;
  // Frames 1 to 3 run 36, 7 and 68 commands; every frame after them 68.
  EXPECT_NE(run.out.find("frames 20,003, tasks 20,003, commands 1,360,111\nbytes per frame: smallest 20, median 20, "),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.err, "vexto-replay: Message: Triangle limit hit! (40003 times, first in frame 1, last in frame "
                     "20003)\n");
  EXPECT_EQ(PngFiles(dir), 0u);
}

// A window a replay cannot draw in is refused, naming the field, unless
// --size gives one of its own; so is a picture outside its window.
TEST(CaptureTool, RefusesAWindowItCannotDrawInUnlessASizeIsGiven) {
  const fs::path dir = CapturedTwoFrames("capture_refused_window");
  const size_t field = CaptureHeaderSize + RecordHeaderSize + CarriedStateLayout::Size + RecordHeaderSize;
  for (auto [width, height] : {std::pair<uint32_t, uint32_t>{0, 0}, {65535, 65535}, {8193, 8193}, {100000, 1}}) {
    const std::string window = std::to_string(width) + " x " + std::to_string(height);
    SCOPED_TRACE(window);
    fs::copy_file(dir / "two.vxcap", dir / "big.vxcap", fs::copy_options::overwrite_existing);
    PlaceCapturedGames(dir / "big.vxcap", width, height, 0, 0, width, height);
    for (const char* mode : {"", "--info "}) {
      const ToolRun run = RunTool(dir, std::string(mode) + "big.vxcap -o 'big-%d.png'");
      EXPECT_EQ(run.status, 2);
      EXPECT_NE(run.err.find("vexto-replay: big.vxcap: byte " + std::to_string(field + GameRecordLayout::WindowWidth) +
                             ": expected a window of 1 to 8,192 pixels a side and at most 8,294,400 pixels (3840 x "
                             "2160), found " + window + " (--size draws the capture in another window)\n"),
                std::string::npos)
          << run.err;
    }
    EXPECT_FALSE(fs::exists(dir / "big-1.png"));
    ASSERT_EQ(RunTool(dir, "big.vxcap -o 'big-%d.png' --size 640x480").status, 0);
    EXPECT_EQ(ReadImage(dir / "big-1.png").width, 640u);
    fs::remove(dir / "big-1.png");
  }
  PlaceCapturedGames(dir / "big.vxcap", 640, 480, 200, 0, 480, 480);
  const ToolRun outside = RunTool(dir, "big.vxcap");
  EXPECT_EQ(outside.status, 2);
  EXPECT_NE(outside.err.find(": expected a picture of at least 1 x 1 inside the window of 640 x 480, found 480 x 480 "
                             "at 200,0\n"),
            std::string::npos)
      << outside.err;
  EXPECT_EQ(RunTool(dir, "two.vxcap --size 3841x2160").status, 2);
}

// A pipe is read record by record: a capture followed by an endless stream
// of zeros is rejected at the first byte past it, its frames replayed, as
// the same bytes in a file are; read whole first, it would never end. So is
// a scene, to its limit.
TEST(CaptureTool, APipeIsRejectedAtItsFirstFaultyRecord) {
  const fs::path dir = CapturedTwoFrames("capture_endless_pipe");
  const uintmax_t size = fs::file_size(dir / "two.vxcap");
  const ToolRun file = RunTool(dir, "two.vxcap --hash");
  ASSERT_EQ(file.status, 0) << file.err;
  const ToolRun run = RunTool(dir, "- --hash", "(cat two.vxcap; cat /dev/zero) |");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "vexto-replay: /dev/stdin: byte " + std::to_string(size) +
                         ": expected a record type from 1 to 8, found 0\n");
  EXPECT_EQ(run.out, file.out);
  // An endless scene through a pipe is read to the scene's limit, no further.
  const ToolRun scene = RunTool(dir, "- --hash", "yes '# a comment' |");
  EXPECT_EQ(scene.status, 2);
  EXPECT_EQ(scene.err, "vexto-replay: /dev/stdin: expected a scene file of at most 64 MiB, found more\n");
}

// A contact sheet stays within its largest size whatever the frames and
// their window: 61 frames at 3840 x 2160 would need 16 rows of 1920 x 1080
// tiles, more than it takes, and are refused at the first frame; 4 fit.
TEST(CaptureTool, AContactSheetLargerThanItsLimitIsRefused) {
  const fs::path dir = FreshDir("sheet_limit");
  std::string scene = WholeFrameRed;
  for (int frame = 1; frame < 61; ++frame) scene += "frame\n";
  WriteFile(dir / "many.scene", scene);
  setenv("VEXTO_CAPTURE", "many.vxcap", 1);
  ASSERT_EQ(RunTool(dir, "many.scene --hash").status, 0);
  unsetenv("VEXTO_CAPTURE");
  const ToolRun refused = RunTool(dir, "many.vxcap --size 3840x2160 --hash --contact-sheet sheet.png");
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.err, "vexto-replay: a contact sheet of 61 frames of 3840 x 2160 would be 7,720 x 17,416 pixels, "
                         "more than the 134,217,728 a sheet takes: choose fewer frames with --frames\n");
  EXPECT_EQ(refused.out, "frame 1: " + RunTool(dir, "many.vxcap --size 3840x2160 --hash --frames 1").out.substr(9));
  EXPECT_FALSE(fs::exists(dir / "sheet.png"));
  const ToolRun fits = RunTool(dir, "many.vxcap --size 3840x2160 --frames 1-4 --contact-sheet sheet.png --hash");
  ASSERT_EQ(fits.status, 0) << fits.err;
  EXPECT_EQ(ReadImage(dir / "sheet.png").width, 8u + 4 * (1920 + 8));
}

// A capture of a replay names the plugin that replayed it as its writer,
// and keeps every other byte.
TEST(CaptureTool, ACaptureOfAReplayNamesTheReplayingPluginAsItsWriter) {
  const fs::path dir = CapturedTwoFrames("capture_writer");
  SetGameRecordBytes(dir / "two.vxcap", GameRecordLayout::Writer, std::string("Another plugin v9") + std::string(15, '\0'));
  setenv("VEXTO_CAPTURE", "again.vxcap", 1);
  const ToolRun replay = RunTool(dir, "two.vxcap --hash");
  unsetenv("VEXTO_CAPTURE");
  ASSERT_EQ(replay.status, 0) << replay.err;
  SetGameRecordBytes(dir / "two.vxcap", GameRecordLayout::Writer, std::string(PluginName) + std::string(32 - std::strlen(PluginName), '\0'));
  EXPECT_TRUE(ReadFile(dir / "again.vxcap") == ReadFile(dir / "two.vxcap"));
}

namespace {
// Replays a loaded capture in this process and returns its pictures in the order they were
// presented.
std::vector<RgbaImage> ReplayedFrames(const Capture& capture) {
  std::vector<RgbaImage> frames;
  ReplayHooks hooks;
  hooks.framePresented = [&](size_t, const RgbaImage& image) {
    frames.push_back(image);
    return true;
  };
  std::string error;
  EXPECT_EQ(ReplayCaptureFile(capture, VEXTO_PLUGIN_PATH, hooks, &error), ReplayResult::Done) << error;
  return frames;
}

// Checks the damage as well as the result, since a capture with damage may still load with the
// frames before it.
Capture Loaded(const fs::path& path) {
  Capture capture;
  std::string error;
  EXPECT_TRUE(LoadCapture(path.string(), &capture, &error)) << error;
  EXPECT_EQ(capture.damage, "");
  return capture;
}
}  // namespace

// Two games of game-shaped frames, captured: every frame cut out alone draws
// what it drew in the whole capture, and so does a range cut out by the tool.
TEST(CaptureTool, ATrimmedCaptureDrawsWhatItsFramesDrewInTheOriginal) {
  const fs::path dir = FreshDir("trimmed");
  const fs::path path = dir / "games.vxcap";
  setenv("VEXTO_CAPTURE", path.c_str(), 1);
  {
    BundledHost host;
    ASSERT_TRUE(host.Load(VEXTO_PLUGIN_PATH)) << host.Error();
    // Seven frames in all: 1 to 4 belong to the first game and 5 to 7 to the second.
    for (unsigned frames : {4u, 3u}) {
      host.StartGame();
      RunScene(host, GameFrameScene(frames));
      host.CloseGame();
    }
  }
  unsetenv("VEXTO_CAPTURE");
  const Capture capture = Loaded(path);
  const std::vector<RgbaImage> original = ReplayedFrames(capture);
  ASSERT_EQ(original.size(), 7u);
  for (size_t frame = 1; frame <= original.size(); ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    const fs::path cut = dir / "cut.vxcap";
    std::string error;
    // Frames count from 1 here, and first and last are the same, so the cut holds one frame.
    // Whatever that frame relied on from earlier ones has to come along in the cut for its picture
    // to match.
    ASSERT_TRUE(WriteTrimmedCapture(capture, frame, frame, cut.string(), &error)) << error;
    const Capture trimmed = Loaded(cut);
    EXPECT_EQ(trimmed.frames, 1u);
    const std::vector<RgbaImage> frames = ReplayedFrames(trimmed);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_TRUE(frames[0].pixels == original[frame - 1].pixels);
  }

  // The range crosses from the first game into the second after frame 4, so the cut has to hold
  // both games. It starts at the third frame, hence the offset of 2 in the comparison below.
  const ToolRun run = RunTool(dir, "games.vxcap --frames 3-6 --write-capture out/range.vxcap");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(PngFiles(dir), 0u);
  const std::vector<RgbaImage> range = ReplayedFrames(Loaded(dir / "out/range.vxcap"));
  ASSERT_EQ(range.size(), 4u);
  for (size_t i = 0; i < range.size(); ++i) EXPECT_TRUE(range[i].pixels == original[2 + i].pixels) << "frame " << i + 1;
  // A cut has to be one unbroken range that lies within the capture: 1,3 has a gap, and 8 is past
  // the seventh and last frame.
  EXPECT_EQ(RunTool(dir, "games.vxcap --frames 1,3 --write-capture two.vxcap").status, 2);
  EXPECT_EQ(RunTool(dir, "games.vxcap --frames 6-8 --write-capture two.vxcap").status, 2);
}
