// vexto-replay never writes over a file it reads: each option that writes,
// aimed at the input, a reference or a plugin, by the same path, another
// spelling of it, a symbolic link or a hard link, is refused before anything
// is written. Options that answer on the terminal write nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "replay/tests/tool_run.h"

namespace fs = std::filesystem;

namespace {
// Every file under dir but the tool's own out.txt and err.txt, with its
// bytes: what a run must leave as it found it.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    if (name == "out.txt" || name == "err.txt") continue;
    files[name] = entry.is_symlink()           ? "-> " + fs::read_symlink(entry.path()).string()
                  : entry.is_regular_file() ? ReadFile(entry.path())
                                            : "folder";
  }
  return files;
}

// A folder of the inputs every case reads: the scene, a capture of it, the
// frames as references, the plugin and the altered build.
class OwnFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(testing::TempDir()) /
          ("vexto_own_files_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "two.scene") << TwoFrames;
    // An RDRAM image of one fill rectangle over the screen.
    const uint32_t words[] = {0xED000000, 0x005003C0, 0xF7000000, 0x003E003E, 0xF64FC3BC, 0, 0xB8000000, 0};
    std::string image(0x1000 + sizeof words, '\0');
    for (size_t i = 0; i < std::size(words); ++i) {
      for (int byte = 0; byte < 4; ++byte) image[0x1000 + 4 * i + byte] = static_cast<char>(words[i] >> (24 - 8 * byte));
    }
    std::ofstream(dir / "image.bin", std::ios::binary) << image;
    fs::copy_file(VEXTO_PLUGIN_PATH, dir / "plugin.so");
    fs::copy_file(VEXTO_ALTERED_PLUGIN_PATH, dir / "altered.so");
    setenv("VEXTO_CAPTURE", "two.vxcap", 1);
    const ToolRun live = RunTool(dir, "two.scene --plugin plugin.so -o 'ref-%03d.png'");
    unsetenv("VEXTO_CAPTURE");
    ASSERT_EQ(live.status, 0) << live.err;
    fs::remove(dir / "out.txt");
    fs::remove(dir / "err.txt");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

// An option that writes, and the file it would write over. Where the
// arguments hold @, it stands for the output's path, which is given as the
// file's own path, another spelling of it, a symbolic link and a hard link
// to it; else the tool names the output itself (derived), and it is made a
// link of each kind, or is the file itself.
struct Clash {
  const char* label;
  const char* read;
  const char* arguments;
  const char* derived = "";
  const char* named = nullptr;  // how the message names the file read, if not by its path
};

const Clash Clashes[] = {
    {"output over the scene", "two.scene", "two.scene -f 1 -o @"},
    {"output over the capture", "two.vxcap", "two.vxcap -f 1 -o @"},
    {"output over the RDRAM image", "image.bin", "--raw image.bin --start 0x1000 --vi-width 320 -o @"},
    {"output over the input on standard input", "two.scene", "- -f 1 -o @ < two.scene", "", "standard input"},
    {"output over a reference", "ref-001.png", "two.scene -f 1 --expect 'ref-%03d.png' -o @"},
    {"output over the plugin", "plugin.so", "two.scene -f 1 --plugin plugin.so -o @"},
    {"output over the other build", "altered.so", "two.scene -f 1 --against altered.so -o @"},
    {"output of --pixel over the scene", "two.scene", "two.scene -f 1 --pixel 1,1 -o @"},
    {"contact sheet over the scene", "two.scene", "two.scene --contact-sheet @"},
    {"contact sheet over a reference", "ref-002.png", "two.scene --expect 'ref-%03d.png' --contact-sheet @"},
    {"trimmed capture over the capture", "two.vxcap", "two.vxcap -f 1-2 --write-capture @"},
    {"trimmed capture over the plugin", "plugin.so", "two.vxcap -f 1 --plugin plugin.so --write-capture @"},
    {"default output over the reference", "two-001.png", "two.scene -f 1 --expect 'two-%03d.png'", "two-001.png"},
    {"default output over another reference", "ref-001.png", "two.scene -f 1 --expect 'ref-%03d.png'", "two-001.png"},
    {"output pattern that is the references'", "ref-002.png", "two.scene -f 2 -o 'ref-%03d.png' --expect 'ref-%03d.png'",
     "ref-002.png"},
    {"difference picture over the scene", "two.scene", "two.scene -f 1 --expect 'ref-%03d.png'", "two-001-diff.png"},
    {"step picture over the scene", "two.scene", "two.scene -f 1 --steps", "two-001-draw-002.png"},
    {"parting picture over a reference", "ref-001.png", "two.scene -f 1 --expect 'ref-%03d.png' --against altered.so",
     "two-001-draw-002-against.png"},
    {"stopped frame over the scene", "two.scene", "two.scene --until 2:3", "two-002-until-003.png"},
    {"report over the scene", "two.scene", "two.scene --report rep", "rep/frames/two-001.png"},
};

TEST_F(OwnFiles, NoOptionWritesOverAFileItReads) {
  for (const Clash& clash : Clashes) {
    const std::string arguments = clash.arguments;
    const size_t at = arguments.find('@');
    std::vector<std::pair<std::string, std::string>> ways;  // the kind, the output's path
    if (at != std::string::npos) {
      ways = {{"same", clash.read}, {"spelling", "./" + std::string(clash.read)}, {"symbolic", "alias"}, {"hard", "alias"}};
    } else if (clash.derived == std::string(clash.read)) {
      ways = {{"same", clash.derived}};
    } else {
      ways = {{"symbolic", clash.derived}, {"hard", clash.derived}};
    }
    for (const auto& [kind, output] : ways) {
      SCOPED_TRACE(std::string(clash.label) + ", " + kind + ": " + arguments);
      const bool made = kind == "same" && !fs::exists(dir / output);
      if (made) fs::copy_file(dir / "ref-001.png", dir / output);
      if (kind == "symbolic" || kind == "hard") {
        fs::create_directories((dir / output).parent_path());
        if (kind == "symbolic") fs::create_symlink(fs::absolute(dir / clash.read), dir / output);
        else fs::create_hard_link(dir / clash.read, dir / output);
      }
      const auto before = Contents(dir);
      const std::string run = at == std::string::npos ? arguments
                                                       : arguments.substr(0, at) + "'" + output + "'" + arguments.substr(at + 1);
      const ToolRun result = RunTool(dir, run);
      EXPECT_EQ(result.status, 2) << result.err;
      EXPECT_NE(result.err.find(" " + output + " would write over "), std::string::npos) << result.err;
      EXPECT_NE(result.err.find(" " + std::string(clash.named ? clash.named : clash.read)), std::string::npos) << result.err;
      EXPECT_EQ(Contents(dir), before) << "something was written";
      if (made || kind == "symbolic" || kind == "hard") fs::remove(dir / output);
      fs::remove_all(dir / "rep");
    }
  }
}

// A text file with the name of a frame's picture stays a text file.
TEST_F(OwnFiles, OptionsThatAnswerOnTheTerminalWriteNoFile) {
  std::ofstream(dir / "two-001.png") << "notes\n";
  for (const char* option : {"--why 1,1", "--pixel 1,1", "--state 1:2", "--list", "--hash", "--info"}) {
    SCOPED_TRACE(option);
    const auto before = Contents(dir);
    const ToolRun run = RunTool(dir, "two.vxcap --plugin plugin.so " + std::string(option));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(run.out.empty());
    EXPECT_EQ(Contents(dir), before);
  }
  const ToolRun asked = RunTool(dir, "two.vxcap --plugin plugin.so --why 1,1 -o 'why-%d.png'");
  EXPECT_EQ(asked.status, 0) << asked.err;
  EXPECT_TRUE(fs::exists(dir / "why-1.png") && fs::exists(dir / "why-2.png"));
}

// As any other file the user names: not looked up on the library path.
TEST_F(OwnFiles, APluginNamedWithoutAFolderIsTheFileInTheCurrentFolder) {
  const ToolRun run = RunTool(dir, "two.scene -f 1 --plugin plugin.so --against altered.so -o 'bare-%d.png'");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / "bare-1.png"));
  EXPECT_EQ(run.err.find("cannot open shared object"), std::string::npos) << run.err;
}
// A run whose standard output cannot be written has failed, whatever it
// did: exit 3 and one message, or the status alone where stderr fails too.
TEST_F(OwnFiles, AFailedWriteToAStreamIsAnOutputFailure) {
  const char* const modes[] = {"two.vxcap --hash",       "two.vxcap --list",         "two.vxcap --state 1:2",
                               "two.vxcap --why 1,1",     "two.vxcap --pixel 1,1",    "two.vxcap --info",
                               "--help",                  "--version",                "--write-capture --help",
                               "two.scene -f 1 --expect 'ref-%03d.png' -o 'a-%d.png'"};
  for (const char* mode : modes) {
    SCOPED_TRACE(mode);
    const ToolRun full = RunTool(dir, "--plugin plugin.so " + std::string(mode) + " >/dev/full");
    EXPECT_EQ(full.status, 3) << full.err;
    EXPECT_EQ(full.err.rfind("vexto-replay: cannot write standard output"), 0u) << full.err;
    EXPECT_EQ(std::count(full.err.begin(), full.err.end(), '\n'), 1) << full.err;
    const ToolRun both = RunTool(dir, "--plugin plugin.so " + std::string(mode) + " >/dev/full 2>/dev/full");
    EXPECT_EQ(both.status, 3);
  }
  // What is told on stderr alone: an unknown option, a plugin's messages.
  EXPECT_EQ(RunTool(dir, "two.scene --bogus 2>/dev/full").status, 3);
  const ToolRun sound = RunTool(dir, "two.vxcap --plugin plugin.so --hash");
  EXPECT_EQ(sound.status, 0) << sound.err;
  EXPECT_EQ(sound.err, "");
}

// Help is help in every mode and wherever it stands, and writes nothing.
TEST_F(OwnFiles, HelpIsHelpInEveryMode) {
  struct Case {
    const char* arguments;
    const char* usage;  // the first line
  };
  const Case cases[] = {
      {"--help", "Usage: vexto-replay [OPTIONS] SCENE\n"},
      {"two.scene -o --help", "Usage: vexto-replay [OPTIONS] SCENE\n"},
      {"two.vxcap --info --help", "Usage: vexto-replay --info "},
      {"two.vxcap --write-capture --help", "Usage: vexto-replay --write-capture OUT "},
      {"two.vxcap -f 1 --write-capture -h", "Usage: vexto-replay --write-capture OUT "},
      {"--write-capture=--help two.vxcap", "Usage: vexto-replay --write-capture OUT "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto before = Contents(dir);
    const ToolRun run = RunTool(dir, c.arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(c.usage, 0), 0u) << run.out.substr(0, 200);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Contents(dir), before);
  }
  const ToolRun nameless = RunTool(dir, "two.vxcap -f 1 --write-capture ''");
  EXPECT_EQ(nameless.status, 2);
  EXPECT_EQ(nameless.err, "vexto-replay: --write-capture expects the capture to write\n");
}

// A plugin that cannot be loaded, this one or the other build, fails the
// run before any frame is drawn or written.
TEST_F(OwnFiles, APluginThatCannotLoadFailsBeforeAnyWork) {
  std::ofstream(dir / "broken.so") << "not a library\n";
  const std::pair<const char*, const char*> plugins[] = {  // the options, the plugin that fails
      {"--against nothere.so", "nothere.so"},
      {"--against broken.so", "broken.so"},
      {"--plugin nothere.so", "nothere.so"},
      {"--plugin broken.so --against altered.so", "broken.so"}};
  for (const auto& [options, failing] : plugins) {
    SCOPED_TRACE(options);
    const auto before = Contents(dir);
    const ToolRun run = RunTool(dir, "two.scene " + std::string(options) + " -o 'b-%d.png' --steps");
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_EQ(run.err.rfind("vexto-replay: cannot load the plugin " + std::string(failing) + ": ", 0), 0u) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(Contents(dir), before);
  }
}
// No two outputs of one run are one file, and none is the running program
// nor lies in the report's folder, which the report writes: each clash is
// refused before anything is written, naming both.
TEST_F(OwnFiles, NoTwoOutputsOfARunAreOneFile) {
  struct Case {
    const char* arguments;
    const char* message;  // what the refusal says, after "vexto-replay: "
  };
  const std::string self = VEXTO_REPLAY_PATH;
  const Case cases[] = {
      {"-o 'o-%d.png' --contact-sheet o-1.png", "the contact sheet o-1.png would be the picture o-1.png"},
      {"-o 'o-%d.png' --contact-sheet ./o-2.png", "the contact sheet ./o-2.png would be the picture o-2.png"},
      {"--expect 'ref-%03d.png' -o 'q-%d.png' --contact-sheet q-1-diff.png",
       "the contact sheet q-1-diff.png would be the difference picture q-1-diff.png"},
      {"--steps -o 'a-%d.png' --contact-sheet a-1-draw-002.png",
       "the contact sheet a-1-draw-002.png would be a picture after a draw of the picture a-1.png"},
      {"-f 1 --against altered.so -o 'a-%d.png' --contact-sheet a-1-draw-003-against.png",
       "the contact sheet a-1-draw-003-against.png would be a picture after a draw of the picture a-1.png"},
      {"--report rep --contact-sheet rep/index.html",
       "the contact sheet rep/index.html lies in the report's folder rep, which the report writes"},
      {"-f 1 --report rep -o rep/index.html", "the picture rep/index.html lies in the report's folder rep, which the report writes"},
      {"--report rep -o 'rep/frames/frame-%03d-thumb.png'",
       "the picture rep/frames/frame-001-thumb.png lies in the report's folder rep, which the report writes"},
      {"-f 1 -o '" VEXTO_REPLAY_PATH "'",
       "the picture " VEXTO_REPLAY_PATH " would write over the running program " VEXTO_REPLAY_PATH},
      {"--contact-sheet '" VEXTO_REPLAY_PATH "'",
       "the contact sheet " VEXTO_REPLAY_PATH " would write over the running program " VEXTO_REPLAY_PATH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const auto before = Contents(dir);
    const ToolRun run = RunTool(dir, "two.scene --plugin plugin.so " + std::string(c.arguments));
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err, "vexto-replay: " + std::string(c.message) + ": nothing was written\n");
    EXPECT_EQ(Contents(dir), before);
  }
  EXPECT_EQ(RunTool(dir, "two.vxcap -f 1 --write-capture '" VEXTO_REPLAY_PATH "'").status, 2);
  // Outputs side by side, none another's.
  const ToolRun sound = RunTool(dir, "two.scene --plugin plugin.so --steps --expect 'ref-%03d.png' -o 'o-%d.png' "
                                     "--contact-sheet sheet.png");
  EXPECT_EQ(sound.status, 0) << sound.err;
  // With --hash the frames are not written: the sheet may take a frame's name.
  const ToolRun hashed = RunTool(dir, "two.scene --plugin plugin.so --hash --steps --contact-sheet two-001.png");
  EXPECT_EQ(hashed.status, 0) << hashed.err;
  EXPECT_TRUE(fs::exists(dir / "two-001-draw-002.png"));
  const ToolRun report = RunTool(dir, "two.scene --plugin plugin.so -o 'o-%d.png' --contact-sheet rep-sheet.png --report rep");
  EXPECT_EQ(report.status, 0) << report.err;
  for (const char* file : {"o-1.png", "o-2.png", "o-1-draw-002.png", "sheet.png", "rep-sheet.png", "rep/index.html"}) {
    EXPECT_TRUE(fs::exists(dir / file)) << file;
  }
}

// A frame stopped after a command is a partial picture: it has a name of
// its own, and the whole frame's picture stays as it was.
TEST_F(OwnFiles, AStoppedFramesPictureHasANameOfItsOwn) {
  ASSERT_EQ(RunTool(dir, "two.scene --plugin plugin.so -f 2").status, 0);
  const std::string whole = ReadFile(dir / "two-002.png");
  const ToolRun stopped = RunTool(dir, "two.scene --plugin plugin.so --until 2:3");
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_TRUE(fs::exists(dir / "two-002-until-003.png"));
  EXPECT_EQ(ReadFile(dir / "two-002.png"), whole);
  // A name the user gives without a number is the picture's own.
  EXPECT_EQ(RunTool(dir, "two.scene --plugin plugin.so --until 2:3 -o stop.png").status, 0);
  EXPECT_TRUE(fs::exists(dir / "stop.png"));
}

// An interrupted run removes the pictures it had not finished: the run is
// stopped while its writers are busy, once a first picture is whole.
TEST_F(OwnFiles, AnInterruptedRunLeavesNoHalfWrittenFile) {
  std::string scene = "vi-width 320\nstart main\ndl main at 0x1000\n  G_SETSCISSOR 0 0 320 240\n";
  for (int i = 0; i < 64; ++i) scene += "  G_FILLRECT " + std::to_string(i) + " 0 319 239\n";
  scene += "  G_ENDDL\n";
  for (int frame = 0; frame < 200; ++frame) scene += "frame\n";
  std::ofstream(dir / "long.scene") << scene;
  for (const char* signal : {"INT", "TERM"}) {
    SCOPED_TRACE(signal);
    fs::create_directories(dir / "steps");
    // A run in the background starts ignoring SIGINT, as a shell starts it,
    // unless told otherwise; the wait for its first picture is bounded.
    const std::string command = "cd '" + dir.string() + "' && sh -c 'env --default-signal=INT \"" VEXTO_REPLAY_PATH "\" long.scene "
                                "--plugin plugin.so --steps -o \"steps/f-%d.png\" & n=0; "
                                "while [ ! -e steps/f-1-draw-002.png ] && [ $n -lt 2000 ]; do sleep 0.01; n=$((n+1)); done; "
                                "kill -" + std::string(signal) + " $!; wait $!' >out.txt 2>err.txt";
    const int status = std::system(command.c_str());
    EXPECT_NE(status, 0) << "the run was not interrupted";
    size_t pictures = 0;
    for (const auto& entry : fs::directory_iterator(dir / "steps")) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find(".part"), std::string::npos) << name;
      ++pictures;
    }
    EXPECT_GT(pictures, 0u);
    EXPECT_LT(pictures, 200u * 66);
    fs::remove_all(dir / "steps");
  }
}
}  // namespace
