// The video settings a player sets for mupen64plus: the emulator's own
// Video-General section, which every video plugin reads, and this plugin's
// section, Video-Vexto.
#pragma once

#include <span>
#include <string>

enum AspectRatio { AspectRatioKeep = 0, AspectRatioStretch = 1 };

// The version of the plugin's section. Its fraction grows when parameters
// are added; its whole number when old ones change meaning, and a section of
// another whole number is written anew.
inline constexpr float OwnSectionVersion = 1.3f;

struct VideoSettings {
  int ScreenWidth;
  int ScreenHeight;
  bool Fullscreen;
  bool VerticalSync;
  // AspectRatioKeep: the console's 4:3 shape between black bars;
  // AspectRatioStretch: the picture fills the whole window.
  int AspectRatio;
  // Samples a pixel for smooth edges: 0 (none), 2, 4, 8 or 16.
  int MultiSampling;
  // The frame counter in a corner of the window, and whether screenshots
  // show it.
  bool ShowFPS;
  bool ShowFPSInScreenshots;
  // The file a capture of the run goes to; empty for none. It points into
  // the emulator's settings: copy it before the settings change.
  const char* CaptureFile;
  // Seconds of the last frames kept in memory and written as a capture beside
  // each screenshot, for vexto-replay: 0 (off), 10, 30 or 60.
  int CaptureSeconds;
};

// The folder the emulator saves screenshots in, with its slash: its
// Core[ScreenshotPath], or the screenshot folder of its user data.
std::string ScreenshotFolder();

// Whether a window can be this many pixels wide or high.
inline bool FitsAWindow(int side) { return side >= 1 && side <= 65535; }

using SettingsLogWriter = void (*)(int level, const char* text);

// A parameter of the plugin's own section and the field it sets: a number,
// a flag or a text. A number's help lists its choices as "0=…, 1=…", which
// launchers (m64py) show as a choice box; the value must be one of them.
struct OwnParameter {
  const char* name;
  int VideoSettings::*number;
  bool VideoSettings::*flag;
  const char* VideoSettings::*text;
  const char* help;
};

// The plugin's own parameters, in the order its section lists them.
std::span<const OwnParameter> OwnParameters();

// Looks up the core's configuration functions and gives the plugin's section
// every parameter, with its default and help text. A section written by
// another major version starts again from the defaults; one of an older
// minor version keeps its values and takes the current version. Both are
// logged. Without the functions every setting keeps its default.
void PrepareVideoSettings(void* coreLibrary, SettingsLogWriter log);
// What PrepareVideoSettings does to the plugin's section, for these
// parameters (OwnParameters(), or a test's); nothing before it has bound the
// core's functions.
void PrepareOwnSection(std::span<const OwnParameter> parameters, SettingsLogWriter log);
// The settings as they stand now; a size outside what a window can have
// falls back to 640 x 480, and a value that is none of a parameter's choices
// to its default.
VideoSettings ReadVideoSettings();
