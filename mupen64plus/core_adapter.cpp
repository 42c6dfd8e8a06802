#include "mupen64plus/core_adapter.h"

#include <m64p_types.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "capture/capture_writer.h"
#include "task_report/task_report_text.h"
#include "interface/window_system.h"
#include "mupen64plus/frame_counter.h"
#include "mupen64plus/frame_rates.h"
#include "mupen64plus/video_extension.h"
#include "mupen64plus/video_settings.h"
#include "mupen64plus/window_pixels.h"
#include "output/render_context.h"
#include "plugin/host_interface.h"

namespace {
EmulatorPointers Emulator;
int ViRate = 60;
bool Stretch;
bool ShowFPS;
// The country code's place in the word-swapped header.
constexpr unsigned CountryCodeAt = 0x3E ^ 3;

// The emulator fills in its RDRAM size only once a game is loaded, so it is
// read whenever the core is about to need it rather than when it is handed
// over. Reads never go past the console's largest RDRAM either.
void BoundReadsByRdramSize() {
  uint32_t size = Emulator.RDRAM_SIZE ? *Emulator.RDRAM_SIZE : GBI_LARGEST_RDRAM;
  if (size > GBI_LARGEST_RDRAM) size = GBI_LARGEST_RDRAM;
  KeepHostPointers({nullptr, Emulator.RDRAM, Emulator.DMEM, Emulator.MI_INTR_REG, Emulator.VI_WIDTH_REG,
                    Emulator.CheckInterrupts, Emulator.HEADER},
                   size);
}

// What a task's report warns of goes to the emulator's log the first time
// each kind comes in a game: a list that runs away does so every frame.
bool LoggedThisGame[TaskWarningKinds];

void LogNewTaskWarnings() {
  const TaskReport& report = State.Report;
  const bool newEnding = report.Ending != TaskEndedByList && !LoggedThisGame[report.Ending];
  const bool newSkip = report.SkippedRecords && !LoggedThisGame[SkippedRecordsWarning];
  if (!newEnding && !newSkip) return;
  TaskWarning warnings[2];
  const int count = DescribeTaskReport(report, warnings);
  for (int i = 0; i < count; ++i) {
    if (LoggedThisGame[warnings[i].kind]) continue;
    LoggedThisGame[warnings[i].kind] = true;
    char line[sizeof warnings[i].text + 32];
    std::snprintf(line, sizeof line, "%s (logged once per game)", warnings[i].text);
    ShowMessageBox(nullptr, line, PluginName, MessageBoxOk);
  }
}

// The game's name from the ROM header (bytes 0x20-0x33, word-swapped as
// RDRAM is), for a file name: letters, digits, '-' and '_' kept, the rest '_'.
std::string GameFileName() {
  std::string name;
  for (uint32_t at = 0x20; Emulator.HEADER && at < 0x34; ++at) {
    const char c = static_cast<char>(Emulator.HEADER[at ^ 3]);
    name += std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' ? c : '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "game" : name;
}

// At each screenshot, the frames kept go beside it, named after the game and
// the time (and a number, for more than one in a second).
void SaveRecentFrames() {
  if (!CaptureRingOn()) return;
  const std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  const std::string stem = ScreenshotFolder() + GameFileName() + "-" + stamp;
  std::string path = stem + ".vxcap";
  for (int n = 2; std::filesystem::exists(path); ++n) path = stem + "-" + std::to_string(n) + ".vxcap";
  const bool saved = SaveCaptureRing(path.c_str());
  const std::string line = (saved ? "Capture of the last frames written to " : "Cannot write the capture ") + path;
  WriteToEmulatorLog(saved ? M64MSG_INFO : M64MSG_ERROR, line.c_str());
}
}  // namespace

const char* PluginDisplayName() { return PluginName; }

void KeepEmulatorPointers(const EmulatorPointers& pointers) {
  Emulator = pointers;
  BoundReadsByRdramSize();
}

// The settings are read afresh for every game, so that a front end may
// change them between games.
bool StartRom() {
  for (bool& logged : LoggedThisGame) logged = false;
  BoundReadsByRdramSize();
  const VideoSettings settings = ReadVideoSettings();
  UseVideoMode(settings.Fullscreen, settings.VerticalSync, settings.MultiSampling);
  Stretch = settings.AspectRatio == AspectRatioStretch;
  PlacePicture(static_cast<uint16_t>(settings.ScreenWidth), static_cast<uint16_t>(settings.ScreenHeight), Stretch);
  ShowFPS = settings.ShowFPS;
  ViRate = ConsoleViRate(Emulator.HEADER ? Emulator.HEADER[CountryCodeAt] : 0);
  StartFrameRates(ViRate);
  UseFrameOverlay(ShowFPS ? DrawFrameCounter : nullptr, settings.ShowFPSInScreenshots);
  SetCaptureFileSetting(settings.CaptureFile);
  SetCaptureRing(static_cast<uint32_t>(settings.CaptureSeconds * ViRate));
  const bool opened = OpenRom();
  // Both may be on: the whole run goes to the file, the last seconds beside
  // each screenshot.
  if (const char* path = CaptureFilePath()) {
    const std::string line = std::string("Capturing the game into ") + path;
    WriteToEmulatorLog(M64MSG_INFO, line.c_str());
  }
  if (CaptureRingOn()) {
    const std::string line = "Keeping the last " + std::to_string(settings.CaptureSeconds) +
                             " seconds of frames: each screenshot gets a capture of them beside it";
    WriteToEmulatorLog(M64MSG_INFO, line.c_str());
  }
  return opened;
}

void ResizeWindow(int width, int height) {
  if (FitsAWindow(width) && FitsAWindow(height) && ResizeVideoWindow(width, height)) {
    ResizeRenderContext(static_cast<uint16_t>(width), static_cast<uint16_t>(height), Stretch);
  }
}

void StopRom() { CloseRom(); }
void RunTask() {
  RunGraphicsTask();
  LogNewTaskWarnings();
  if (ShowFPS) CountGraphicsTask();
}
void ShowFrame() {
  if (ShowFPS) CountVerticalInterrupt(MonotonicMicroseconds());
  PresentScreen();
}
void TakeViWidth() { ReadViWidth(); }

void ReadWindowPixels(void* rgb, int* width, int* height) {
  const bool live = State.RenderContext.DeviceContext && State.RenderContext.GLContext;
  const int w = live ? State.WindowWidth : 0;
  const int h = live ? State.WindowHeight : 0;
  if (width) *width = w;
  if (height) *height = h;
  if (rgb && live) {
    ReadWindowRgb(w, h, rgb);
    SaveRecentFrames();
  }
}
