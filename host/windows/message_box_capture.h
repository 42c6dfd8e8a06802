// Captures every message box shown on this thread while it lives, with no
// help from the code that shows them: a thread-local CBT hook sees each
// dialog as it is activated, records what it shows and presses its default
// button, so the modal call returns at once.
#pragma once

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct CapturedMessageBox {
  std::string caption;
  std::string text;
  HWND owner;
  // MB_ICON* and MB_* button bits as far as the dialog shows them: the icon
  // by the system icon it displays, the buttons by the set it has.
  uint32_t style;
};

class MessageBoxCapture {
 public:
  MessageBoxCapture();
  ~MessageBoxCapture();
  MessageBoxCapture(const MessageBoxCapture&) = delete;
  MessageBoxCapture& operator=(const MessageBoxCapture&) = delete;

  const std::vector<CapturedMessageBox>& Boxes() const { return boxes_; }
  void Clear() { boxes_.clear(); }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
  void Record(HWND dialog);

  HHOOK hook_ = nullptr;
  std::vector<CapturedMessageBox> boxes_;
  std::vector<HWND> open_;
};
