// The video settings a player sets for mupen64plus: the emulator's own
// Video-General section, which every video plugin reads, and this plugin's
// section, Video-Vexto.
#pragma once

struct VideoSettings {
  int ScreenWidth;
  int ScreenHeight;
  bool Fullscreen;
  bool VerticalSync;
  // The picture fills the whole window instead of keeping the console's 4:3
  // shape between black bars.
  bool Stretch;
  // The file a capture of the run goes to; empty for none. It points into
  // the emulator's settings: copy it before the settings change.
  const char* CaptureFile;
};

// Whether a window can be this many pixels wide or high.
inline bool FitsAWindow(int side) { return side >= 1 && side <= 65535; }

// Looks up the core's configuration functions and gives the plugin's section
// every parameter, with its default and help text. A section written by
// another major version starts again from the defaults. Without the
// functions every setting keeps its default.
void PrepareVideoSettings(void* coreLibrary);
// The settings as they stand now; a size outside what a window can have
// falls back to 640 x 480.
VideoSettings ReadVideoSettings();
