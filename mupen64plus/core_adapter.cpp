#include "mupen64plus/core_adapter.h"

#include <m64p_types.h>

#include <cstdio>
#include <string>

#include "capture/capture_writer.h"
#include "host/task_report_text.h"
#include "mupen64plus/frame_counter.h"
#include "mupen64plus/frame_rates.h"
#include "mupen64plus/video_extension.h"
#include "mupen64plus/video_settings.h"
#include "mupen64plus/window_pixels.h"
#include "output/render_context.h"
#include "output/window_system.h"
#include "plugin/host_interface.h"

namespace {
EmulatorPointers Emulator;
bool Stretch;
bool ShowFPS;
// The country code's place in the word-swapped header.
constexpr unsigned CountryCodeAt = 0x3E ^ 3;

// The emulator fills in its RDRAM size only once a game is loaded, so it is
// read whenever the core is about to need it rather than when it is handed
// over. Reads never go past the console's largest RDRAM either.
void BoundReadsByRdramSize() {
  uint32_t size = Emulator.RDRAM_SIZE ? *Emulator.RDRAM_SIZE : LargestRdramSize;
  if (size > LargestRdramSize) size = LargestRdramSize;
  KeepHostPointers({nullptr, Emulator.RDRAM, Emulator.DMEM, Emulator.MI_INTR_REG, Emulator.VI_WIDTH_REG,
                    Emulator.CheckInterrupts},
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
  StartFrameRates(ConsoleViRate(Emulator.HEADER ? Emulator.HEADER[CountryCodeAt] : 0));
  UseFrameOverlay(ShowFPS ? DrawFrameCounter : nullptr, settings.ShowFPSInScreenshots);
  SetCaptureFileSetting(settings.CaptureFile);
  const bool opened = OpenRom();
  if (const char* path = CaptureFilePath()) {
    const std::string line = std::string("Capturing the game into ") + path;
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
  if (rgb && live) ReadWindowRgb(w, h, rgb);
}
