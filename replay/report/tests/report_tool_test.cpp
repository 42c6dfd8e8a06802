// vexto-replay --report with the built plugin and real Mesa: what it writes
// beside the page and the options it refuses; the page's JSON strings and the
// heat map without a plugin. The page itself is tested in chromium.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "files/png_image.h"
#include "replay/report/heat_map.h"
#include "replay/report/report_page.h"
#include "replay/tests/game_frames.h"
#include "replay/tests/tool_run.h"

namespace {
namespace fs = std::filesystem;

// A folder of this process's own, gone when the test is done.
struct FreshDir {
  // Absolute, since it is built on the temporary folder. Declared before the constructor body
  // runs, it names the folder that the body empties and the destructor removes.
  fs::path path;
  explicit FreshDir(const std::string& name)
      : path(fs::path(testing::TempDir()) / ("vexto_report_" + name + "_" + std::to_string(getpid()))) {
    // The process id keeps test processes running side by side apart, but ids come round again, so
    // a folder left by a killed run is emptied first. Otherwise its files would count as written
    // by this test.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~FreshDir() { fs::remove_all(path); }
};

// Draws the demo scene twice, once as a report and once as plain pictures, and holds the report to
// the plain run: the frame's picture must equal the plain one pixel for pixel, and so must the
// picture of the last draw in its listing.
TEST(Report, HoldsEachFrameAsTheToolDrawsItAndThePictureOfEachDraw) {
  const FreshDir fresh("demo");
  const fs::path& dir = fresh.path;
  const ToolRun run = RunTool(dir, "'" VEXTO_DEMO_SCENE "' --report report");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "report/index.html: 6 frames\n");
  // The plain run comes second and writes beside the report, so its plain-NNN.png files cannot be
  // mistaken for anything the report wrote.
  ASSERT_EQ(RunTool(dir, "'" VEXTO_DEMO_SCENE "' -o 'plain-%03d.png'").status, 0);
  const std::string page = ReadFile(dir / "report/index.html");
  EXPECT_FALSE(fs::exists(dir / "demo-001.png")) << "frames go elsewhere only with --output";

  size_t cards = 0;
  // The class attribute is left open in the search, so a card that carries further classes is
  // counted too. Going on from at + 1 keeps the same card from being found again.
  for (size_t at = page.find("<li class=\"card"); at != std::string::npos; at = page.find("<li class=\"card", at + 1)) ++cards;
  ASSERT_EQ(cards, 6u);
  for (int frame = 1; frame <= 6; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%03d", frame);
    SCOPED_TRACE(name);
    // "frame-001" is nine characters long, so the suffix is written over its terminating zero and
    // the buffer then reads "frame-001.js".
    std::snprintf(name + 9, sizeof name - 9, ".js");
    const std::string data = ReadFile(dir / "report/frames" / name);
    ASSERT_EQ(data.rfind("vextoFrameLoaded({", 0), 0u);
    std::smatch framePicture;
    // Anchored at the start of the file, so that the picture captured is the frame's own and not
    // that of a draw further on. The match points into data, which must outlive it.
    ASSERT_TRUE(std::regex_search(data, framePicture, std::regex("^vextoFrameLoaded\\(\\{\"frame\": [0-9]+, \"picture\": \"([^\"]+)\"")));
    const RgbaImage shown = ReadImage(dir / "report" / framePicture[1].str());
    char plain[32];
    std::snprintf(plain, sizeof plain, "plain-%03d.png", frame);
    EXPECT_EQ(shown.pixels, ReadImage(dir / plain).pixels);

    // Every draw's picture the listing names is there, the last one the frame.
    const std::regex drawPicture("\"picture\": \"(frames/frame-[0-9]+-draw-[0-9]+\\.png)\"");
    // Holds the name matched most recently. As the listing gives the draws in order, it ends as
    // the picture of the last draw.
    std::string last;
    for (auto match = std::sregex_iterator(data.begin(), data.end(), drawPicture); match != std::sregex_iterator();
         ++match) {
      last = (*match)[1];
      EXPECT_TRUE(fs::exists(dir / "report" / last)) << last;
    }
    // With no match the loop above checks nothing, so a listing without pictures has to fail here.
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(ReadImage(dir / "report" / last).pixels, shown.pixels);
  }
}

// A run of 40 G_TRI1 is two draws: a batch of 32, made by the run's 32nd
// triangle, and one of 8, made by its last.
TEST(Report, ARunOf40TrianglesIsTwoDrawsOf32And8) {
  const FreshDir fresh("run");
  const std::string raw = WriteRawImage(PlantedFaultFrames().frames[0], fresh.path / "frame.bin");
  const ToolRun run = RunTool(fresh.path, raw + " --report report");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string data = ReadFile(fresh.path / "report/frames/frame-001.js");
  const std::regex batch("\"kind\": \"triangle batch\", \"command\": ([0-9]+), \"triangles\": ([0-9]+)");
  std::vector<std::pair<int, int>> batches;  // command, triangles
  for (auto match = std::sregex_iterator(data.begin(), data.end(), batch); match != std::sregex_iterator(); ++match) {
    batches.emplace_back(std::stoi((*match)[1]), std::stoi((*match)[2]));
  }
  // The frame holds two batches for each of three objects before the run, so the run's own are the
  // seventh and eighth, at 6 and 7.
  ASSERT_EQ(batches.size(), 8u) << data;
  EXPECT_EQ(batches[6].second, 32);
  EXPECT_EQ(batches[7].second, 8);
  // The first batch is closed by the run's 32nd triangle and the second by its 40th, eight
  // commands later, with nothing between them.
  EXPECT_EQ(batches[7].first, batches[6].first + 8);
  // The commands that made them, as the listing holds them.
  for (const auto& [command, triangles] : {batches[6], batches[7]}) {
    // The comma after the number closes it: without it, command 12 would also be found at 120.
    const std::string made = "{\"number\": " + std::to_string(command) + ", ";
    const size_t at = data.find(made);
    ASSERT_NE(at, std::string::npos) << command;
    EXPECT_NE(data.find("\"text\": \"G_TRI1 ", at), std::string::npos);
    // A command takes one line of the listing, so the text must come before the next line break.
    // Found later, it would belong to another command.
    EXPECT_LT(data.find("\"text\": \"G_TRI1 ", at), data.find("\n", at)) << command;
  }
}

// The page's summary counts the frames that differ from their references,
// and says of how many.
TEST(Report, SummaryCountsTheFramesThatDiffer) {
  const FreshDir fresh("summary");
  const fs::path& dir = fresh.path;
  ASSERT_EQ(RunTool(dir, "'" VEXTO_DEMO_SCENE "' -o 'ref-%03d.png'").status, 0);
  // The changes add up: the first pass alters picture 2 and expects 1 of 6, the second alters
  // picture 5 as well, with 2 still altered, and expects 2 of 6.
  for (const int changed : {2, 5}) {
    char name[32];
    std::snprintf(name, sizeof name, "ref-%03d.png", changed);
    RgbaImage reference = ReadImage(dir / name);
    // One channel of one pixel is turned over, 0 becoming 255 for example: a single pixel beyond
    // the tolerance is enough for the frame to count.
    reference.pixels[0] ^= 0xFF;
    ASSERT_TRUE(WritePng((dir / name).string(), reference));
    const ToolRun run = RunTool(dir, "'" VEXTO_DEMO_SCENE "' --report report --expect 'ref-%03d.png'");
    // Status 1 tells that pictures differ. The report is still written, which is why the page can
    // be read next.
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string page = ReadFile(dir / "report/index.html");
    EXPECT_NE(page.find(changed == 2 ? " 1 of 6 differs from their reference pictures"
                                     : " 2 of 6 differ from their reference pictures"),
              std::string::npos)
        << page.substr(0, 1200);
  }
}

// Feeds the report a bare memory image instead of a scene. The image says nothing of where its
// list begins or how wide the picture is, so both are given as options.
TEST(Report, ServesAnRdramImage) {
  const FreshDir fresh("image");
  // A scissor box, a fill colour, a fill rectangle over the screen, the end.
  const uint32_t words[] = {0xED000000, 0x005003C0, 0xF7000000, 0x003E003E, 0xF64FC3BC, 0, 0xB8000000, 0};
  std::vector<char> image(8u << 20);
  for (size_t i = 0; i < std::size(words); ++i) {
    // The words are stored with the highest byte first: 0xF64FC3BC, the fifth, lies at 0x1010 as
    // F6 4F C3 BC, whatever the byte order of the machine running the test.
    for (int byte = 0; byte < 4; ++byte) image[0x1000 + 4 * i + byte] = static_cast<char>(words[i] >> (24 - 8 * byte));
  }
  // The stream is a temporary, closed at the end of this statement, so the whole image is on disk
  // before the tool opens it.
  std::ofstream(fresh.path / "rdram.bin", std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
  const ToolRun run = RunTool(fresh.path, "--raw rdram.bin --start 0x1000 --vi-width 320 --report report");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string data = ReadFile(fresh.path / "report/frames/frame-001.js");
  // The corner is packed in quarter pixels: 0x4FC is 1276, or 319, and 0x3BC is 956, or 239. The
  // rectangle is draw 2 because the depth clear counts as draw 1.
  EXPECT_NE(data.find("\"text\": \"G_FILLRECT 0 0 319 239\", \"notes\": \"\", \"made\": 2, \"shows\": 2"),
            std::string::npos)
      << data.substr(0, 2000);
  // The frame is the picture after its last draw: one file serves both.
  EXPECT_NE(data.find("\"picture\": \"frames/frame-001-draw-002.png\""), std::string::npos);
  EXPECT_EQ(data.rfind("vextoFrameLoaded({\"frame\": 1, \"picture\": \"frames/frame-001-draw-002.png\"", 0), 0u)
      << data.substr(0, 200);
  EXPECT_FALSE(fs::exists(fresh.path / "report/frames/frame-001.png"));
}

// A draw that changes nothing, the frame after its last draw, the same frame
// again: each picture is one file, which every place that shows it names.
TEST(Report, WritesEachPictureOnce) {
  const FreshDir fresh("pictures_once");
  const ToolRun run = RunTool(fresh.path, "'" VEXTO_DEMO_SCENE "' --report report");
  ASSERT_EQ(run.status, 0) << run.err;
  // Keyed by the whole contents of a file, so a second file with the same bytes is not added, and
  // place then points to the first one for the message.
  std::map<std::string, std::string> byContent;  // bytes, file
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(fresh.path / "report/frames")) {
    if (entry.path().extension() != ".png") continue;
    ++files;
    const auto [place, added] = byContent.try_emplace(ReadFile(entry.path()), entry.path().filename().string());
    EXPECT_TRUE(added) << entry.path().filename() << " holds the picture of " << place->second;
  }
  // Counts mentions, not different names: a picture named by three places adds three here and one
  // to files. The two would be equal if each file were named just once.
  size_t named = 0;
  const std::regex pictureName("\"(frames/[^\"]+\\.png)\"");
  for (int frame = 1; frame <= 6; ++frame) {
    const std::string data = ReadFile(fresh.path / ("report/frames/frame-00" + std::to_string(frame) + ".js"));
    for (auto match = std::sregex_iterator(data.begin(), data.end(), pictureName); match != std::sregex_iterator();
         ++match) {
      ++named;
      EXPECT_TRUE(fs::exists(fresh.path / "report" / (*match)[1].str())) << (*match)[1];
    }
  }
  EXPECT_LT(files, named) << "no picture is shared";
}

// The same frame again: its listing names the states of the one before,
// written once. (The first frame's are its own: GL holds there what no
// frame before it left, such as the colour last sent.)
TEST(Report, WritesTheStatesOfTheSameFrameAgainOnce) {
  const FreshDir fresh("states_once");
  // What follows a frame line belongs to that frame, so the last lines change frame 4 alone. They
  // overwrite the first command of the list and leave the rest standing, which narrows the scissor
  // box to 160.
  std::ofstream(fresh.path / "same.scene") << R"(vi-width 320
start main
dl main at 0x1000
  G_SETSCISSOR 0 0 320 240
  G_SETFILLCOLOR 0 0 31 1
  G_FILLRECT 0 0 319 239
  G_ENDDL
frame
frame
frame
frame
dl at main
  G_SETSCISSOR 0 0 160 240
)";
  const ToolRun run = RunTool(fresh.path, "same.scene --report report");
  ASSERT_EQ(run.status, 0) << run.err;
  // A states file takes the number of the frame that first needed it. Frame 3 repeats frame 2 and
  // names its file, so number 003 is skipped, not handed to frame 4.
  const std::string named[] = {"frames/states-001.js", "frames/states-002.js", "frames/states-002.js",
                               "frames/states-004.js"};
  for (int frame = 1; frame <= 4; ++frame) {
    SCOPED_TRACE(frame);
    const std::string data = ReadFile(fresh.path / ("report/frames/frame-00" + std::to_string(frame) + ".js"));
    EXPECT_NE(data.find("\"states\": \"" + named[frame - 1] + "\""), std::string::npos) << data;
  }
  EXPECT_FALSE(fs::exists(fresh.path / "report/frames/states-003.js"));
  const std::string states = ReadFile(fresh.path / "report/frames/states-004.js");
  // The file passes its own path as the first argument, the same string by which the listing names
  // it.
  EXPECT_EQ(states.rfind("vextoStatesLoaded(\"frames/states-004.js\", [\n{", 0), 0u) << states.substr(0, 100);
  EXPECT_NE(states.find("\"console\": [0, 0, 160, 240]"), std::string::npos) << states;
}

// A list that branches outside memory is reported and passed over: the tool still ends with status
// 0, and the warning must reach stderr, the frame's listing and the count on the page.
TEST(Report, CarriesTheWarningsOfEachTask) {
  const FreshDir fresh("warnings");
  std::ofstream(fresh.path / "outside.scene") << R"(
vi-width 320
start main
dl main at 0x1000
  G_SETSCISSOR 0 0 320 240
  G_SETFILLCOLOR 0 0 31 1
  G_FILLRECT 0 0 319 239
  G_DL G_DL_PUSH 0x900000
  G_ENDDL
)";
  const ToolRun run = RunTool(fresh.path, "outside.scene --report report");
  ASSERT_EQ(run.status, 0) << run.err;
  // The G_DL is the fourth command of a list at 0x1000, at eight bytes a command: 0x1000 + 3 * 8 =
  // 0x1018. In the report the frame leads the message; on stderr it follows in brackets.
  const std::string warning = "frame 1: G_DL at 0x00001018 targets 0x900000, outside RDRAM";
  EXPECT_NE(run.err.find("G_DL at 0x00001018 targets 0x900000, outside RDRAM (in frame 1)\n"), std::string::npos)
      << run.err;
  EXPECT_NE(ReadFile(fresh.path / "report/frames/frame-001.js").find("\"warnings\": [\"" + warning + "\"]"),
            std::string::npos);
  EXPECT_NE(ReadFile(fresh.path / "report/index.html").find("1 warning<"), std::string::npos);
}

// The plugin's message at a full batch of triangles: on the frame it came in.
TEST(Report, CarriesThePluginsMessagesOnTheirFrames) {
  const FreshDir fresh("messages");
  std::string triangles;
  // Exactly 32 triangles, the size of a full batch. Frame 1 calls the same list while it is still
  // empty, and frame 2 fills it, so the message can arise in frame 2 alone.
  for (int i = 0; i < 32; ++i) triangles += "  G_TRI1 0 1 2\n";
  std::ofstream(fresh.path / "limit.scene")
      << "vi-width 320\nstart main\ndl main at 0x1000\n  G_VTX 0 3 tri\n  G_DL G_DL_PUSH many\n  G_ENDDL\n"
         "vertices tri at 0x3000\n  -10 -10 0 255 0 0\n  10 -10 0 255 0 0\n  0 10 0 255 0 0\n"
         "dl many at 0x2000\n  G_ENDDL\nframe\nframe\ndl at many\n" + triangles + "  G_ENDDL\n";
  const ToolRun run = RunTool(fresh.path, "limit.scene --report report");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(ReadFile(fresh.path / "report/frames/frame-002.js").find("\"warnings\": [\"frame 2: Message: Triangle limit hit!\"]"),
            std::string::npos);
  EXPECT_EQ(ReadFile(fresh.path / "report/frames/frame-001.js").find("Triangle limit"), std::string::npos);
}

// A report written over an earlier one leaves none of the earlier frames; a
// folder that holds anything else is refused, and left as it was.
TEST(Report, ReplacesAnEarlierReportAndRefusesAFolderOfOtherFiles) {
  const FreshDir fresh("replaced");
  const fs::path& dir = fresh.path;
  ASSERT_EQ(RunTool(dir, "'" VEXTO_DEMO_SCENE "' --report report").status, 0);
  ASSERT_TRUE(fs::exists(dir / "report/frames/frame-006.js"));
  // Draws frame 2 alone, so any file of another frame in the folder must come from the first
  // report.
  const ToolRun again = RunTool(dir, "'" VEXTO_DEMO_SCENE "' --frames 2 --report report");
  ASSERT_EQ(again.status, 0) << again.err;
  for (const auto& entry : fs::directory_iterator(dir / "report/frames")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name.rfind("frame-002", 0) == 0 || name == "states-002.js") << name << " is left of the earlier report";
  }

  struct Foreign {
    const char* path;
    const char* contents;
  };
  // Four ways of being foreign: a stray file beside the page, a picture with a name no report
  // gives, a page of the right name with other contents, and a frame's name with the wrong
  // extension.
  for (const Foreign foreign : {Foreign{"report/notes.txt", "mine"}, Foreign{"report/frames/mine.png", "mine"},
                                Foreign{"report/index.html", "<!DOCTYPE html>\n<title>My page</title>\n"},
                                Foreign{"report/frames/frame-007.txt", "mine"}}) {
    SCOPED_TRACE(foreign.path);
    // Read before the foreign file is written, since one of the cases overwrites this very page.
    const std::string kept = ReadFile(dir / "report/index.html");
    std::ofstream(dir / foreign.path) << foreign.contents;
    // Asks for frame 3, which the folder does not hold: a frame-003.js afterwards would show that
    // writing had begun before the refusal, and a lost frame-002.js that clearing had.
    const ToolRun refused = RunTool(dir, "'" VEXTO_DEMO_SCENE "' --frames 3 --report report");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find(std::string("holds ") + foreign.path + ", which no report wrote"), std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadFile(dir / foreign.path), foreign.contents);
    EXPECT_TRUE(fs::exists(dir / "report/frames/frame-002.js"));
    EXPECT_FALSE(fs::exists(dir / "report/frames/frame-003.js"));
    // Each case must leave the report as it found it, or the next would be refused for this file
    // instead of its own. The page is put back rather than removed, as it is part of the report.
    if (foreign.path == std::string("report/index.html")) std::ofstream(dir / foreign.path) << kept;
    else fs::remove(dir / foreign.path);
  }
}

TEST(Report, RefusesWhatItCannotServe) {
  const FreshDir fresh("refused");
  const fs::path& dir = fresh.path;
  // A plain file under this name keeps the folder from being created, which is a failure to write,
  // not a wrong option.
  std::ofstream(dir / "taken") << "a file where the folder would go";
  const struct {
    const char* arguments;
    int status;
    const char* message;
  } cases[] = {
      {"--report report --steps", 2, "leave out --steps, --until and --state"},
      {"--report report --until 1:3", 2, "leave out --steps, --until and --state"},
      {"--report report --state 1:3", 2, "leave out --steps, --until and --state"},
      {"--report taken", 3, "cannot write taken/frames"},
      {"--report report --against no-such-build.so", 4, "cannot load the plugin no-such-build.so"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = RunTool(dir, "'" VEXTO_DEMO_SCENE "' " + std::string(c.arguments));
    // The status tells the kind of failure: 2 for options that do not go together, 3 for output
    // that cannot be written, 4 for a plugin that cannot be loaded.
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

// In a JSON string \/ reads back as a plain slash, so the text is unchanged for the script, while
// the HTML parser no longer sees a closing tag. A slash without < before it, as in a/b, stays as
// it is.
TEST(ReportPage, JsonStringsStayStringsInsideAScript) {
  const struct {
    std::string text, json;
  } cases[] = {
      {"G_TRI1 0 1 2", "\"G_TRI1 0 1 2\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {"line\nnext\ttab", "\"line\\u000anext\\u0009tab\""},
      {"</script><script>", "\"<\\/script><script>\""},
      {"a/b", "\"a/b\""},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonString(c.text), c.json) << c.text;
}

TEST(ReportHeatMap, GreysWhatIsWithinTheToleranceAndWarmsWithTheDifference) {
  // With a tolerance of 2, the first pixel is off by 2, 0 and 1 and so within it; the second is
  // off by 30 in red and the third by 255, both beyond it.
  RgbaImage frame{3, 1, {100, 100, 100, 255, 10, 20, 30, 255, 0, 0, 0, 255}};
  RgbaImage reference{3, 1, {102, 100, 99, 255, 40, 20, 30, 255, 255, 0, 0, 255}};
  std::vector<bool> differing;
  const RgbaImage map = DifferenceHeatMap(frame, reference, 2, &differing);
  EXPECT_EQ(differing, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(map.pixels[0], map.pixels[1]);  // grey
  EXPECT_EQ(map.pixels[1], map.pixels[2]);
  EXPECT_LT(map.pixels[0], 100);  // and dimmed
  // Four bytes a pixel: 4 and 5 are the red and green of the second pixel, and 8 to 10 the colour
  // of the third.
  EXPECT_GT(map.pixels[4], map.pixels[5]);  // a small difference is red
  EXPECT_EQ(map.pixels[8], 255);            // the largest one white
  EXPECT_EQ(map.pixels[9], 255);
  EXPECT_EQ(map.pixels[10], 255);
  // Takes no tolerance: it is the largest difference of a single channel over the whole picture,
  // here the third pixel's red, 255 against 0.
  EXPECT_EQ(WorstChannelDifference(frame, reference), 255);
}
}  // namespace
