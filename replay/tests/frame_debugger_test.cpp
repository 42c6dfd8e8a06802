// vexto-replay's frame debugger with the built plugin and real Mesa, on a
// game-shaped frame (lighting on through its fill-rectangle clears, texture,
// sync and combiner commands between its draws, its lists rebuilt every
// frame at another address) as a capture, as an RDRAM image, and on the
// demo scene.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "dlist/gbi.h"
#include "files/png_image.h"
#include "replay/outputs/frame_hash.h"
#include "replay/playback/replay.h"
#include "scenes/scene_writer.h"
#include "scenes/scenes.h"
#include "replay/tests/game_frames.h"
#include "replay/tests/tool_run.h"

namespace {
namespace fs = std::filesystem;

// A listed command: its number in the frame, its words, the draw it made.
struct Listed {
  uint32_t number, w0, w1, draw;
};

std::vector<Listed> ParseListing(const std::string& listing) {
  std::vector<Listed> commands;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    Listed command{};
    std::istringstream fields(line);
    std::string depth, address, w0, w1;
    fields >> depth >> address >> w0 >> w1;
    command.w0 = static_cast<uint32_t>(std::stoul(w0, nullptr, 16));
    command.w1 = static_cast<uint32_t>(std::stoul(w1, nullptr, 16));
    const size_t note = line.find("  # ");
    command.number = static_cast<uint32_t>(std::stoul(line.substr(note + 4)));
    const size_t draw = line.find(", draw ", note);
    command.draw = draw == std::string::npos ? 0 : static_cast<uint32_t>(std::stoul(line.substr(draw + 7)));
    commands.push_back(command);
  }
  return commands;
}

uint32_t Opcode(const Listed& command) { return command.w0 >> 24; }

std::string Printed(const char* format, auto... values) {
  char text[160];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// The game-shaped frames as the debugger's inputs: a capture of three frames
// and frame 2 alone as an RDRAM image (its lists at the second address).
class FrameDebugger : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // CTest runs each test in a process of its own, side by side: each has
    // its own folder.
    dir_ = fs::path(testing::TempDir()) / ("vexto_frame_debugger_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const Scene game = GameFrameScene(3);
    setenv("VEXTO_CAPTURE", (dir_ / "game.vxcap").c_str(), 1);
    std::string error;
    const ReplayResult result = ReplayScene(game, VEXTO_PLUGIN_PATH, ReplayHooks{}, &error);
    unsetenv("VEXTO_CAPTURE");
    ASSERT_EQ(result, ReplayResult::Done) << error;

    const SceneFrame& frame = game.frames[1];
    rawArguments_ = WriteRawImage(frame, dir_ / "game.bin", &image_);
  }

  static void TearDownTestSuite() { fs::remove_all(dir_); }

  // The image's word at an RDRAM address.
  static uint32_t ImageWord(uint32_t address) {
    return uint32_t{image_[address]} << 24 | uint32_t{image_[address + 1]} << 16 | uint32_t{image_[address + 2]} << 8 |
           image_[address + 3];
  }

  static fs::path dir_;
  static std::vector<uint8_t> image_;
  static std::string rawArguments_;
};
fs::path FrameDebugger::dir_;
std::vector<uint8_t> FrameDebugger::image_;
std::string FrameDebugger::rawArguments_;

struct Input {
  const char* name;
  std::string arguments;  // the input and the frame chosen
  uint32_t frame;
};

std::vector<Input> Inputs(const std::string& raw) {
  return {{"capture", "game.vxcap", 2}, {"image", raw, 1}, {"scene", "'" VEXTO_DEMO_SCENE "'", 2}};
}

// Each draw's picture is written, numbered as the listing numbers the draws;
// the last is the frame; a frame stopped after the command that made a draw
// is that draw's picture.
TEST_F(FrameDebugger, StepsAFrameDrawByDrawUpToTheFrame) {
  for (const Input& input : Inputs(rawArguments_)) {
    SCOPED_TRACE(input.name);
    const std::string frame = " --frames " + std::to_string(input.frame);
    const std::string frameOnly = input.arguments.rfind("--raw", 0) == 0 ? "" : frame;
    const ToolRun listing = RunTool(dir_, input.arguments + frameOnly + " --list");
    ASSERT_EQ(listing.status, 0) << listing.err;
    const std::vector<Listed> commands = ParseListing(listing.out);
    uint32_t draws = 1, firstBatch = 0;  // the depth clear is the first
    for (const Listed& command : commands) {
      if (!command.draw) continue;
      EXPECT_EQ(command.draw, draws + 1);
      draws = command.draw;
      EXPECT_TRUE(Opcode(command) == G_FILLRECT || Opcode(command) == G_TRI1) << command.number;
      if (Opcode(command) == G_TRI1 && !firstBatch) firstBatch = command.number;
    }
    ASSERT_GT(draws, 3u);
    ASSERT_NE(firstBatch, 0u);

    const fs::path out = dir_ / input.name;
    fs::create_directories(out);
    const ToolRun steps = RunTool(dir_, input.arguments + frameOnly + " --steps -o '" + out.string() + "/f-%d.png'");
    ASSERT_EQ(steps.status, 0) << steps.err;
    const std::string stem = out.string() + "/f-" + std::to_string(input.frame);
    auto step = [&](uint32_t draw) {
      char name[32];
      std::snprintf(name, sizeof name, "-draw-%03u.png", draw);
      return fs::path(stem + name);
    };
    for (uint32_t draw = 1; draw <= draws; ++draw) EXPECT_TRUE(fs::exists(step(draw))) << draw;
    EXPECT_FALSE(fs::exists(step(draws + 1)));
    EXPECT_EQ(ReadImage(step(draws)).pixels, ReadImage(stem + ".png").pixels);

    const uint32_t batchDraw = commands[firstBatch - 1].draw;
    EXPECT_NE(ReadImage(step(batchDraw)).pixels, ReadImage(step(batchDraw - 1)).pixels);
    const ToolRun until = RunTool(dir_, input.arguments + " --until " + std::to_string(input.frame) + ":" +
                                            std::to_string(firstBatch) + " -o '" + out.string() + "/until.png'");
    ASSERT_EQ(until.status, 0) << until.err;
    EXPECT_EQ(ReadImage(out / "until.png").pixels, ReadImage(step(batchDraw)).pixels);
  }
}

// The overlays and the depth pictures go beside the pictures they belong to,
// one of each kind asked for per draw, each with its line; drawing the draws
// again leaves every picture of the replay as it was without them.
TEST_F(FrameDebugger, OverlaysAndDepthPicturesBesideEachPictureLeaveTheReplayAsItWas) {
  const char* kinds[] = {"coverage", "depth", "wireframe", "regions", "overdraw"};
  for (const Input& input : Inputs(rawArguments_)) {
    SCOPED_TRACE(input.name);
    const std::string frameOnly = input.arguments.rfind("--raw", 0) == 0 ? "" : " --frames " + std::to_string(input.frame);
    const fs::path plain = dir_ / (std::string(input.name) + "-plain"), seen = dir_ / (std::string(input.name) + "-seen");
    fs::create_directories(plain);
    fs::create_directories(seen);
    const ToolRun without = RunTool(dir_, input.arguments + frameOnly + " --steps -o '" + plain.string() + "/f-%d.png'");
    ASSERT_EQ(without.status, 0) << without.err;
    const ToolRun with = RunTool(dir_, input.arguments + frameOnly +
                                           " --steps --depth --overlay coverage,depth,wireframe,regions,overdraw -o '" +
                                           seen.string() + "/f-%d.png'");
    ASSERT_EQ(with.status, 0) << with.err;
    size_t pictures = 0, depthPictures = 0;
    std::map<std::string, size_t> overlays;
    for (const auto& entry : fs::directory_iterator(plain)) {
      const std::string name = entry.path().filename().string();
      ++pictures;
      EXPECT_EQ(ReadImage(entry.path()).pixels, ReadImage(seen / name).pixels) << name;
      const std::string stem = entry.path().stem().string();
      const bool isStep = stem.find("-draw-") != std::string::npos;
      EXPECT_TRUE(fs::exists(seen / (stem + "-depth.png"))) << name;
      depthPictures += fs::exists(seen / (stem + "-depth.png"));
      for (const char* kind : kinds) {
        const bool written = fs::exists(seen / (stem + "-overlay-" + kind + ".png"));
        overlays[kind] += written;
        if (written) {
          EXPECT_NE(with.out.find(stem + "-overlay-" + kind + ".png; "), std::string::npos) << stem << " " << kind;
        }
        if (!isStep) EXPECT_FALSE(written) << name;
      }
    }
    // Every step but the depth clear has its overlays; nothing else is written.
    const size_t steps = pictures - 1;
    for (const char* kind : kinds) EXPECT_EQ(overlays[kind], steps - 1) << kind;
    EXPECT_EQ(depthPictures, pictures);
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(seen), fs::directory_iterator())),
              pictures * 2 + (steps - 1) * 5);
    EXPECT_NE(with.out.find("blue: passed the depth test; orange: failed it"), std::string::npos);
    EXPECT_NE(with.out.find("of the 16-bit depth buffer"), std::string::npos) << with.out;

    // The frame stopped after a batch: its overlays beside its picture.
    const ToolRun until = RunTool(dir_, input.arguments + " --until " + std::to_string(input.frame) + ":" +
                                            std::to_string(52) + " --overlay depth --depth -o '" + seen.string() +
                                            "/until.png'");
    ASSERT_EQ(until.status, 0) << until.err;
    EXPECT_TRUE(fs::exists(seen / "until-overlay-depth.png"));
    EXPECT_TRUE(fs::exists(seen / "until-depth.png"));
    EXPECT_FALSE(fs::exists(seen / "until-overlay-coverage.png"));
  }
  // Asked for where it has no draw to stand on, or of a kind there is not.
  EXPECT_EQ(RunTool(dir_, rawArguments_ + " --overlay depth -o never.png").status, 2);
  const ToolRun unknown = RunTool(dir_, rawArguments_ + " --steps --overlay depth,heat -o never.png");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("found 'depth,heat'"), std::string::npos) << unknown.err;
  EXPECT_FALSE(fs::exists(dir_ / "never.png"));
}

TEST_F(FrameDebugger, UntilACommandTheFrameDoesNotReachIsBadInput) {
  const ToolRun run = RunTool(dir_, rawArguments_ + " --until 1:100000 -o never.png");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("frame 1 runs "), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(dir_ / "never.png"));
  EXPECT_EQ(RunTool(dir_, rawArguments_ + " --state 2:1").status, 2);
  EXPECT_EQ(RunTool(dir_, rawArguments_ + " --until 1").status, 2);
}
}  // namespace

namespace {
// A build whose G_VTX handler is altered on purpose parts from the plugin at
// the first triangle batch, in every frame; the same build parts nowhere.
TEST_F(FrameDebugger, AgainstABuildWithOneHandlerAlteredNamesItsFirstDraw) {
  const ToolRun listing = RunTool(dir_, "game.vxcap --list");
  ASSERT_EQ(listing.status, 0) << listing.err;
  uint32_t firstBatch = 0, batchDraw = 0;
  for (const Listed& command : ParseListing(listing.out)) {
    if (Opcode(command) != G_TRI1 || !command.draw) continue;
    firstBatch = command.number;
    batchDraw = command.draw;
    break;
  }
  ASSERT_NE(firstBatch, 0u);

  const fs::path out = dir_ / "against";
  fs::create_directories(out);
  const ToolRun run =
      RunTool(dir_, "game.vxcap --against '" VEXTO_ALTERED_PLUGIN_PATH "' -o '" + out.string() + "/f-%d.png'");
  EXPECT_EQ(run.status, 1) << run.err;
  // Every frame differs: frame 1 is told in full, with its pictures and both
  // states, each later frame in a line that names its draw, after a line
  // that says how to see it in full.
  const std::string hint = "# each other frame that differs in a line; --frames N tells frame N's in full\n";
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    const std::string part = "frame " + std::to_string(frame) + ": ";
    const size_t line = run.out.find(part);
    ASSERT_NE(line, std::string::npos) << run.out;
    const std::string named = "they part at draw " + std::to_string(batchDraw) + " (triangle batch, command " +
                              std::to_string(firstBatch) + ": G_TRI1";
    const size_t end = run.out.find('\n', line);
    EXPECT_LT(run.out.find(named, line), end) << run.out.substr(line, 200);
    if (frame == 2) EXPECT_EQ(run.out.substr(line - hint.size(), hint.size()), hint);
    if (frame > 1) EXPECT_TRUE(end + 1 == run.out.size() || run.out.compare(end + 1, 6, "frame ") == 0) << run.out;
    char stem[64];
    std::snprintf(stem, sizeof stem, "/f-%d-draw-%03u", frame, batchDraw);
    if (frame > 1) {
      EXPECT_FALSE(fs::exists(out.string() + stem + ".png"));
      continue;
    }
    const RgbaImage ours = ReadImage(out.string() + stem + ".png");
    const RgbaImage theirs = ReadImage(out.string() + stem + "-against.png");
    EXPECT_NE(ours.pixels, theirs.pixels);
    EXPECT_TRUE(fs::exists(out.string() + stem + "-diff.png"));
  }
  // Both states are printed, once; the altered build's first vertex lies 40
  // units further along x.
  const size_t ourState = run.out.find("# the state there with this build\n");
  const size_t theirState = run.out.find("# the state there with " VEXTO_ALTERED_PLUGIN_PATH "\n");
  ASSERT_NE(ourState, std::string::npos);
  ASSERT_NE(theirState, std::string::npos);
  EXPECT_EQ(ourState, run.out.rfind("# the state there with this build\n"));
  EXPECT_EQ(run.out.find(hint), run.out.rfind(hint));
  auto firstVertexX = [&](size_t from) {
    const size_t vertex = run.out.find("\n   0: ", from);
    return std::stoi(run.out.substr(vertex + 7));
  };
  EXPECT_EQ(firstVertexX(theirState), firstVertexX(ourState) + 40);

  // Frame 2 alone: each build's picture at its depth clear still holds its
  // frame 1, which differ; the depth clear draws no colour, so the builds
  // do not part there.
  const ToolRun second = RunTool(dir_, "game.vxcap --frames 2 --against '" VEXTO_ALTERED_PLUGIN_PATH "' -o '" +
                                           out.string() + "/second-%d.png'");
  EXPECT_EQ(second.status, 1) << second.err;
  EXPECT_EQ(second.out.rfind("frame 2: ", 0), 0u) << second.out;
  EXPECT_NE(second.out.find(Printed("; they part at draw %u (triangle batch, command %u: ", batchDraw, firstBatch)),
            std::string::npos)
      << second.out;
  EXPECT_NE(second.out.find("# the state there with this build\n"), std::string::npos) << second.out;
  EXPECT_TRUE(fs::exists(out / Printed("second-2-draw-%03u.png", batchDraw))) << second.out;

  const ToolRun same = RunTool(dir_, "game.vxcap --against '" VEXTO_PLUGIN_PATH "' -o '" + out.string() + "/s-%d.png'");
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");
  const ToolRun broken = RunTool(dir_, "game.vxcap --against /nowhere/plugin.so -o '" + out.string() + "/b-%d.png'");
  EXPECT_EQ(broken.status, 4);
  EXPECT_NE(broken.err.find("/nowhere/plugin.so"), std::string::npos) << broken.err;
}

// Options that answer on the terminal write no picture with --against
// either, unless an output is asked for: the parting is told, not drawn.
TEST_F(FrameDebugger, TerminalAnswersWithAgainstWriteNothing) {
  const fs::path out = dir_ / "terminal";
  fs::create_directories(out);
  const std::string capture = "'" + (dir_ / "game.vxcap").string() + "' --against '" VEXTO_ALTERED_PLUGIN_PATH "' ";
  for (const char* option : {"--hash", "--list", "--state 2:5", "--why 100,100", "--pixel 100,100"}) {
    SCOPED_TRACE(option);
    const ToolRun run = RunTool(out, capture + option);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("they part at draw "), std::string::npos);
    EXPECT_EQ(run.out.find("this build's picture"), std::string::npos);
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(out)) {
      const std::string name = entry.path().filename().string();
      if (name != "out.txt" && name != "err.txt") written.push_back(name);
    }
    EXPECT_EQ(written, std::vector<std::string>{});
  }
  const ToolRun asked = RunTool(out, capture + "--hash -f 2 -o 'f-%d.png'");
  EXPECT_EQ(asked.status, 1) << asked.err;
  EXPECT_NE(asked.out.find("this build's picture f-2-draw-"), std::string::npos) << asked.out;
  fs::remove_all(out);
}

// A build compared with itself never differs, on any input the tests have
// and on a frame of hundreds of tasks: the first frame of a trimmed capture
// holds every task before the range. Where the other build's walk is kept
// only in part, the comparison says what it only counted.
TEST_F(FrameDebugger, AnIdenticalBuildNeverDiffers) {
  const fs::path out = dir_ / "identical";
  fs::create_directories(out);
  std::vector<std::pair<std::string, std::string>> inputs = {  // a name, the arguments
      {"game capture", "'" + (dir_ / "game.vxcap").string() + "'"},
      {"image", rawArguments_},
      {"demo scene", "'" VEXTO_DEMO_SCENE "'"}};
  // The library's scenes as captures, and a long run of game frames.
  std::vector<Scene> scenes = LibraryScenes();
  scenes.push_back(GameFrameScene(101));
  for (const Scene& scene : scenes) {
    const bool longRun = &scene == &scenes.back();
    const fs::path capture = out / (longRun ? "long.vxcap" : scene.name + ".vxcap");
    setenv("VEXTO_CAPTURE", capture.c_str(), 1);
    std::string error;
    const ReplayResult result = ReplayScene(scene, VEXTO_PLUGIN_PATH, ReplayHooks{}, &error);
    unsetenv("VEXTO_CAPTURE");
    ASSERT_EQ(result, ReplayResult::Done) << error;
    if (!longRun) inputs.push_back({scene.name, "'" + capture.string() + "'"});
  }
  const ToolRun trim = RunTool(out, "long.vxcap --frames 101 --write-capture trimmed.vxcap");
  ASSERT_EQ(trim.status, 0) << trim.err;
  inputs.push_back({"trimmed capture", "trimmed.vxcap"});
  for (const auto& [name, arguments] : inputs) {
    SCOPED_TRACE(name);
    const ToolRun run = RunTool(out, arguments + " --against '" VEXTO_PLUGIN_PATH "' -o 'f-%d.png'");
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out.find("part"), std::string::npos) << run.out;
    if (name == "trimmed capture") {
      EXPECT_EQ(run.out, "frame 1: 0 pixels differ from " VEXTO_PLUGIN_PATH "\n  how the tasks past the first 64 of "
                         "the frame's 101 ended was counted, not compared\n");
    } else {
      EXPECT_EQ(run.out, "");
    }
  }
  const ToolRun report = RunTool(out, "trimmed.vxcap --against '" VEXTO_PLUGIN_PATH "' --report rep");
  EXPECT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("0 differ"), std::string::npos) << report.out;
  EXPECT_EQ(ReadFile(out / "rep" / "index.html").find("walks part"), std::string::npos);
  fs::remove_all(out);
}
}  // namespace

namespace {
uint8_t ImageByte(const std::vector<uint8_t>& image, uint32_t address) { return image[address]; }


// The 4 x 4 printed under a heading, row after row.
std::vector<double> PrintedMatrix(const std::string& text, const std::string& heading) {
  std::vector<double> values;
  const size_t at = text.find(heading + "\n");
  if (at == std::string::npos) return values;
  std::istringstream rows(text.substr(at + heading.size() + 1));
  for (int i = 0; i < 16; ++i) {
    double value;
    rows >> value;
    values.push_back(value);
  }
  return values;
}

// The state at the first triangle of the frame is what the frame's records
// and commands loaded, as the RDRAM image holds them.
TEST_F(FrameDebugger, StateAtACommandIsWhatTheFrameLoaded) {
  const ToolRun listing = RunTool(dir_, rawArguments_ + " --list");
  ASSERT_EQ(listing.status, 0) << listing.err;
  const std::vector<Listed> commands = ParseListing(listing.out);
  std::vector<const Listed*> lights;
  const Listed *vertices = nullptr, *viewport = nullptr, *projection = nullptr, *modelView = nullptr;
  uint32_t geometryMode = 0, lightCount = 0, firstTriangle = 0;
  for (const Listed& command : commands) {
    const uint32_t index = command.w0 >> 16 & 0xFF;
    switch (Opcode(command)) {
      case G_MOVEMEM:
        if (index == G_MV_VIEWPORT) viewport = &command;
        if (index >= G_MV_L0 && index <= G_MV_L7) lights.push_back(&command);
        break;
      case G_MTX:
        (index & G_MTX_PROJECTION ? projection : modelView) = &command;
        break;
      case G_VTX: vertices = &command; break;
      case G_SETGEOMETRYMODE: geometryMode |= command.w1; break;
      case G_CLEARGEOMETRYMODE: geometryMode &= ~command.w1; break;
      case G_MOVEWORD:
        if ((command.w0 & 0xFF) == G_MW_NUMLIGHT) lightCount = (command.w1 >> 5 & 0x1F) - 1;
        break;
      default: break;
    }
    if (Opcode(command) == G_TRI1) {
      firstTriangle = command.number;
      break;
    }
  }
  ASSERT_TRUE(firstTriangle && vertices && viewport && projection && modelView && lights.size() >= 2);
  // Segment 0 is 0 in this frame: the listed addresses are RDRAM's.
  const ToolRun run = RunTool(dir_, rawArguments_ + " --state 1:" + std::to_string(firstTriangle));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& text = run.out;
  EXPECT_EQ(text.rfind("# state after command " + std::to_string(firstTriangle) + " of frame 1\n", 0), 0u);
  EXPECT_NE(text.find(Printed("lights: %u directional", lightCount)), std::string::npos);
  EXPECT_NE(text.find(Printed("geometry mode: 0x%08X", geometryMode)), std::string::npos) << text;
  for (const Listed* light : lights) {
    const uint32_t at = light->w1, slot = ((light->w0 >> 16 & 0xFF) - G_MV_L0) / 2;
    EXPECT_NE(text.find(Printed("  light %u: colour %u %u %u, direction %d %d %d\n", slot + 1, ImageByte(image_, at),
                                ImageByte(image_, at + 1), ImageByte(image_, at + 2),
                                static_cast<int8_t>(ImageByte(image_, at + 8)),
                                static_cast<int8_t>(ImageByte(image_, at + 9)),
                                static_cast<int8_t>(ImageByte(image_, at + 10)))),
              std::string::npos)
        << slot;
  }
  auto half = [&](uint32_t address) { return static_cast<int16_t>(ImageWord(address & ~3u) >> (address & 2 ? 0 : 16)); };
  // z is shown as the record holds it: the plugin never reads it.
  EXPECT_NE(text.find(Printed("viewport: scale %g %g, translation %g %g (console pixels), z %d and %d as the record "
                              "holds them (not read)",
                              half(viewport->w1) / 4.0, half(viewport->w1 + 2) / 4.0, half(viewport->w1 + 8) / 4.0,
                              half(viewport->w1 + 10) / 4.0, half(viewport->w1 + 4), half(viewport->w1 + 12))),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("segments: 0=0x000000 "), std::string::npos);

  const uint32_t first = vertices->w0 >> 16 & 0xF, count = (vertices->w0 >> 20 & 0xF) + 1;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t at = vertices->w1 + 16 * i;
    // Lit, the vertex's last bytes are a signed normal and its alpha.
    ASSERT_TRUE(geometryMode & G_LIGHTING);
    const std::string line = Printed("\n  %2u: %6d %6d %6d, %6d %6d, 0x%04X, %4d %4d %4d, %3u -> ", first + i, half(at),
                                     half(at + 2), half(at + 4), static_cast<uint16_t>(half(at + 6)), half(at + 8),
                                     half(at + 10), static_cast<int8_t>(ImageByte(image_, at + 12)),
                                     static_cast<int8_t>(ImageByte(image_, at + 13)),
                                     static_cast<int8_t>(ImageByte(image_, at + 14)), ImageByte(image_, at + 15));
    const size_t found = text.find(line);
    ASSERT_NE(found, std::string::npos) << line;
    // The object is in view: GL puts each of its corners inside the window.
    float x = -1, y = -1, depth = -1;
    ASSERT_EQ(std::sscanf(text.c_str() + found + line.size(), "%f %f, %f", &x, &y, &depth), 3) << line;
    EXPECT_TRUE(x >= 0 && x <= 640 && y >= 0 && y <= 480 && depth >= 0 && depth <= 1) << line;
  }

  // The matrices GL holds are the records loaded, in 16.16 fixed point.
  for (const auto& [heading, command] : {std::pair{"projection, current (level 1):", projection},
                                         std::pair{"model-view, current (level 1):", modelView}}) {
    const std::vector<double> printed = PrintedMatrix(text, heading);
    ASSERT_EQ(printed.size(), 16u) << heading;
    for (uint32_t row = 0; row < 4; ++row) {
      for (uint32_t column = 0; column < 4; ++column) {
        const uint32_t k = 4 * column + row;
        const double value = half(command->w1 + 2 * k) + static_cast<uint16_t>(half(command->w1 + 32 + 2 * k)) / 65536.0;
        EXPECT_NEAR(printed[4 * row + column], value, 1e-5 * std::max(1.0, std::abs(value))) << heading << k;
      }
    }
  }

  const ToolRun json = RunTool(dir_, rawArguments_ + " --state 1:" + std::to_string(firstTriangle) + " --json");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out.rfind("{\"frame\": 1, \"command\": " + std::to_string(firstTriangle) + ", \"state\": {", 0), 0u);
  EXPECT_NE(json.out.find(Printed("\"lightCount\": %u, ", lightCount)), std::string::npos);
  EXPECT_NE(json.out.find(Printed("\"geometryMode\": %u, ", geometryMode)), std::string::npos);
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '{'), std::count(json.out.begin(), json.out.end(), '}'));
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '['), std::count(json.out.begin(), json.out.end(), ']'));
}
}  // namespace

namespace {
// A reference changed on purpose in pixels that the frame's first triangle
// batch drew last: --expect names that batch as the writer of all of them.
TEST_F(FrameDebugger, ExpectNamesTheDrawsThatWroteTheDifferingPixels) {
  const fs::path out = dir_ / "expect";
  fs::create_directories(out);
  const ToolRun listing = RunTool(dir_, "game.vxcap --frames 1 --list");
  uint32_t firstBatch = 0, batchDraw = 0, draws = 0;
  for (const Listed& command : ParseListing(listing.out)) {
    if (!command.draw) continue;
    draws = command.draw;
    if (Opcode(command) == G_TRI1 && !firstBatch) {
      firstBatch = command.number;
      batchDraw = command.draw;
    }
  }
  ASSERT_NE(firstBatch, 0u);
  ASSERT_EQ(RunTool(dir_, "game.vxcap --frames 1 --steps -o '" + out.string() + "/f-%d.png'").status, 0);
  std::vector<RgbaImage> steps(1);
  for (uint32_t draw = 1; draw <= draws; ++draw) {
    steps.push_back(ReadImage(out.string() + Printed("/f-1-draw-%03u.png", draw)));
  }
  const RgbaImage &before = steps[batchDraw - 1], &after = steps[batchDraw];
  RgbaImage reference = ReadImage(out / "f-1.png");
  // Pixels the batch changed that keep its colour to the frame's end.
  size_t changed = 0;
  for (size_t pixel = 0; pixel < reference.pixels.size() / 4 && changed < 10; ++pixel) {
    bool kept = std::memcmp(&before.pixels[4 * pixel], &after.pixels[4 * pixel], 3) != 0;
    for (uint32_t later = batchDraw + 1; kept && later <= draws; ++later) {
      kept = std::memcmp(&steps[later].pixels[4 * pixel], &after.pixels[4 * pixel], 3) == 0;
    }
    if (!kept) continue;
    reference.pixels[4 * pixel] ^= 0x80;
    ++changed;
  }
  ASSERT_EQ(changed, 10u);
  ASSERT_TRUE(WritePng((out / "ref.png").string(), reference));
  const ToolRun run = RunTool(dir_, "game.vxcap --frames 1 -o '" + out.string() + "/g.png' --expect '" +
                                        out.string() + "/ref.png'");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find(Printed("frame 1: the differing pixels were written by draw %u (triangle batch, command %u: ",
                                 batchDraw, firstBatch)),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("): 10\n"), std::string::npos) << run.out;
}
}  // namespace

namespace {
// Its history lists the fill rectangle and the three batches with the
// colours the steps show; each batch names its own triangle, which lies
// over the pixel.
TEST_F(FrameDebugger, PixelHistoryOfAPixelThreeBatchesWrote) {
  const fs::path out = dir_ / "pixel";
  fs::create_directories(out);
  const std::string raw = WriteRawImage(ThreeBatchesOverOnePixel().frames[0], out / "three.bin");
  const uint32_t x = 320, y = 240;
  const ToolRun listing = RunTool(out, raw + " --list");
  ASSERT_EQ(listing.status, 0) << listing.err;
  std::map<uint32_t, Listed> drawnBy;  // by draw
  for (const Listed& command : ParseListing(listing.out)) {
    if (command.draw) drawnBy[command.draw] = command;
  }
  ASSERT_EQ(drawnBy.size(), 4u);  // the fill rectangle and the three batches
  ASSERT_EQ(RunTool(out, raw + " --steps -o f.png").status, 0);
  auto colour = [&](uint32_t draw) {
    const RgbaImage step = ReadImage(out / Printed("f-draw-%03u.png", draw));
    const uint8_t* p = &step.pixels[4 * (y * 640 + x)];
    return Printed("%u %u %u", p[0], p[1], p[2]);
  };

  const ToolRun run = RunTool(out, raw + Printed(" --pixel %u,%u", x, y));
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind(Printed("# pixel %u,%u of frame 1: ", x, y), 0), 0u) << line;
  for (uint32_t draw = 2; draw <= 5; ++draw) {
    SCOPED_TRACE(draw);
    ASSERT_TRUE(std::getline(lines, line)) << run.out << listing.out;
    EXPECT_EQ(line.rfind(Printed("draw %u (", draw), 0), 0u) << line;
    EXPECT_NE(line.find("): " + colour(draw - 1) + " -> " + colour(draw)), std::string::npos) << line;
    if (draw == 2) continue;
    const uint32_t command = drawnBy[draw].number;
    EXPECT_NE(line.find(Printed(", by the triangle of command %u, vertices 0 1 2, at ", command)), std::string::npos)
        << line;
    // The pixel's centre lies among its corners (y up from the bottom).
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    std::istringstream corners(line.substr(line.find(" at (") + 4));
    for (std::string corner; std::getline(corners, corner, ')');) {
      float cx, cy, depth;
      if (std::sscanf(corner.c_str(), " (%f %f %f", &cx, &cy, &depth) != 3) break;
      minX = std::min(minX, cx), maxX = std::max(maxX, cx), minY = std::min(minY, cy), maxY = std::max(maxY, cy);
    }
    const float centreX = x + 0.5f, centreY = 480 - y - 0.5f;
    EXPECT_TRUE(centreX >= minX && centreX <= maxX && centreY >= minY && centreY <= maxY) << line;
  }
  EXPECT_FALSE(std::getline(lines, line)) << line;
}
}  // namespace

namespace {
// One hash a frame: that of the frame's picture, so a farm can hash its
// reference PNGs; another build's different frame has another.
TEST_F(FrameDebugger, HashesEachFrameAsItsPicture) {
  const fs::path out = dir_ / "hash";
  fs::create_directories(out);
  ASSERT_EQ(RunTool(dir_, "game.vxcap -o '" + out.string() + "/f-%d.png'").status, 0);
  const ToolRun run = RunTool(dir_, "game.vxcap --hash");
  ASSERT_EQ(run.status, 0) << run.err;
  std::string expected;
  for (int frame = 1; frame <= 3; ++frame) {
    expected += Printed("frame %d: %016llx\n", frame,
                        static_cast<unsigned long long>(FrameHash(ReadImage(out / Printed("f-%d.png", frame)))));
  }
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(std::count_if(fs::directory_iterator(dir_), fs::directory_iterator(), [](const auto& entry) {
              return entry.path().extension() == ".png";
            }),
            0);
  const ToolRun altered = RunTool(dir_, "game.vxcap --hash --frames 2 --plugin '" VEXTO_ALTERED_PLUGIN_PATH "'");
  ASSERT_EQ(altered.status, 0) << altered.err;
  EXPECT_EQ(altered.out.substr(0, 9), "frame 2: ");
  EXPECT_NE(altered.out, expected.substr(expected.find("frame 2:"), altered.out.size()));
}
}  // namespace

namespace {
// Under each command, the records it read, as the RDRAM image holds them.
TEST_F(FrameDebugger, ListingShowsTheRecordsEachCommandRead) {
  const ToolRun run = RunTool(dir_, rawArguments_ + " --list --records");
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<uint32_t, std::vector<std::string>> under;  // records by command number
  uint32_t current = 0;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("#   ", 0) == 0) {
      under[current].push_back(line.substr(line.find_first_not_of(' ', 4)));
    } else if (line[0] != '#') {
      current = ParseListing(line + "\n").front().number;
    }
  }
  auto half = [&](uint32_t address) { return static_cast<int16_t>(ImageWord(address & ~3u) >> (address & 2 ? 0 : 16)); };
  bool vertices = false, matrix = false, light = false, viewport = false;
  for (const Listed& command : ParseListing(run.out)) {
    const uint32_t index = command.w0 >> 16 & 0xFF, at = command.w1;  // segment 0 is 0 in this frame
    const std::vector<std::string>& records = under[command.number];
    SCOPED_TRACE(command.number);
    if (Opcode(command) == G_VTX && !vertices) {
      vertices = true;
      const uint32_t count = (command.w0 >> 20 & 0xF) + 1;
      ASSERT_EQ(records.size(), count);
      for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = at + 16 * i;
        // The frame's first vertices are lit: a signed normal and an alpha.
        EXPECT_EQ(records[i], Printed("vertex %2u: x %d y %d z %d, s %d t %d, flag 0x%04X, normal %d %d %d, alpha %u",
                                      (command.w0 >> 16 & 0xF) + i, half(v), half(v + 2), half(v + 4),
                                      static_cast<uint16_t>(half(v + 6)), half(v + 8), half(v + 10),
                                      static_cast<int8_t>(image_[v + 12]), static_cast<int8_t>(image_[v + 13]),
                                      static_cast<int8_t>(image_[v + 14]), image_[v + 15]));
      }
    } else if (Opcode(command) == G_MTX && !matrix) {
      matrix = true;
      ASSERT_EQ(records.size(), 4u);
      for (uint32_t row = 0; row < 4; ++row) {
        std::istringstream values(records[row]);
        for (uint32_t column = 0; column < 4; ++column) {
          const uint32_t k = 4 * row + column;
          double value = 0;
          values >> value;
          EXPECT_NEAR(value, half(at + 2 * k) + static_cast<uint16_t>(half(at + 32 + 2 * k)) / 65536.0, 1e-5) << k;
        }
      }
    } else if (Opcode(command) == G_MOVEMEM && index == G_MV_L0 && !light) {
      light = true;
      EXPECT_EQ(records, std::vector<std::string>{Printed("light: colour %u %u %u, direction %d %d %d", image_[at],
                                                           image_[at + 1], image_[at + 2],
                                                           static_cast<int8_t>(image_[at + 8]),
                                                           static_cast<int8_t>(image_[at + 9]),
                                                           static_cast<int8_t>(image_[at + 10]))});
    } else if (Opcode(command) == G_MOVEMEM && index == G_MV_VIEWPORT && !viewport) {
      viewport = true;
      EXPECT_EQ(records, std::vector<std::string>{Printed("viewport: scale %g %g, translation %g %g, z %d and %d as "
                                                           "the record holds them (not read)",
                                                           half(at) / 4.0, half(at + 2) / 4.0, half(at + 8) / 4.0,
                                                           half(at + 10) / 4.0, half(at + 4), half(at + 12))});
    } else if (Opcode(command) == G_TRI1 || Opcode(command) == G_FILLRECT) {
      EXPECT_TRUE(records.empty());
    }
  }
  EXPECT_TRUE(vertices && matrix && light && viewport);
  EXPECT_EQ(RunTool(dir_, rawArguments_ + " --records").status, 2);
}
}  // namespace

namespace {
TEST_F(FrameDebugger, WhyTellsWhatKeptEachTriangleFromAPixel) {
  const fs::path out = dir_ / "why";
  fs::create_directories(out);
  const std::string raw = WriteRawImage(TrianglesKeptFromOnePixel().frames[0], out / "kept.bin");
  const ToolRun listing = RunTool(out, raw + " --list");
  ASSERT_EQ(listing.status, 0) << listing.err;
  std::vector<uint32_t> triangles;
  uint32_t fillDraw = 0, fillCommand = 0;
  for (const Listed& command : ParseListing(listing.out)) {
    if (Opcode(command) == G_TRI1) triangles.push_back(command.number);
    if (Opcode(command) == G_FILLRECT) fillDraw = command.draw, fillCommand = command.number;
  }
  ASSERT_EQ(triangles.size(), 7u);

  const ToolRun run = RunTool(out, raw + " --why 400,240");
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<uint32_t, std::string> verdicts;
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("# why pixel 400,240 of frame 1 shows ", 0), 0u) << line;
  while (std::getline(lines, line)) {
    unsigned command = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "the triangle of command %u,", &command), 1) << line;
    verdicts[command] = line.substr(line.find("): ") + 3);
  }
  EXPECT_EQ(verdicts.size(), 7u) << run.out;
  EXPECT_EQ(verdicts[triangles[0]].rfind("outside the scissor box (window x 0 y 0, 320 x 480)", 0), 0u);
  EXPECT_EQ(verdicts[triangles[1]].rfind("outside the viewport (window x 0 y 0, 320 x 480)", 0), 0u);
  EXPECT_EQ(verdicts[triangles[2]], "clipped by the near plane");
  EXPECT_EQ(verdicts[triangles[3]], "clipped by the far plane");
  EXPECT_EQ(verdicts[triangles[4]].rfind(Printed("drawn, then overdrawn by draw %u (fill rectangle, command %u: ",
                                                 fillDraw, fillCommand),
                                          0),
            0u)
      << verdicts[triangles[4]];
  float its = 0, buffer = 0;
  ASSERT_EQ(std::sscanf(verdicts[triangles[5]].c_str(), "failed the depth test: its depth %f, the depth buffer's %f",
                        &its, &buffer),
            2)
      << verdicts[triangles[5]];
  // 0.01 is 655 / 65536 in the matrix's fixed point.
  EXPECT_NEAR(its, 0.75f, 1e-3f);
  EXPECT_NEAR(buffer, 0.5f, 1e-3f);
  EXPECT_EQ(verdicts[triangles[6]], "drawn; the pixel shows it");
}
}  // namespace

namespace {
// The draws of a listing: the batches' draw numbers in order, and the draw
// and size of each batch as the listing notes them.
struct ListedDraws {
  std::vector<uint32_t> batches;
  std::map<uint32_t, uint32_t> triangles;  // by draw
  std::vector<Listed> commands;
};
ListedDraws ReadDraws(const std::string& listing) {
  ListedDraws draws;
  draws.commands = ParseListing(listing);
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    unsigned draw = 0, count = 0;
    const size_t note = line.find(", draw ");
    if (note == std::string::npos || std::sscanf(line.c_str() + note, ", draw %u: %u triangle", &draw, &count) != 2) continue;
    draws.batches.push_back(draw);
    draws.triangles[draw] = count;
  }
  return draws;
}

// The commands of a listing's G_TRI1s, in order.
std::vector<uint32_t> TriangleCommands(const ListedDraws& draws) {
  std::vector<uint32_t> triangles;
  for (const Listed& command : draws.commands) {
    if (Opcode(command) == G_TRI1) triangles.push_back(command.number);
  }
  return triangles;
}

// --why's verdict on each triangle, by its command.
std::map<uint32_t, std::string> WhyVerdicts(const std::string& why) {
  std::map<uint32_t, std::string> found;
  std::istringstream lines(why);
  for (std::string line; std::getline(lines, line);) {
    unsigned command = 0;
    if (std::sscanf(line.c_str(), "the triangle of command %u,", &command) == 1) {
      found[command] = line.substr(line.find("): ") + 3);
    }
  }
  return found;
}

// Each planted fault: --against names the draw where the pictures part, and
// the state of the faulty build there marks, as differing, the line of the
// state the fault is in: GL's where it lies between the records and GL.
TEST_F(FrameDebugger, AgainstEachPlantedFaultMarksTheStateItIsIn) {
  const fs::path out = dir_ / "faults";
  fs::create_directories(out);
  const std::string raw = WriteRawImage(PlantedFaultFrames().frames[1], out / "frame.bin");
  const ToolRun listing = RunTool(out, raw + " --list");
  ASSERT_EQ(listing.status, 0) << listing.err;
  const ListedDraws draws = ReadDraws(listing.out);
  // Two batches for each of A, B and C, then the run of 40 as 32 and 8.
  ASSERT_EQ(draws.batches.size(), 8u) << listing.out;
  const uint32_t a = draws.batches[0], b = draws.batches[2], c = draws.batches[4], run = draws.batches[6];
  // The first object's list, called through segment 6: its first command
  // is where a build that reads the segment wrong walks elsewhere.
  uint32_t firstCall = 0;
  for (const Listed& command : draws.commands) {
    if (Opcode(command) == G_DL && !firstCall) firstCall = command.number;
  }
  ASSERT_NE(firstCall, 0u);
  struct Fault {
    const char* name;
    uint32_t parting;  // the draw; 0 where the walks part and the other build draws what it then finds
    const char* line;  // the start of the line marked in the faulty build's state
    bool drift;        // GL's value marked against the records too
  };
  const Fault faults[] = {
      {"light-sign", a, "  GL_LIGHT0: on, position ", true},
      {"lights-not-updated", b, "  GL_LIGHT0: on, position ", true},
      {"lighting-left-on", c, "  GL_LIGHTING: on", true},
      {"channels-swapped", c, "  sent 1: position ", true},
      {"light-count", a, "lights: 2 directional", false},
      {"segment-bit", 0, "segments: ", false},
      {"viewport-pixel", 2, "  viewport: x 1 y 0, 640 x 480", true},
      {"viewport-kept", 2, "  viewport: x 1 y 0, 640 x 480  <- drift: the records give x 0 y 0, 640 x 480", true},
      {"fill-scale", 2, "  colour sent: ", true},
      // The run's thin triangles turn both ways.
      {"cull-face", run, "  GL_CULL_FACE: on", true},
  };
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.name);
    const ToolRun run = RunTool(out, raw + " --against '" VEXTO_FAULTS_PLUGIN_PATH "' -o f.png",
                                "export VEXTO_PLANTED_FAULT=" + std::string(fault.name) + ";");
    EXPECT_EQ(run.status, 1) << run.err;
    if (fault.parting) {
      EXPECT_NE(run.out.find(Printed("; they part at draw %u (", fault.parting)), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("walks part"), std::string::npos) << run.out;
    } else {
      EXPECT_NE(run.out.find(Printed("\n  the builds' walks part at command %u: ", firstCall + 1)), std::string::npos)
          << run.out;
    }
    const size_t theirs = run.out.find("# the state there with " VEXTO_FAULTS_PLUGIN_PATH "\n");
    ASSERT_NE(theirs, std::string::npos) << run.out;
    std::istringstream lines(run.out.substr(theirs));
    bool marked = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(fault.line, 0) != 0 || line.find("  <- differs") == std::string::npos) continue;
      marked = !fault.drift || line.find("  <- drift: ") != std::string::npos;
      if (marked) break;
    }
    EXPECT_TRUE(marked) << run.out.substr(theirs);
  }
}
}  // namespace

namespace {
// A run of 40 G_TRI1 is drawn as a batch of 32, closed by the 32nd, and one
// of 8, closed by the last; a stop inside the first says that its picture
// stands before that batch.
TEST_F(FrameDebugger, ARunOf40TrianglesIsDrawnAsBatchesOf32And8) {
  const fs::path out = dir_ / "run";
  fs::create_directories(out);
  const std::string raw = WriteRawImage(PlantedFaultFrames().frames[0], out / "frame.bin");
  const ToolRun listing = RunTool(out, raw + " --list");
  ASSERT_EQ(listing.status, 0) << listing.err;
  const ListedDraws draws = ReadDraws(listing.out);
  ASSERT_EQ(draws.batches.size(), 8u) << listing.out;
  const uint32_t full = draws.batches[6], rest = draws.batches[7];
  EXPECT_EQ(draws.triangles.at(full), 32u);
  EXPECT_EQ(draws.triangles.at(rest), 8u);
  // The run's first G_TRI1, and the commands that close its batches.
  uint32_t first = 0, closesFull = 0, closesRest = 0;
  for (const Listed& command : draws.commands) {
    if (command.draw == full) closesFull = command.number;
    if (command.draw == rest) closesRest = command.number;
  }
  first = closesFull - 31;
  for (uint32_t number = first; number <= closesRest; ++number) EXPECT_EQ(Opcode(draws.commands[number - 1]), G_TRI1);
  EXPECT_NE(Opcode(draws.commands[first - 2]), G_TRI1);
  EXPECT_EQ(closesRest, closesFull + 8);

  const ToolRun inside = RunTool(out, raw + " --until 1:" + std::to_string(first + 10) + " -o inside.png");
  ASSERT_EQ(inside.status, 0) << inside.err;
  EXPECT_EQ(inside.out, Printed("frame 1: command %u lies inside a triangle batch that is drawn later; the picture "
                                "stands before that batch, without its triangles\n",
                                first + 10));
  ASSERT_EQ(RunTool(out, raw + " --steps -o f.png").status, 0);
  EXPECT_EQ(ReadImage(out / "inside.png").pixels, ReadImage(out / Printed("f-draw-%03u.png", full - 1)).pixels);
  const ToolRun closed = RunTool(out, raw + " --until 1:" + std::to_string(closesFull) + " -o closed.png");
  ASSERT_EQ(closed.status, 0) << closed.err;
  EXPECT_EQ(closed.out, "");
  EXPECT_EQ(ReadImage(out / "closed.png").pixels, ReadImage(out / Printed("f-draw-%03u.png", full)).pixels);
  EXPECT_NE(ReadImage(out / Printed("f-draw-%03u.png", full)).pixels,
            ReadImage(out / Printed("f-draw-%03u.png", full - 1)).pixels);
}

TEST_F(FrameDebugger, DepthIsJudgedInTheBuffersStepsAndEveryWriteIsInThePixelHistory) {
  const fs::path out = dir_ / "coplanar";
  fs::create_directories(out);
  const std::string raw = WriteRawImage(CoplanarBatchesOverOnePixel().frames[0], out / "frame.bin");
  const ToolRun listing = RunTool(out, raw + " --list");
  ASSERT_EQ(listing.status, 0) << listing.err;
  const ListedDraws draws = ReadDraws(listing.out);
  ASSERT_EQ(draws.batches.size(), 3u) << listing.out;
  const std::vector<uint32_t> triangles = TriangleCommands(draws);
  ASSERT_EQ(RunTool(out, raw + " --steps -o f.png").status, 0);
  const RgbaImage afterGreen = ReadImage(out / Printed("f-draw-%03u.png", draws.batches[1]));
  const uint8_t* shown = &afterGreen.pixels[4 * (240 * 640 + 320)];
  ASSERT_GT(shown[0], 200);  // still red: green did not pass
  ASSERT_LT(shown[1], 60);

  const ToolRun why = RunTool(out, raw + " --why 320,240");
  ASSERT_EQ(why.status, 0) << why.err;
  std::map<uint32_t, std::string> verdicts = WhyVerdicts(why.out);
  EXPECT_EQ(verdicts[triangles[0]].rfind(Printed("drawn, then overdrawn by draw %u (", draws.batches[2]), 0), 0u)
      << why.out;
  EXPECT_EQ(verdicts[triangles[1]].rfind("failed the depth test: ", 0), 0u) << why.out;
  EXPECT_NE(verdicts[triangles[1]].find("; both fall in step "), std::string::npos) << why.out;
  EXPECT_NE(verdicts[triangles[1]].find(" of the 16-bit depth buffer, and GL_LESS passes only a nearer step"),
            std::string::npos)
      << why.out;
  EXPECT_EQ(verdicts[triangles[2]], "drawn; the pixel shows it") << why.out;

  // The history lists the clear, the panel, which leaves the colour as it
  // was, the first red write and the second, which leaves it too; not the
  // green, which failed.
  const ToolRun pixel = RunTool(out, raw + " --pixel 320,240");
  ASSERT_EQ(pixel.status, 0) << pixel.err;
  std::vector<std::string> writes, fills;
  std::istringstream history(pixel.out);
  for (std::string line; std::getline(history, line);) {
    if (line.find(", by the triangle of command ") != std::string::npos) writes.push_back(line);
    if (line.find(" (fill rectangle, command ") != std::string::npos) fills.push_back(line);
  }
  ASSERT_EQ(fills.size(), 2u) << pixel.out;
  EXPECT_NE(fills[0].find(" -> "), std::string::npos) << fills[0];
  EXPECT_NE(fills[1].find(" again, no change to the colour"), std::string::npos) << fills[1];
  ASSERT_EQ(writes.size(), 2u) << pixel.out;
  EXPECT_EQ(writes[0].rfind(Printed("draw %u (", draws.batches[0]), 0), 0u) << writes[0];
  EXPECT_NE(writes[0].find(" -> "), std::string::npos) << writes[0];
  EXPECT_NE(writes[0].find(Printed(", by the triangle of command %u,", triangles[0])), std::string::npos);
  EXPECT_EQ(writes[1].rfind(Printed("draw %u (", draws.batches[2]), 0), 0u) << writes[1];
  EXPECT_NE(writes[1].find(" again, no change to the colour, by the triangle of command " +
                           std::to_string(triangles[2])),
            std::string::npos)
      << writes[1];
}

// A build that holds GL_LEQUAL lets the green batch, in the red's step,
// overdraw it: the picture shows green, --why says so and --against parts
// there, marking the function. --why at --until answers for the frame as it
// stands there, as the picture does.
TEST_F(FrameDebugger, DepthIsJudgedWithTheFunctionGLHoldsAndWhereUntilStops) {
  const fs::path out = dir_ / "lequal";
  fs::create_directories(out);
  const std::string raw = WriteRawImage(CoplanarBatchesOverOnePixel().frames[0], out / "frame.bin");
  const ToolRun listing = RunTool(out, raw + " --list");
  ASSERT_EQ(listing.status, 0) << listing.err;
  const ListedDraws draws = ReadDraws(listing.out);
  ASSERT_EQ(draws.batches.size(), 3u) << listing.out;
  const std::vector<uint32_t> triangles = TriangleCommands(draws);
  const std::string lequal = "export VEXTO_PLANTED_FAULT=depth-lequal;";
  const std::string faulty = raw + " -p '" VEXTO_FAULTS_PLUGIN_PATH "'";

  ASSERT_EQ(RunTool(out, faulty + " --steps -o f.png", lequal).status, 0);
  const RgbaImage afterGreen = ReadImage(out / Printed("f-draw-%03u.png", draws.batches[1]));
  ASSERT_GT(afterGreen.pixels[4 * (240 * 640 + 320) + 1], 200);  // green passed
  const ToolRun why = RunTool(out, faulty + " --why 320,240", lequal);
  ASSERT_EQ(why.status, 0) << why.err;
  std::map<uint32_t, std::string> told = WhyVerdicts(why.out);
  EXPECT_EQ(told[triangles[0]].rfind(Printed("drawn, then overdrawn by draw %u (", draws.batches[1]), 0), 0u) << why.out;
  EXPECT_EQ(told[triangles[1]].rfind(Printed("drawn, then overdrawn by draw %u (", draws.batches[2]), 0), 0u) << why.out;
  EXPECT_EQ(told[triangles[2]], "drawn; the pixel shows it") << why.out;

  // Without the nearer red the frames end apart.
  const std::string two = WriteRawImage(CoplanarBatchesOverOnePixel(2).frames[0], out / "two.bin");
  const ToolRun against = RunTool(out, two + " --against '" VEXTO_FAULTS_PLUGIN_PATH "' -o a.png", lequal);
  EXPECT_EQ(against.status, 1) << against.err;
  EXPECT_NE(against.out.find(Printed("; they part at draw %u (", draws.batches[1])), std::string::npos) << against.out;
  const size_t theirs = against.out.find("# the state there with " VEXTO_FAULTS_PLUGIN_PATH "\n");
  ASSERT_NE(theirs, std::string::npos) << against.out;
  EXPECT_NE(against.out.find("\n  GL_DEPTH_FUNC: GL_LEQUAL  <- drift: the plugin leaves GL_LESS (", theirs),
            std::string::npos)
      << against.out.substr(theirs);

  // With the sound build, stopped after the green batch: the red shows, and
  // the nearer red is not yet drawn.
  const ToolRun until = RunTool(out, raw + " --why 320,240 --until 1:" + std::to_string(triangles[1]) + " -o u.png");
  ASSERT_EQ(until.status, 0) << until.err;
  told = WhyVerdicts(until.out);
  EXPECT_EQ(told.size(), 2u) << until.out;
  EXPECT_EQ(told[triangles[0]], "drawn; the pixel shows it") << until.out;
  EXPECT_EQ(told[triangles[1]].rfind("failed the depth test: ", 0), 0u) << until.out;
  EXPECT_NE(until.out.find("# why pixel 320,240 of frame 1 shows 220 30 30"), std::string::npos) << until.out;
  EXPECT_GT(ReadImage(out / "u.png").pixels[4 * (240 * 640 + 320)], 200);
}

// A pixel outside the picture is refused, with the picture's size.
TEST_F(FrameDebugger, PixelsOutsideThePictureAreRefused) {
  for (const char* option : {"--pixel 640,480", "--why 8191,8191", "--pixel 100,480", "--why 640,0"}) {
    SCOPED_TRACE(option);
    const ToolRun run = RunTool(dir_, rawArguments_ + " " + option);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("lies outside the picture, which is 640 x 480"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(RunTool(dir_, rawArguments_ + " --pixel 639,479").status, 0);
}
}  // namespace
