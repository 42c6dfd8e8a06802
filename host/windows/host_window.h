// The Windows host's main window: a real top-level window with a caption,
// with or without a menu, as an emulator gives the plugin.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

struct HostWindowOptions {
  bool withMenu = true;
  int clientWidth = 320;
  int clientHeight = 200;
};

class HostWindow {
 public:
  explicit HostWindow(const HostWindowOptions& options = {});
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND Handle() const { return window_; }
  SIZE ClientSize() const;
  // Top-left corner of the outer window, in screen coordinates.
  POINT Position() const;
  // Destroys the window now; the handle stays as it was, invalid.
  void Destroy();

 private:
  HWND window_ = nullptr;
};

// Handles the messages that are waiting for this thread's windows.
void PumpMessages();
