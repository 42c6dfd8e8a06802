// The mupen64plus plugin against a stand-in for the emulator core: this
// program exports the video-extension functions the plugin looks up, each of
// which can be made to fail, and gives the plugin a real Mesa context
// (surfaceless EGL) for its video mode. It covers what the real emulator
// cannot be made to do: failing window steps, their messages and levels, and
// an RDRAM smaller than the largest, settings of every kind, a window resized
// by its user.
#define M64P_PLUGIN_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <m64p_common.h>
#include <m64p_config.h>
#include <m64p_plugin.h>
#include <m64p_vidext.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <tuple>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dlist/gbi.h"
#include "tests/mupen64plus/gl_drift.h"
#include "host/swapped_memory.h"
#include "mupen64plus/video_settings.h"
#include "test_support/core_config.h"
#include "test_support/temporary_path.h"

namespace {

struct Message {
  int level;
  std::string text;
};

using Parameter = ConfigParameter;
using Section = ConfigSection;

struct FakeCore {
  std::string failingStep;
  std::vector<std::pair<m64p_GLattr, int>> attributes;
  std::vector<std::string> calls;
  std::vector<Message> messages;
  // Called at each swap, before it.
  std::function<void()> onSwap;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
} Core;

m64p_error Step(const std::string& name) {
  Core.calls.push_back(name);
  return Core.failingStep == name ? M64ERR_SYSTEM_FAIL : M64ERR_SUCCESS;
}

// The last value asked for the attribute, 0 when none was.
int AskedAttribute(m64p_GLattr attribute) {
  int value = 0;
  for (const auto& [asked, v] : Core.attributes) {
    if (asked == attribute) value = v;
  }
  return value;
}

// A config with the samples asked for, as the core's SDL would choose it:
// none when Mesa has no such config (it has 4 samples, and no more).
bool FindMesaConfig(EGLConfig& config) {
  const bool multisampled = AskedAttribute(M64P_GL_MULTISAMPLEBUFFERS) != 0;
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8,
                           EGL_DEPTH_SIZE, 16, EGL_SAMPLE_BUFFERS, multisampled ? 1 : 0, EGL_SAMPLES,
                           multisampled ? AskedAttribute(M64P_GL_MULTISAMPLESAMPLES) : 0, EGL_NONE};
  EGLint found = 0;
  return eglChooseConfig(Core.display, wanted, &config, 1, &found) && found == 1;
}

EGLConfig MesaConfig() {
  EGLConfig config{};
  FindMesaConfig(config);
  return config;
}

// A window's surface holds whatever it held before; white here, so that a
// bar the plugin leaves uncleared shows.
void CreateMesaSurface(int width, int height) {
  const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  Core.surface = eglCreatePbufferSurface(Core.display, MesaConfig(), size);
  eglMakeCurrent(Core.display, Core.surface, Core.surface, Core.context);
  glClearColor(1, 1, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0, 0, 0, 0);
}

bool CreateMesaContext(int width, int height) {
  Core.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  eglInitialize(Core.display, nullptr, nullptr);
  eglBindAPI(EGL_OPENGL_API);
  EGLConfig config;
  if (!FindMesaConfig(config)) {
    eglTerminate(Core.display);
    Core.display = EGL_NO_DISPLAY;
    return false;
  }
  Core.context = eglCreateContext(Core.display, config, EGL_NO_CONTEXT, nullptr);
  CreateMesaSurface(width, height);
  return true;
}

void DestroyMesaContext() {
  if (Core.display == EGL_NO_DISPLAY) return;
  eglMakeCurrent(Core.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(Core.display, Core.context);
  eglDestroySurface(Core.display, Core.surface);
  eglTerminate(Core.display);
  Core.display = EGL_NO_DISPLAY;
}

void RecordMessage(void*, int level, const char* text) { Core.messages.push_back({level, text}); }

}  // namespace

extern "C" {
EXPORT m64p_error CALL VidExt_Init() { return Step("Init"); }
EXPORT m64p_error CALL VidExt_Quit() {
  DestroyMesaContext();
  return Step("Quit");
}
EXPORT m64p_error CALL VidExt_GL_SetAttribute(m64p_GLattr attribute, int value) {
  Core.attributes.emplace_back(attribute, value);
  return Step("SetAttribute");
}
EXPORT m64p_error CALL VidExt_SetVideoMode(int width, int height, int, m64p_video_mode mode,
                                           m64p_video_flags flags) {
  Core.calls.push_back("mode " + std::to_string(width) + "x" + std::to_string(height) +
                       (mode == M64VIDEO_WINDOWED ? " windowed" : mode == M64VIDEO_FULLSCREEN ? " fullscreen" : "") +
                       (flags & M64VIDEOFLAG_SUPPORT_RESIZING ? " resizable" : ""));
  if (Core.failingStep == "SetVideoMode") return M64ERR_SYSTEM_FAIL;
  return CreateMesaContext(width, height) ? M64ERR_SUCCESS : M64ERR_SYSTEM_FAIL;
}
EXPORT m64p_error CALL VidExt_ResizeWindow(int width, int height) {
  Core.calls.push_back("resize " + std::to_string(width) + "x" + std::to_string(height));
  if (Core.failingStep == "ResizeWindow") return M64ERR_SYSTEM_FAIL;
  eglMakeCurrent(Core.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroySurface(Core.display, Core.surface);
  CreateMesaSurface(width, height);
  return M64ERR_SUCCESS;
}
EXPORT m64p_function CALL VidExt_GL_GetProcAddress(const char* name) {
  return reinterpret_cast<m64p_function>(eglGetProcAddress(name));
}
EXPORT m64p_error CALL VidExt_GL_SwapBuffers() {
  if (Core.onSwap) Core.onSwap();
  return Step("Swap");
}
}

namespace {

constexpr uint32_t EmulatorRdram = 8u << 20;
constexpr uint32_t ReportedRdram = 4u << 20;

int RenderedFlag = -1;
// What the front end does in the callback: a screenshot, when one is due.
std::function<void()> Screenshot;
void OnRendering(int redrawn) {
  RenderedFlag = redrawn;
  Core.calls.push_back("rendering callback");
  if (Screenshot) Screenshot();
}

struct Frame {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // rows bottom-up
  // The pixel at (x, y), y downward.
  std::vector<uint8_t> At(int x, int y) const {
    const size_t at = (static_cast<size_t>(height - 1 - y) * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
  }
};

// The plugin loaded afresh for each test, with this program as its core.
class Mupen64plusAdapter : public testing::Test {
 protected:
  void SetUp() override {
    Core = {};
    ConfigSections.clear();
    plugin_ = dlopen(VEXTO_MUPEN64PLUS_PLUGIN, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(plugin_) << dlerror();
    self_ = dlopen(nullptr, RTLD_NOW);
    rdram_.assign(EmulatorRdram, 0);
    dmem_.assign(0x1000, 0);
  }

  void TearDown() override {
    if (plugin_) dlclose(plugin_);
    dlclose(self_);
    DestroyMesaContext();
  }

  template <typename Function>
  Function Export(const char* name) {
    return reinterpret_cast<Function>(dlsym(plugin_, name));
  }

  // Starts the plugin as the emulator does: the RDRAM size reads 0 until the
  // game is opened.
  int StartGame() {
    EXPECT_EQ(Export<ptr_PluginStartup>("PluginStartup")(self_, nullptr, RecordMessage), M64ERR_SUCCESS);
    GFX_INFO info{};
    info.RDRAM = rdram_.data();
    info.DMEM = dmem_.data();
    info.MI_INTR_REG = &miIntr_;
    info.VI_WIDTH_REG = &viWidth_;
    info.CheckInterrupts = [] {};
    info.version = 2;
    info.RDRAM_SIZE = &rdramSize_;
    EXPECT_EQ(Export<ptr_InitiateGFX>("InitiateGFX")(info), 1);
    rdramSize_ = ReportedRdram;
    Export<ptr_SetRenderingCallback>("SetRenderingCallback")(OnRendering);
    return Export<ptr_RomOpen>("RomOpen")();
  }

  void RunList(uint32_t address, const std::vector<GbiCommand>& commands) {
    StoreCommands(rdram_.data(), address, commands);
    Export<ptr_ProcessDList>("ProcessDList")();
  }

  void StartList(uint32_t address) { StoreEmulatedWord(dmem_.data(), 0xFF0, address); }

  // What the front end does with --resolution, --fullscreen or --set.
  static void Configure(const std::string& section, const std::string& name, m64p_type type, int value) {
    Section& s = ConfigSections[section];
    if (!s.parameters.count(name)) s.order.push_back(name);
    s.parameters[name] = {type, value, 0, ""};
  }
  static void ConfigureText(const std::string& section, const std::string& name, const std::string& text) {
    Configure(section, name, M64TYPE_STRING, 0);
    ConfigSections[section].parameters[name].text = text;
  }
  static void ConfigureWindow(int width, int height, bool stretch = false) {
    Configure("Video-General", "ScreenWidth", M64TYPE_INT, width);
    Configure("Video-General", "ScreenHeight", M64TYPE_INT, height);
    Configure("Video-Vexto", "AspectRatio", M64TYPE_INT, stretch ? 1 : 0);
  }

  // The frame as the front end's screenshot takes it: the size, then the
  // pixels.
  Frame ReadFrame() {
    Frame frame;
    auto read = Export<ptr_ReadScreen2>("ReadScreen2");
    read(nullptr, &frame.width, &frame.height, 0);
    frame.rgb.resize(static_cast<size_t>(frame.width) * frame.height * 3);
    read(frame.rgb.data(), &frame.width, &frame.height, 0);
    return frame;
  }

  // The pixel at (x, y), y upward.
  std::vector<uint8_t> ReadPixel(int x, int y) {
    const Frame frame = ReadFrame();
    return frame.At(x, frame.height - 1 - y);
  }

  void* plugin_ = nullptr;
  void* self_ = nullptr;
  std::vector<uint8_t> rdram_;
  std::vector<uint8_t> dmem_;
  uint32_t miIntr_ = 0;
  uint32_t viWidth_ = 320;
  uint32_t rdramSize_ = 0;
};

TEST_F(Mupen64plusAdapter, ReportsItselfAsAGraphicsPluginOfApi2) {
  m64p_plugin_type type{};
  int version = 0, api = 0, capabilities = -1;
  const char* name = nullptr;
  ASSERT_EQ(Export<ptr_PluginGetVersion>("PluginGetVersion")(&type, &version, &api, &name, &capabilities),
            M64ERR_SUCCESS);
  EXPECT_EQ(type, M64PLUGIN_GFX);
  EXPECT_EQ(api >> 16, 2);
  EXPECT_STREQ(name, "Vexto's OpenGL v0.01a");
  EXPECT_EQ(version, 0x000100);  // 0.01a: major 0, minor 1, letter a
  EXPECT_EQ(Export<ptr_PluginGetVersion>("PluginGetVersion")(nullptr, nullptr, nullptr, nullptr, nullptr),
            M64ERR_SUCCESS);
  // Its settings live in the emulator's configuration, where launchers show
  // them: a settings button of its own would open nothing.
  EXPECT_EQ(dlsym(plugin_, "PluginConfig"), nullptr);
}

TEST_F(Mupen64plusAdapter, RefusesACoreWithoutTheVideoExtension) {
  void* notACore = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_TRUE(notACore);
  EXPECT_EQ(Export<ptr_PluginStartup>("PluginStartup")(notACore, nullptr, RecordMessage), M64ERR_INCOMPATIBLE);
  ASSERT_EQ(Core.messages.size(), 1u);
  EXPECT_EQ(Core.messages[0].level, M64MSG_ERROR);
  dlclose(notACore);
}

TEST_F(Mupen64plusAdapter, OpensTheGameInA640x480DoubleBufferedWindowWithDepthByDefault) {
  ASSERT_EQ(StartGame(), 1);
  const std::vector<std::pair<m64p_GLattr, int>> wanted = {
      {M64P_GL_DOUBLEBUFFER, 1}, {M64P_GL_BUFFER_SIZE, 32}, {M64P_GL_DEPTH_SIZE, 16}, {M64P_GL_SWAP_CONTROL, 1}};
  EXPECT_EQ(Core.attributes, wanted);
  EXPECT_EQ(Core.calls.front(), "Init");
  EXPECT_EQ(Core.calls.back(), "mode 640x480 windowed resizable");
  EXPECT_TRUE(Core.messages.empty());
  Export<ptr_RomClosed>("RomClosed")();
  EXPECT_EQ(Core.calls.back(), "Quit");
}

// Each failing step of the window: the game is refused and the user is told
// why, as an error.
TEST_F(Mupen64plusAdapter, AFailingWindowStepRefusesTheGameWithAnError) {
  const std::pair<const char*, const char*> cases[] = {
      {"Init", "Error while getting a device context!"},
      {"SetAttribute", "Unable to find a suitable pixel format!"},
      {"SetVideoMode", "Error while setting pixel format!"},
  };
  for (const auto& [step, text] : cases) {
    SCOPED_TRACE(step);
    TearDown();
    SetUp();
    Core.failingStep = step;
    EXPECT_EQ(StartGame(), 0);
    ASSERT_FALSE(Core.messages.empty());
    EXPECT_EQ(Core.messages[0].level, M64MSG_ERROR);
    EXPECT_EQ(Core.messages[0].text, text);
  }
}

// The emulator's RDRAM block is 8 MiB, but it reports 4: a list beyond the
// reported size is not read; the same list inside it draws.
TEST_F(Mupen64plusAdapter, ReadsNoFurtherThanTheRdramSizeTheCoreReports) {
  ASSERT_EQ(StartGame(), 1);
  Export<ptr_ViWidthChanged>("ViWidthChanged")();
  const std::vector<GbiCommand> red = {gbi_setscissor(0, 0, 320, 240), gbi_setfillcolor(gbi_rgba5551(31, 0, 0, 1)),
                                       gbi_fillrect(0, 0, 319, 239), gbi_enddl()};
  const std::vector<GbiCommand> green = {gbi_setscissor(0, 0, 320, 240), gbi_setfillcolor(gbi_rgba5551(0, 31, 0, 1)),
                                         gbi_fillrect(0, 0, 319, 239), gbi_enddl()};
  StartList(0x1000);
  RunList(0x1000, red);
  EXPECT_EQ(miIntr_ & 0x20, 0x20u);
  EXPECT_EQ(ReadPixel(320, 240), (std::vector<uint8_t>{255, 0, 0}));

  StartList(ReportedRdram + 0x1000);
  RunList(ReportedRdram + 0x1000, green);
  EXPECT_EQ(ReadPixel(320, 240), (std::vector<uint8_t>{255, 0, 0}));
}

// Video-Vexto[CaptureFile] names the file the run is captured into; one that
// cannot be written is one error in the emulator's log, and the game goes on.
TEST_F(Mupen64plusAdapter, CapturesTheRunIntoTheFileItsSettingNames) {
  const std::vector<GbiCommand> red = {gbi_setscissor(0, 0, 320, 240), gbi_setfillcolor(gbi_rgba5551(31, 0, 0, 1)),
                                       gbi_fillrect(0, 0, 319, 239), gbi_enddl()};
  auto runGame = [&] {
    ASSERT_EQ(StartGame(), 1);
    Export<ptr_ViWidthChanged>("ViWidthChanged")();
    StartList(0x1000);
    RunList(0x1000, red);
    EXPECT_EQ(ReadPixel(320, 240), (std::vector<uint8_t>{255, 0, 0}));
    Export<ptr_UpdateScreen>("UpdateScreen")();
    Export<ptr_RomClosed>("RomClosed")();
  };
  const TemporaryPath capture("adapter_test.vxcap");
  const std::string& path = capture.str();
  ConfigureText("Video-Vexto", "CaptureFile", path);
  runGame();
  ASSERT_EQ(Core.messages.size(), 1u);
  EXPECT_EQ(Core.messages[0].level, M64MSG_INFO);
  EXPECT_EQ(Core.messages[0].text, "Capturing the game into " + path);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_TRUE(file) << path;
  char magic[8] = {};
  EXPECT_EQ(std::fread(magic, 1, sizeof magic, file), sizeof magic);
  std::fclose(file);
  EXPECT_EQ(std::string(magic, sizeof magic), std::string("VXCAP\r\n\x1A", 8));

  TearDown();
  SetUp();
  ConfigureText("Video-Vexto", "CaptureFile", "/nonexistent-folder/game.vxcap");
  runGame();
  ASSERT_EQ(Core.messages.size(), 1u);
  EXPECT_EQ(Core.messages[0].level, M64MSG_ERROR);
  EXPECT_EQ(Core.messages[0].text,
            "Cannot write the capture file /nonexistent-folder/game.vxcap: No such file or directory. The game goes "
            "on without a capture.");
}

// With a capture file and CaptureSeconds both set, both are on (the real
// emulator's run checks both captures), and the log says so at the start.
TEST_F(Mupen64plusAdapter, SaysAtTheStartThatTheFileAndTheLastSecondsAreBothCaptured) {
  const std::string path = testing::TempDir() + "adapter_both_" + std::to_string(getpid()) + ".vxcap";
  ConfigureText("Video-Vexto", "CaptureFile", path);
  Configure("Video-Vexto", "CaptureSeconds", M64TYPE_INT, 30);
  ASSERT_EQ(StartGame(), 1);
  std::vector<std::string> lines;
  for (const auto& message : Core.messages) lines.push_back(message.text);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Capturing the game into " + path,
                       "Keeping the last 30 seconds of frames: each screenshot gets a capture of them beside it"}));
  Export<ptr_RomClosed>("RomClosed")();
  std::remove(path.c_str());
}

TEST_F(Mupen64plusAdapter, CallsTheRenderingCallbackBeforeEachSwap) {
  ASSERT_EQ(StartGame(), 1);
  Core.calls.clear();
  Export<ptr_UpdateScreen>("UpdateScreen")();
  EXPECT_EQ(Core.calls, (std::vector<std::string>{"rendering callback", "Swap"}));
  EXPECT_EQ(RenderedFlag, 1);
}

TEST_F(Mupen64plusAdapter, TheTriangleLimitIsAWarningAndWithoutAGameNothingIsRead) {
  int width = -1, height = -1;
  ASSERT_EQ(Export<ptr_PluginStartup>("PluginStartup")(self_, nullptr, RecordMessage), M64ERR_SUCCESS);
  Export<ptr_ReadScreen2>("ReadScreen2")(nullptr, &width, &height, 0);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);

  ASSERT_EQ(StartGame(), 1);
  std::vector<GbiCommand> run(33, gbi_tri1(0, 1, 2, 0));
  run.push_back(gbi_enddl());
  StartList(0x2000);
  RunList(0x2000, run);
  ASSERT_EQ(Core.messages.size(), 1u);
  EXPECT_EQ(Core.messages[0].level, M64MSG_WARNING);
  EXPECT_EQ(Core.messages[0].text, "Triangle limit hit!");
}

// A game whose lists run away or point outside RDRAM every frame: each kind
// is logged once, as a warning, and again in the next game.
TEST_F(Mupen64plusAdapter, LogsEachKindOfTaskWarningOncePerGame) {
  ASSERT_EQ(StartGame(), 1);
  StoreCommands(rdram_.data(), 0x1000, {gbi_dl_branch(0x1000)});
  StoreCommands(rdram_.data(), 0x2000, {gbi_vtx(0, 3, 0x900000), gbi_dl_call(0x900000)});
  StoreCommands(rdram_.data(), 0x3000, {gbi_vtx(0, 3, 0x300000), gbi_enddl()});
  const std::vector<std::string> firstGame = {
      "task ended by the command limit after 1,048,576 commands (logged once per game)",
      "G_DL at 0x00002008 targets 0x900000, outside RDRAM (logged once per game)",
      "G_VTX at 0x00002000 reads 0x900000, outside RDRAM: skipped (logged once per game)",
  };
  for (int game = 0; game < 2; ++game) {
    SCOPED_TRACE(game);
    Core.messages.clear();
    for (int frame = 0; frame < 3; ++frame) {
      for (const uint32_t start : {0x1000u, 0x2000u, 0x3000u}) {
        StartList(start);
        Export<ptr_ProcessDList>("ProcessDList")();
      }
    }
    std::vector<std::string> texts;
    for (const Message& message : Core.messages) {
      EXPECT_EQ(message.level, M64MSG_WARNING);
      texts.push_back(message.text);
    }
    // The 4 MiB the core reports bound the reads: 0x300000 lies inside.
    EXPECT_EQ(texts, firstGame);
    Export<ptr_RomClosed>("RomClosed")();
    ASSERT_EQ(Export<ptr_RomOpen>("RomOpen")(), 1);
  }
}

// The log has no box to dismiss: a warning that comes every frame is logged
// once, and its count when the game closes; the next game starts afresh.
TEST_F(Mupen64plusAdapter, ARepeatedWarningIsLoggedOnceAndCountedAtRomClosed) {
  ASSERT_EQ(StartGame(), 1);
  std::vector<GbiCommand> run(32, gbi_tri1(0, 1, 2, 0));
  run.push_back(gbi_enddl());
  StartList(0x2000);
  for (int frame = 0; frame < 400; ++frame) RunList(0x2000, run);
  ASSERT_EQ(Core.messages.size(), 1u);
  Export<ptr_RomClosed>("RomClosed")();
  ASSERT_EQ(Core.messages.size(), 2u);
  EXPECT_EQ(Core.messages[1].level, M64MSG_WARNING);
  EXPECT_EQ(Core.messages[1].text, "Triangle limit hit! (400 times)");

  ASSERT_EQ(Export<ptr_RomOpen>("RomOpen")(), 1);
  RunList(0x2000, run);
  Export<ptr_RomClosed>("RomClosed")();
  ASSERT_EQ(Core.messages.size(), 3u);
  EXPECT_EQ(Core.messages[2].text, "Triangle limit hit!");
}

// The settings of the plugin's own section, and the emulator's, as the
// plugin finds them on its first start: each parameter with its default and
// a help text, Version first; a choice's help lists its choices as launchers
// read them ("0=..., 1=...").
TEST_F(Mupen64plusAdapter, WritesItsSectionWithDefaultsAndHelpOnFirstStart) {
  ASSERT_EQ(Export<ptr_PluginStartup>("PluginStartup")(self_, nullptr, RecordMessage), M64ERR_SUCCESS);
  EXPECT_TRUE(Core.messages.empty());
  // Every parameter of the section, in order: its type, its default, and
  // for a choice the help that lists the choices.
  struct OwnDefault {
    const char* name;
    m64p_type type;
    int integer;  // a number's or a flag's
    float real;
    const char* text;
    const char* choices;  // null for a parameter that is not a choice
  };
  const OwnDefault ownDefaults[] = {
      {"Version", M64TYPE_FLOAT, 0, OwnSectionVersion, "", nullptr},
      {"AspectRatio", M64TYPE_INT, 0, 0, "", "0=4:3 with black bars, 1=Stretched over the whole window"},
      {"MultiSampling", M64TYPE_INT, 0, 0, "", "0=Off, 2=2 samples, 4=4 samples, 8=8 samples, 16=16 samples"},
      {"ShowFPS", M64TYPE_BOOL, 0, 0, "", nullptr},
      {"ShowFPSInScreenshots", M64TYPE_BOOL, 0, 0, "", nullptr},
      {"CaptureFile", M64TYPE_STRING, 0, 0, "", nullptr},
      {"CaptureSeconds", M64TYPE_INT, 0, 0, "",
       "0=Off, 10=The last 10 seconds, 30=The last 30 seconds, 60=The last 60 seconds"},
  };
  const Section& own = ConfigSections["Video-Vexto"];
  std::vector<std::string> names;
  for (const OwnDefault& expected : ownDefaults) names.push_back(expected.name);
  EXPECT_EQ(own.order, names);
  for (const OwnDefault& expected : ownDefaults) {
    SCOPED_TRACE(expected.name);
    ASSERT_TRUE(own.parameters.count(expected.name));
    const auto& parameter = own.parameters.at(expected.name);
    EXPECT_EQ(parameter.type, expected.type);
    switch (expected.type) {
      case M64TYPE_FLOAT: EXPECT_EQ(parameter.real, expected.real); break;
      case M64TYPE_STRING: EXPECT_EQ(parameter.text, expected.text); break;
      default: EXPECT_EQ(parameter.integer, expected.integer);
    }
    if (expected.choices) EXPECT_EQ(parameter.help, expected.choices);
  }
  const Section& general = ConfigSections["Video-General"];
  const std::map<std::string, std::pair<m64p_type, int>> emulatorDefaults = {
      {"Fullscreen", {M64TYPE_BOOL, 0}},
      {"ScreenWidth", {M64TYPE_INT, 640}},
      {"ScreenHeight", {M64TYPE_INT, 480}},
      {"VerticalSync", {M64TYPE_BOOL, 1}}};
  for (const auto& [name, typeAndValue] : emulatorDefaults) {
    ASSERT_TRUE(general.parameters.count(name)) << name;
    EXPECT_EQ(general.parameters.at(name).type, typeAndValue.first) << name;
    EXPECT_EQ(general.parameters.at(name).integer, typeAndValue.second) << name;
  }
  for (const Section* section : {&own, &general}) {
    for (const auto& [name, parameter] : section->parameters) EXPECT_FALSE(parameter.help.empty()) << name;
  }
}

// A player's values stay. A section of another major version, whose
// parameters may mean something else, starts again from the defaults; one
// of an older minor version, or without a version (the front end's --set
// makes such a section before the plugin starts), is written anew in the
// current version with the player's values, and its old Stretch is read
// into AspectRatio, once. The log says what the core's sections would.
TEST_F(Mupen64plusAdapter, KeepsAPlayersSettingsAndRewritesASectionOfAnotherVersion) {
  struct Case {
    const char* what;
    bool withVersion;
    float version;
    bool oldStretch;      // Stretch = True, as version 1.1 had it
    bool kept;            // the player's values stay
    bool obsoleteKept;    // a parameter this version does not know stays
    std::string logged;   // empty for nothing
  };
  char current[16];
  std::snprintf(current, sizeof current, "%.2f", OwnSectionVersion);
  const Case cases[] = {
      {"same version", true, OwnSectionVersion, false, true, true, ""},
      {"a later minor version", true, 1.5f, false, true, true, ""},
      {"version 1.1 with Stretch", true, 1.1f, true, true, false,
       "Updating parameter set version in 'Video-Vexto' config section to " + std::string(current)},
      {"no version, Stretch from --set", false, 0, true, true, false, ""},
      {"no version", false, 0, false, true, false, ""},
      {"major version 2", true, 2.0f, true, false, false,
       "Incompatible version 2.00 in 'Video-Vexto' config section: current is " + std::string(current) +
           ". Setting defaults."},
      {"major version 0", true, 0.5f, false, false, false,
       "Incompatible version 0.50 in 'Video-Vexto' config section: current is " + std::string(current) +
           ". Setting defaults."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    Configure("Video-General", "ScreenWidth", M64TYPE_INT, 1920);
    if (c.oldStretch) {
      Configure("Video-Vexto", "Stretch", M64TYPE_BOOL, 1);
    } else {
      Configure("Video-Vexto", "AspectRatio", M64TYPE_INT, 1);
    }
    Configure("Video-Vexto", "ShowFPS", M64TYPE_BOOL, 1);
    ConfigureText("Video-Vexto", "CaptureFile", "/tmp/game.vxcap");
    Configure("Video-Vexto", "Obsolete", M64TYPE_INT, 7);
    if (c.withVersion) {
      Configure("Video-Vexto", "Version", M64TYPE_FLOAT, 0);
      ConfigSections["Video-Vexto"].parameters["Version"].real = c.version;
    }
    ASSERT_EQ(Export<ptr_PluginStartup>("PluginStartup")(self_, nullptr, RecordMessage), M64ERR_SUCCESS);
    const Section& own = ConfigSections["Video-Vexto"];
    EXPECT_EQ(own.parameters.at("AspectRatio").integer, c.kept ? 1 : 0);
    EXPECT_EQ(own.parameters.at("ShowFPS").integer, c.kept ? 1 : 0);
    EXPECT_EQ(own.parameters.at("CaptureFile").text, c.kept ? "/tmp/game.vxcap" : "");
    EXPECT_EQ(own.parameters.count("Obsolete"), c.obsoleteKept ? 1u : 0u);
    EXPECT_EQ(own.parameters.count("Stretch"), 0u);
    if (!c.obsoleteKept) EXPECT_EQ(own.order.front(), "Version");
    if (c.version < 1.2f || !c.kept) EXPECT_EQ(own.parameters.at("Version").real, OwnSectionVersion);
    EXPECT_EQ(ConfigSections["Video-General"].parameters.at("ScreenWidth").integer, 1920);
    if (!c.logged.empty()) {
      ASSERT_EQ(Core.messages.size(), 1u);
      EXPECT_EQ(Core.messages[0].level, c.kept ? M64MSG_INFO : M64MSG_WARNING);
      EXPECT_EQ(Core.messages[0].text, c.logged);
    } else {
      EXPECT_TRUE(Core.messages.empty());
    }
  }
}


// The video mode is asked at the configured size, windowed (and resizable)
// or full screen, with the swap interval that VerticalSync asks for; a size
// no window can have gives the default one.
TEST_F(Mupen64plusAdapter, AsksForTheConfiguredVideoModeAndSwapInterval) {
  struct Case {
    int width, height;
    bool fullscreen, verticalSync;
    const char* mode;
  };
  const Case cases[] = {{1920, 1080, false, true, "mode 1920x1080 windowed resizable"},
                        {1280, 960, true, false, "mode 1280x960 fullscreen"},
                        {0, 480, false, true, "mode 640x480 windowed resizable"},
                        {800, 70000, false, true, "mode 640x480 windowed resizable"},
                        {-1280, 960, false, true, "mode 640x480 windowed resizable"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TearDown();
    SetUp();
    Configure("Video-General", "ScreenWidth", M64TYPE_INT, c.width);
    Configure("Video-General", "ScreenHeight", M64TYPE_INT, c.height);
    Configure("Video-General", "Fullscreen", M64TYPE_BOOL, c.fullscreen);
    Configure("Video-General", "VerticalSync", M64TYPE_BOOL, c.verticalSync);
    ASSERT_EQ(StartGame(), 1);
    EXPECT_EQ(Core.calls.back(), c.mode);
    const std::vector<std::pair<m64p_GLattr, int>> wanted = {{M64P_GL_DOUBLEBUFFER, 1},
                                                             {M64P_GL_BUFFER_SIZE, 32},
                                                             {M64P_GL_DEPTH_SIZE, 16},
                                                             {M64P_GL_SWAP_CONTROL, c.verticalSync ? 1 : 0}};
    EXPECT_EQ(Core.attributes, wanted);
  }
}

// A frame that fills the emulated screen red with its top-left quarter green,
// without a viewport command: the context starts with the viewport and the
// scissor box on the picture.
const std::vector<GbiCommand> QuarterFrame = {
    gbi_setscissor(0, 0, 320, 240), gbi_setfillcolor(gbi_rgba5551(31, 0, 0, 1)), gbi_fillrect(0, 0, 319, 239),
    gbi_setfillcolor(gbi_rgba5551(0, 31, 0, 1)), gbi_fillrect(0, 0, 159, 119), gbi_enddl()};

// Where the picture lies in a window, y downward.
struct Placement {
  int x, y, width, height;
};

// Every pixel: black outside the picture, green in its top-left quarter, red
// in the rest; a pixel within two of an edge may fall either way.
void ExpectQuarterFrame(const Frame& frame, const Placement& picture) {
  const std::vector<uint8_t> black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0};
  int wrong = 0;
  std::string first;
  auto near = [](double a, double b) { return std::abs(a - b) < 2; };
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      const double right = picture.x + picture.width, bottom = picture.y + picture.height;
      const double midX = picture.x + picture.width / 2.0, midY = picture.y + picture.height / 2.0;
      if (near(cx, picture.x) || near(cx, right) || near(cy, picture.y) || near(cy, bottom)) continue;
      const bool inside = cx > picture.x && cx < right && cy > picture.y && cy < bottom;
      if (inside && (near(cx, midX) || near(cy, midY))) continue;
      const std::vector<uint8_t>& expected = !inside ? black : (cx < midX && cy < midY) ? green : red;
      if (frame.At(x, y) != expected && wrong++ == 0) {
        first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels off; the first at " << first;
}

// The largest 4:3 rectangle that fits, centred, with black bars beside or
// above and below it; stretched, the whole window.
TEST_F(Mupen64plusAdapter, ThePictureKeepsItsShapeBetweenBlackBarsOrStretches) {
  struct Case {
    int width, height;
    bool stretch;
    Placement picture;
  };
  const Case cases[] = {{1280, 960, false, {0, 0, 1280, 960}},    {1920, 1080, false, {240, 0, 1440, 1080}},
                        {640, 960, false, {0, 240, 640, 480}},    {1920, 1080, true, {0, 0, 1920, 1080}},
                        {1000, 700, false, {33, 0, 933, 700}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.stretch ? " stretched" : ""));
    TearDown();
    SetUp();
    ConfigureWindow(c.width, c.height, c.stretch);
    ASSERT_EQ(StartGame(), 1);
    Export<ptr_ViWidthChanged>("ViWidthChanged")();
    StartList(0x1000);
    RunList(0x1000, QuarterFrame);
    const Frame frame = ReadFrame();
    ASSERT_EQ(frame.width, c.width);
    ASSERT_EQ(frame.height, c.height);
    ExpectQuarterFrame(frame, c.picture);
  }
}

// The black bars are cleared at each task's start under scissor boxes of
// their own; GL's attribute stack gives back the box and the scissor test
// that the display list left, which the next frame relies on.
TEST_F(Mupen64plusAdapter, ClearingTheBarsLeavesTheListsScissorBox) {
  ConfigureWindow(1920, 1080);
  ASSERT_EQ(StartGame(), 1);
  Export<ptr_ViWidthChanged>("ViWidthChanged")();
  StartList(0x1000);
  RunList(0x1000, {gbi_setscissor(40, 30, 280, 210), gbi_enddl()});
  GLint before[4];
  glGetIntegerv(GL_SCISSOR_BOX, before);
  RunList(0x1000, {gbi_enddl()});
  GLint after[4];
  glGetIntegerv(GL_SCISSOR_BOX, after);
  EXPECT_EQ(std::vector<GLint>(after, after + 4), std::vector<GLint>(before, before + 4));
  // 240 + 4.5 x 40, 4.5 x 30, 4.5 x 240 by 4.5 x 180.
  EXPECT_EQ(std::vector<GLint>(after, after + 4), std::vector<GLint>({420, 135, 1080, 810}));
  EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
}

// The user drags the window to a new size: the core resizes its window and
// the next frame fills the picture placed in it; full screen has no window
// to resize.
TEST_F(Mupen64plusAdapter, AResizedWindowCarriesThePictureAlong) {
  ConfigureWindow(1920, 1080);
  ASSERT_EQ(StartGame(), 1);
  Export<ptr_ViWidthChanged>("ViWidthChanged")();
  StartList(0x1000);
  RunList(0x1000, QuarterFrame);
  Export<ptr_ResizeVideoOutput>("ResizeVideoOutput")(800, 400);
  EXPECT_EQ(Core.calls.back(), "resize 800x400");
  RunList(0x1000, QuarterFrame);
  const Frame frame = ReadFrame();
  ASSERT_EQ(frame.width, 800);
  ASSERT_EQ(frame.height, 400);
  ExpectQuarterFrame(frame, {134, 0, 533, 400});

  // A size the core refuses changes nothing.
  Core.failingStep = "ResizeWindow";
  Export<ptr_ResizeVideoOutput>("ResizeVideoOutput")(640, 480);
  EXPECT_EQ(ReadFrame().width, 800);

  TearDown();
  SetUp();
  Configure("Video-General", "Fullscreen", M64TYPE_BOOL, 1);
  ASSERT_EQ(StartGame(), 1);
  Export<ptr_ResizeVideoOutput>("ResizeVideoOutput")(800, 400);
  EXPECT_NE(Core.calls.back(), "resize 800x400");
  EXPECT_EQ(ReadFrame().width, 640);
}

// The old Stretch counts once: once the section is of the current version,
// a Stretch that comes back (an old script's --set) changes nothing, and
// the player's AspectRatio holds.
TEST_F(Mupen64plusAdapter, AnOldStretchIsReadOnceAndAValueOutsideTheChoicesTakesTheDefault) {
  Configure("Video-Vexto", "Version", M64TYPE_FLOAT, 0);
  ConfigSections["Video-Vexto"].parameters["Version"].real = 1.1f;
  Configure("Video-Vexto", "Stretch", M64TYPE_BOOL, 1);
  ASSERT_EQ(Export<ptr_PluginStartup>("PluginStartup")(self_, nullptr, RecordMessage), M64ERR_SUCCESS);
  EXPECT_EQ(ConfigSections["Video-Vexto"].parameters.at("AspectRatio").integer, 1);
  Configure("Video-Vexto", "AspectRatio", M64TYPE_INT, 0);
  Configure("Video-Vexto", "Stretch", M64TYPE_BOOL, 1);
  ASSERT_EQ(Export<ptr_PluginStartup>("PluginStartup")(self_, nullptr, RecordMessage), M64ERR_SUCCESS);
  EXPECT_EQ(ConfigSections["Video-Vexto"].parameters.at("AspectRatio").integer, 0);

  // AspectRatio 7 and MultiSampling 3 are no choices: a 4:3 picture, no
  // samples asked.
  TearDown();
  SetUp();
  ConfigureWindow(1920, 1080);
  Configure("Video-Vexto", "AspectRatio", M64TYPE_INT, 7);
  Configure("Video-Vexto", "MultiSampling", M64TYPE_INT, 3);
  ASSERT_EQ(StartGame(), 1);
  EXPECT_EQ(AskedAttribute(M64P_GL_MULTISAMPLEBUFFERS), 0);
  Export<ptr_ViWidthChanged>("ViWidthChanged")();
  StartList(0x1000);
  RunList(0x1000, QuarterFrame);
  ExpectQuarterFrame(ReadFrame(), {240, 0, 1440, 1080});
}


// The GL state a frame of the plugin leaves, read back from the driver: every
// switch and value that drawing over a frame could change.
struct GlState {
  std::vector<std::pair<std::string, float>> values;
};

GlState ReadGlState() {
  GlState state;
  const std::pair<const char*, GLenum> switches[] = {
      {"DEPTH_TEST", GL_DEPTH_TEST}, {"LIGHTING", GL_LIGHTING},     {"BLEND", GL_BLEND},
      {"TEXTURE_2D", GL_TEXTURE_2D}, {"CULL_FACE", GL_CULL_FACE},   {"ALPHA_TEST", GL_ALPHA_TEST},
      {"FOG", GL_FOG},               {"SCISSOR_TEST", GL_SCISSOR_TEST}, {"NORMALIZE", GL_NORMALIZE},
      {"LIGHT0", GL_LIGHT0},         {"LIGHT1", GL_LIGHT1},         {"LIGHT2", GL_LIGHT2},
      {"COLOR_MATERIAL", GL_COLOR_MATERIAL}, {"MULTISAMPLE", GL_MULTISAMPLE}};
  for (const auto& [name, cap] : switches) state.values.emplace_back(name, glIsEnabled(cap));
  const std::tuple<const char*, GLenum, int> numbers[] = {
      {"VIEWPORT", GL_VIEWPORT, 4},
      {"SCISSOR_BOX", GL_SCISSOR_BOX, 4},
      {"MATRIX_MODE", GL_MATRIX_MODE, 1},
      {"MODELVIEW_MATRIX", GL_MODELVIEW_MATRIX, 16},
      {"PROJECTION_MATRIX", GL_PROJECTION_MATRIX, 16},
      {"MODELVIEW_STACK_DEPTH", GL_MODELVIEW_STACK_DEPTH, 1},
      {"PROJECTION_STACK_DEPTH", GL_PROJECTION_STACK_DEPTH, 1},
      {"ATTRIB_STACK_DEPTH", GL_ATTRIB_STACK_DEPTH, 1},
      {"CURRENT_COLOR", GL_CURRENT_COLOR, 4},
      {"CURRENT_NORMAL", GL_CURRENT_NORMAL, 3},
      {"DEPTH_FUNC", GL_DEPTH_FUNC, 1},
      {"DEPTH_WRITEMASK", GL_DEPTH_WRITEMASK, 1},
      {"COLOR_WRITEMASK", GL_COLOR_WRITEMASK, 4},
      {"SHADE_MODEL", GL_SHADE_MODEL, 1},
      {"POLYGON_MODE", GL_POLYGON_MODE, 2},
      {"COLOR_CLEAR_VALUE", GL_COLOR_CLEAR_VALUE, 4},
      {"LIGHT_MODEL_AMBIENT", GL_LIGHT_MODEL_AMBIENT, 4}};
  for (const auto& [name, pname, count] : numbers) {
    GLfloat value[16] = {};
    glGetFloatv(pname, value);
    for (int i = 0; i < count; ++i) {
      state.values.emplace_back(std::string(name) + "[" + std::to_string(i) + "]", value[i]);
    }
  }
  return state;
}

void ExpectSameGlState(const GlState& before, const GlState& after) {
  ASSERT_EQ(before.values.size(), after.values.size());
  for (size_t i = 0; i < before.values.size(); ++i) {
    EXPECT_EQ(before.values[i].second, after.values[i].second) << before.values[i].first;
  }
}

// A frame as a game sends it: cleared by fill rectangles, then a lit quad
// with the depth test under a pushed model-view matrix; the list ends with
// lighting and the depth test still on.
class Mupen64plusGameFrame : public Mupen64plusAdapter {
 protected:
  void StoreRecords() {
    uint32_t viewport[GBI_VP_WORDS], projection[GBI_MTX_WORDS], modelView[GBI_MTX_WORDS];
    gbi_encode_vp(640, 480, 511, 640, 480, 511, viewport);
    StoreEmulatedWords(rdram_.data(), 0x100, viewport, GBI_VP_WORDS);
    const int32_t projectionFixed[16] = {512, 0, 0, 0, 0, 683, 0, 0, 0, 0, -256, 0, 0, 0, 0, 65536};
    gbi_encode_mtx_fixed(projectionFixed, projection);
    StoreEmulatedWords(rdram_.data(), 0x200, projection, GBI_MTX_WORDS);
    const int32_t rotated[16] = {46341, 0, -46341, 0, 0, 65536, 0, 0, 46341, 0, 46341, 0, 0, 0, 0, 65536};
    gbi_encode_mtx_fixed(rotated, modelView);
    StoreEmulatedWords(rdram_.data(), 0x300, modelView, GBI_MTX_WORDS);
    uint32_t light[GBI_LIGHT_WORDS];
    gbi_encode_light(200, 150, 100, 0, 0, 127, light);
    StoreEmulatedWords(rdram_.data(), 0x400, light, GBI_LIGHT_WORDS);
    gbi_encode_light(30, 30, 30, 0, 0, 0, light);
    StoreEmulatedWords(rdram_.data(), 0x400 + 4 * GBI_LIGHT_WORDS, light, GBI_LIGHT_WORDS);
    const int16_t corners[4][2] = {{-100, -80}, {100, -80}, {100, 80}, {-100, 80}};
    for (int i = 0; i < 4; ++i) {
      uint32_t vertex[GBI_VTX_WORDS];
      gbi_encode_vtx(corners[i][0], corners[i][1], 0, 0, 0, 127, 255, vertex);
      StoreEmulatedWords(rdram_.data(), 0x500 + 4 * GBI_VTX_WORDS * i, vertex, GBI_VTX_WORDS);
    }
    StartList(0x1000);
    StoreCommands(rdram_.data(), 0x1000,
                  {gbi_cleargeometrymode(G_ZBUFFER | G_LIGHTING), gbi_setscissor(0, 0, 320, 240),
                   gbi_setfillcolor(gbi_rgba5551(0, 0, 8, 1)), gbi_fillrect(0, 0, 319, 239),
                   gbi_viewport(0x100), gbi_mtx(G_MTX_PROJECTION | G_MTX_LOAD | G_MTX_NOPUSH, 0x200),
                   gbi_mtx(G_MTX_MODELVIEW | G_MTX_LOAD | G_MTX_PUSH, 0x300),
                   gbi_setgeometrymode(G_ZBUFFER | G_LIGHTING), gbi_numlights(1), gbi_light(0, 0x400),
                   gbi_light(1, 0x400 + 4 * GBI_LIGHT_WORDS), gbi_vtx(0, 4, 0x500), gbi_tri1(0, 1, 2, 0),
                   gbi_tri1(0, 2, 3, 0), gbi_enddl()});
  }

  // Frames for a little more than the counter's first second; the state and
  // the pixels before the last swap.
  void PlayASecond() {
    Export<ptr_ViWidthChanged>("ViWidthChanged")();
    StoreRecords();
    void* const getExpected = dlsym(plugin_, "GetExpectedGLState");
    ASSERT_TRUE(getExpected);
    // At every swap, once the counter has drawn, and after every task, GL
    // holds what the plugin holds it to.
    Core.onSwap = [&] {
      if (drift_.empty()) drift_ = DescribeGLDriftFrom(getExpected);
    };
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1100)) {
      Export<ptr_ProcessDList>("ProcessDList")();
      if (drift_.empty()) drift_ = DescribeGLDriftFrom(getExpected);
      Export<ptr_UpdateScreen>("UpdateScreen")();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Export<ptr_ProcessDList>("ProcessDList")();
    before_ = ReadGlState();
    // The frame as it goes out, read as a screenshot reads it.
    Core.onSwap = [this] {
      atSwap_ = ReadGlState();
      frameAtSwap_ = ReadFrame();
    };
    Screenshot = [this] { shot_ = ReadFrame(); };
    Export<ptr_UpdateScreen>("UpdateScreen")();
    Core.onSwap = nullptr;
    Screenshot = nullptr;
  }

  // Pixels of the lower-left corner, where the counter goes, of the given
  // colour.
  static int CountInCorner(const Frame& frame, const std::vector<uint8_t>& color) {
    int count = 0;
    for (int y = frame.height - 120; y < frame.height; ++y) {
      for (int x = 0; x < 240; ++x) count += frame.At(x, y) == color;
    }
    return count;
  }

  GlState before_, atSwap_;
  std::string drift_;
  Frame frameAtSwap_, shot_;
};

// The counter is drawn over the finished frame, in the bar beside the
// picture; the screenshot, taken in the front end's rendering callback,
// shows it only when ShowFPSInScreenshots says so. Either way, with
// multisampling too, the GL state after it equals the state before, GL holds
// what the plugin holds it to, and the picture is untouched.
TEST_F(Mupen64plusGameFrame, TheCounterIsDrawnInTheBarBeforeTheSwapAndLeavesTheGlStateAsItWas) {
  const std::vector<uint8_t> text{255, 255, 128}, black{0, 0, 0};
  struct Case {
    bool inScreenshots;
    int samples;
  };
  for (const Case c : {Case{false, 0}, Case{true, 0}, Case{false, 4}}) {
    SCOPED_TRACE(std::string(c.inScreenshots ? "in screenshots" : "not in screenshots") + ", " +
                 std::to_string(c.samples) + " samples");
    TearDown();
    SetUp();
    ConfigureWindow(1920, 1080);
    Configure("Video-Vexto", "ShowFPS", M64TYPE_BOOL, 1);
    Configure("Video-Vexto", "ShowFPSInScreenshots", M64TYPE_BOOL, c.inScreenshots);
    Configure("Video-Vexto", "MultiSampling", M64TYPE_INT, c.samples);
    ASSERT_EQ(StartGame(), 1);
    PlayASecond();
    ExpectSameGlState(before_, atSwap_);
    EXPECT_EQ(drift_, "");
    ASSERT_EQ(frameAtSwap_.width, 1920);
    const int lit = CountInCorner(frameAtSwap_, text);
    EXPECT_GT(lit, 200);
    EXPECT_EQ(lit + CountInCorner(frameAtSwap_, black), 240 * 120);  // all in the bar: text on black
    ASSERT_EQ(shot_.width, 1920);
    EXPECT_EQ(CountInCorner(shot_, text), c.inScreenshots ? lit : 0);
    // Above the corner, and in the picture, the two are the same.
    size_t differing = 0;
    for (int y = 0; y < 1080 - 120; ++y) {
      for (int x = 0; x < 1920; ++x) differing += shot_.At(x, y) != frameAtSwap_.At(x, y);
    }
    EXPECT_EQ(differing, 0u);
  }
}

// Off, it draws nothing: the frame at the swap is the screenshot's.
TEST_F(Mupen64plusGameFrame, TheCounterOffDrawsNothing) {
  ConfigureWindow(1920, 1080);
  ASSERT_EQ(StartGame(), 1);
  PlayASecond();
  ExpectSameGlState(before_, atSwap_);
  EXPECT_EQ(drift_, "");
  EXPECT_EQ(frameAtSwap_.rgb, shot_.rgb);
  EXPECT_EQ(CountInCorner(frameAtSwap_, {0, 0, 0}), 240 * 120);
}

// The check shown a GL that differs: a light turned off behind the plugin's
// back between the task and the swap is named at the swap, alone.
TEST_F(Mupen64plusGameFrame, ALightTurnedOffBehindThePluginIsNamedAtTheSwap) {
  ASSERT_EQ(StartGame(), 1);
  Export<ptr_ViWidthChanged>("ViWidthChanged")();
  StoreRecords();
  void* const getExpected = dlsym(plugin_, "GetExpectedGLState");
  ASSERT_TRUE(getExpected);
  Export<ptr_ProcessDList>("ProcessDList")();
  ASSERT_EQ(DescribeGLDriftFrom(getExpected), "");
  glDisable(GL_LIGHT0);
  std::string atSwap = "(no swap)";
  Core.onSwap = [&] { atSwap = DescribeGLDriftFrom(getExpected); };
  Export<ptr_UpdateScreen>("UpdateScreen")();
  Core.onSwap = nullptr;
  EXPECT_EQ(atSwap, "GL_LIGHT0 is off, the plugin holds it on");
}

// MultiSampling asks the core for the samples before the video mode is set.
// A driver that cannot give them (Mesa has 4 samples a pixel, and no more)
// gets the mode asked again without them, once, and the log says so.
TEST_F(Mupen64plusGameFrame, AsksForSamplesBeforeTheVideoModeAndFallsBackOnceWithoutThem) {
  struct Case {
    int samples;
    std::vector<std::string> calls;  // after Init
    std::vector<std::pair<m64p_GLattr, int>> attributes;
    int drawnWith;  // GL_SAMPLES of the context
    const char* logged;
  };
  const std::vector<std::pair<m64p_GLattr, int>> plain = {
      {M64P_GL_DOUBLEBUFFER, 1}, {M64P_GL_BUFFER_SIZE, 32}, {M64P_GL_DEPTH_SIZE, 16}};
  auto asked = [&](int samples, bool fallback) {
    std::vector<std::pair<m64p_GLattr, int>> attributes = plain;
    attributes.insert(attributes.end(), {{M64P_GL_MULTISAMPLEBUFFERS, 1},
                                         {M64P_GL_MULTISAMPLESAMPLES, samples},
                                         {M64P_GL_SWAP_CONTROL, 1}});
    if (fallback) {
      attributes.insert(attributes.end(), {{M64P_GL_MULTISAMPLEBUFFERS, 0}, {M64P_GL_MULTISAMPLESAMPLES, 0}});
    }
    return attributes;
  };
  const std::vector<std::string> once(6, "SetAttribute");
  std::vector<std::string> twice = once;
  twice.push_back("mode 640x480 windowed resizable");
  twice.insert(twice.end(), {"SetAttribute", "SetAttribute"});
  const Case cases[] = {
      {4, once, asked(4, false), 4, ""},
      {2, once, asked(2, false), 4, ""},  // a driver gives at least what is asked
      {16, twice, asked(16, true), 0,
       "MultiSampling: the driver cannot give 16 samples, so the video mode with them failed (the core's error "
       "above); drawing without multisampling"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.samples);
    TearDown();
    SetUp();
    Configure("Video-Vexto", "MultiSampling", M64TYPE_INT, c.samples);
    ASSERT_EQ(StartGame(), 1);
    std::vector<std::string> calls = c.calls;
    calls.insert(calls.begin(), "Init");
    calls.push_back("mode 640x480 windowed resizable");
    EXPECT_EQ(Core.calls, calls);
    EXPECT_EQ(Core.attributes, c.attributes);
    GLint samples = -1;
    glGetIntegerv(GL_SAMPLES, &samples);
    EXPECT_EQ(samples, c.drawnWith);
    // A frame, read as a screenshot reads it; without one Mesa leaks the
    // buffers of a multisampled window that was never resolved.
    Export<ptr_ViWidthChanged>("ViWidthChanged")();
    StoreRecords();
    Export<ptr_ProcessDList>("ProcessDList")();
    EXPECT_EQ(ReadFrame().width, 640);
    if (*c.logged) {
      ASSERT_EQ(Core.messages.size(), 1u);
      EXPECT_EQ(Core.messages[0].level, M64MSG_WARNING);
      EXPECT_EQ(Core.messages[0].text, c.logged);
    } else {
      EXPECT_TRUE(Core.messages.empty());
    }
  }
}

}  // namespace
