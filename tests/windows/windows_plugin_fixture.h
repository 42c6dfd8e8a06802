// The Windows host around the real DLL: a top-level window, every message box
// captured, the DLL loaded by its file name.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "host/bundled_host.h"
#include "host/windows/host_window.h"
#include "host/windows/message_box_capture.h"
#include "test_support/pixels.h"

inline constexpr char PluginFileName[] = "Vexto's OpenGL.dll";
inline constexpr char ErrorCaption[] = "Vexto's OpenGL v0.01a";

// Lets EXPECT_EQ compare whole vectors of boxes, so their number and order count as well as these
// four fields.
inline bool operator==(const CapturedMessageBox& a, const CapturedMessageBox& b) {
  return a.caption == b.caption && a.text == b.text && a.owner == b.owner && a.style == b.style;
}

// GoogleTest calls this to print a box when an expectation fails; std::dec undoes std::hex, which
// would otherwise stick to the stream.
inline void PrintTo(const CapturedMessageBox& box, std::ostream* out) {
  *out << "{\"" << box.caption << "\", \"" << box.text << "\", owner " << box.owner << ", style 0x" << std::hex
       << box.style << std::dec << "}";
}

// MB_OK is 0, so MB_ICONERROR alone also means a single OK button.
inline CapturedMessageBox ErrorBox(HWND owner, const char* text) { return {ErrorCaption, text, owner, MB_ICONERROR}; }

inline std::vector<uint8_t> PixelAt(const std::vector<uint8_t>& frame, uint32_t x, uint32_t y) {
  return FramePixel(frame, FrameWidth, FrameHeightPixels, x, y);
}


class WindowsPluginTest : public ::testing::Test {
 protected:
  // The default argument lets TEST_F construct the fixture without arguments.
  explicit WindowsPluginTest(const HostWindowOptions& options = {}) : window(options) {}

  void SetUp() override { ASSERT_TRUE(host.Load(PluginFileName)) << host.Error(); }
  void TearDown() override {
    // TearDown runs even when the load in SetUp failed, and RomClosed may then be null.
    if (host.Exports().RomClosed) host.CloseGame();
    PumpMessages();
  }

  HWND Window() const { return window.Handle(); }

  // Members are destroyed in reverse order: the host goes first, while the capture and the window
  // still exist.
  HostWindow window;
  MessageBoxCapture boxes;
  BundledHost host;
};
