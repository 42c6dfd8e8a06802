// The mupen64plus plugin against a stand-in for the emulator core: this
// program exports the video-extension functions the plugin looks up, each of
// which can be made to fail, and gives the plugin a real Mesa context
// (surfaceless EGL) for its video mode. It covers what the real emulator
// cannot be made to do: failing window steps, their messages and levels, and
// an RDRAM smaller than the largest.
#define M64P_PLUGIN_PROTOTYPES 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <m64p_common.h>
#include <m64p_plugin.h>
#include <m64p_vidext.h>

#include <string>
#include <utility>
#include <vector>

#include "host/display_list_encoder.h"
#include "host/swapped_memory.h"

namespace {

struct Message {
  int level;
  std::string text;
};

struct FakeCore {
  std::string failingStep;
  std::vector<std::pair<m64p_GLattr, int>> attributes;
  std::vector<std::string> calls;
  std::vector<Message> messages;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
} Core;

m64p_error Step(const std::string& name) {
  Core.calls.push_back(name);
  return Core.failingStep == name ? M64ERR_SYSTEM_FAIL : M64ERR_SUCCESS;
}

void CreateMesaContext(int width, int height) {
  Core.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  eglInitialize(Core.display, nullptr, nullptr);
  const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8,
                           EGL_DEPTH_SIZE, 16, EGL_NONE};
  EGLConfig config;
  EGLint found = 0;
  eglChooseConfig(Core.display, wanted, &config, 1, &found);
  const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  Core.surface = eglCreatePbufferSurface(Core.display, config, size);
  eglBindAPI(EGL_OPENGL_API);
  Core.context = eglCreateContext(Core.display, config, EGL_NO_CONTEXT, nullptr);
  eglMakeCurrent(Core.display, Core.surface, Core.surface, Core.context);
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
EXPORT m64p_error CALL VidExt_SetVideoMode(int width, int height, int, m64p_video_mode mode, m64p_video_flags) {
  Core.calls.push_back("mode " + std::to_string(width) + "x" + std::to_string(height) +
                       (mode == M64VIDEO_WINDOWED ? " windowed" : ""));
  if (Core.failingStep == "SetVideoMode") return M64ERR_SYSTEM_FAIL;
  CreateMesaContext(width, height);
  return M64ERR_SUCCESS;
}
EXPORT m64p_error CALL VidExt_GL_SwapBuffers() { return Step("Swap"); }
}

namespace {

constexpr uint32_t EmulatorRdram = 8u << 20;
constexpr uint32_t ReportedRdram = 4u << 20;

int RenderedFlag = -1;
void OnRendering(int redrawn) {
  RenderedFlag = redrawn;
  Core.calls.push_back("rendering callback");
}

// The plugin loaded afresh for each test, with this program as its core.
class Mupen64plusAdapter : public testing::Test {
 protected:
  void SetUp() override {
    Core = {};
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

  // The pixel the size query and the buffer read give at (x, y), y upward.
  std::vector<uint8_t> ReadPixel(int x, int y) {
    int width = 0, height = 0;
    auto read = Export<ptr_ReadScreen2>("ReadScreen2");
    read(nullptr, &width, &height, 0);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    read(rgb.data(), &width, &height, 0);
    const size_t at = (static_cast<size_t>(y) * width + x) * 3;
    return {rgb[at], rgb[at + 1], rgb[at + 2]};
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
}

TEST_F(Mupen64plusAdapter, RefusesACoreWithoutTheVideoExtension) {
  void* notACore = dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD);
  ASSERT_TRUE(notACore);
  EXPECT_EQ(Export<ptr_PluginStartup>("PluginStartup")(notACore, nullptr, RecordMessage), M64ERR_INCOMPATIBLE);
  ASSERT_EQ(Core.messages.size(), 1u);
  EXPECT_EQ(Core.messages[0].level, M64MSG_ERROR);
  dlclose(notACore);
}

TEST_F(Mupen64plusAdapter, OpensTheGameInA640x480DoubleBufferedWindowWithDepth) {
  ASSERT_EQ(StartGame(), 1);
  const std::vector<std::pair<m64p_GLattr, int>> wanted = {
      {M64P_GL_DOUBLEBUFFER, 1}, {M64P_GL_BUFFER_SIZE, 32}, {M64P_GL_DEPTH_SIZE, 16}};
  EXPECT_EQ(Core.attributes, wanted);
  EXPECT_EQ(Core.calls.front(), "Init");
  EXPECT_EQ(Core.calls.back(), "mode 640x480 windowed");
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

}  // namespace
