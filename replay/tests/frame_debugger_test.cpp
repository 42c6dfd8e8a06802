// vexto-replay's frame debugger with the built plugin and real Mesa, on a
// game-shaped frame (lighting on through its fill-rectangle clears, texture,
// sync and combiner commands between its draws, its lists rebuilt every
// frame at another address) as a capture, as an RDRAM image, and on the
// demo scene.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "dlist/gbi.h"
#include "host/png_image.h"
#include "replay/playback/replay.h"
#include "scenes/scenes.h"

namespace {
namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string out, err;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ToolRun RunTool(const fs::path& dir, const std::string& arguments) {
  const std::string command =
      "cd '" + dir.string() + "' && exec '" VEXTO_REPLAY_PATH "' " + arguments + " >out.txt 2>err.txt";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "out.txt"), ReadFile(dir / "err.txt")};
}

RgbaImage ReadImage(const fs::path& path) {
  RgbaImage image;
  std::string error;
  EXPECT_TRUE(ReadPng(path.string(), &image, &error)) << path << ": " << error;
  return image;
}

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

// The game-shaped frames as the debugger's inputs: a capture of three frames
// and frame 2 alone as an RDRAM image (its lists at the second address).
class FrameDebugger : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::path(testing::TempDir()) / "vexto_frame_debugger";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    const Scene game = GameFrameScene(3);
    setenv("VEXTO_CAPTURE", (dir_ / "game.vxcap").c_str(), 1);
    std::string error;
    const ReplayResult result = ReplayScene(game, VEXTO_PLUGIN_PATH, ReplayHooks{}, &error);
    unsetenv("VEXTO_CAPTURE");
    ASSERT_EQ(result, ReplayResult::Done) << error;

    const SceneFrame& frame = game.frames[1];
    image_.assign(8u << 20, 0);
    for (const MemoryBlock& block : frame.blocks) {
      for (size_t i = 0; i < block.words.size(); ++i) {
        for (int byte = 0; byte < 4; ++byte) {
          image_[block.address + 4 * i + byte] = static_cast<uint8_t>(block.words[i] >> (24 - 8 * byte));
        }
      }
    }
    std::ofstream(dir_ / "game.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(image_.data()), static_cast<std::streamsize>(image_.size()));
    char raw[96];
    std::snprintf(raw, sizeof raw, "--raw game.bin --start 0x%X --vi-width %u", frame.taskStart, frame.viWidth);
    rawArguments_ = raw;
  }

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
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    const std::string part = "frame " + std::to_string(frame) + ": ";
    const size_t line = run.out.find(part);
    ASSERT_NE(line, std::string::npos) << run.out;
    const std::string named = "they part at draw " + std::to_string(batchDraw) + " (triangle batch, command " +
                              std::to_string(firstBatch) + ": G_TRI1";
    EXPECT_LT(run.out.find(named, line), run.out.find('\n', line)) << run.out.substr(line, 200);
    char stem[64];
    std::snprintf(stem, sizeof stem, "/f-%d-draw-%03u", frame, batchDraw);
    const RgbaImage ours = ReadImage(out.string() + stem + ".png");
    const RgbaImage theirs = ReadImage(out.string() + stem + "-against.png");
    EXPECT_NE(ours.pixels, theirs.pixels);
    EXPECT_TRUE(fs::exists(out.string() + stem + "-diff.png"));
  }
  // Both states are printed; the altered build's first vertex lies 40 units
  // further along x.
  const size_t ourState = run.out.find("# the state there with this build\n");
  const size_t theirState = run.out.find("# the state there with " VEXTO_ALTERED_PLUGIN_PATH "\n");
  ASSERT_NE(ourState, std::string::npos);
  ASSERT_NE(theirState, std::string::npos);
  auto firstVertexX = [&](size_t from) {
    const size_t vertex = run.out.find("\n   0: ", from);
    return std::stoi(run.out.substr(vertex + 7));
  };
  EXPECT_EQ(firstVertexX(theirState), firstVertexX(ourState) + 40);

  const ToolRun same = RunTool(dir_, "game.vxcap --against '" VEXTO_PLUGIN_PATH "' -o '" + out.string() + "/s-%d.png'");
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "");
  const ToolRun broken = RunTool(dir_, "game.vxcap --against /nowhere/plugin.so -o '" + out.string() + "/b-%d.png'");
  EXPECT_EQ(broken.status, 4);
  EXPECT_NE(broken.err.find("/nowhere/plugin.so"), std::string::npos) << broken.err;
}
}  // namespace
