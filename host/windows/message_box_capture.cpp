/*
 * Records and answers message boxes from inside a CBT hook on the current thread. Activation of a
 * dialog leads to Record, which copies caption, text, owner and style and then posts a press of
 * the default button; destruction of a window drops it from the open list. The hook reaches its
 * object through a thread-local pointer, so a thread can have one capture at a time, and it must
 * be destroyed on the thread that made it.
 */
#include "host/windows/message_box_capture.h"

#include <algorithm>
#include <array>

namespace {
// Control ids inside the system's message-box dialog.
constexpr int TextControl = 0xFFFF;
constexpr int IconControl = 0x0440;

thread_local MessageBoxCapture* current = nullptr;

// Reads the control's own style bit; IsWindowVisible would also require the dialog around it to be
// visible.
bool Shown(HWND control) { return GetWindowLongA(control, GWL_STYLE) & WS_VISIBLE; }

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

uint32_t IconStyle(HWND dialog) {
  HWND control = GetDlgItem(dialog, IconControl);
  if (!control || !Shown(control)) return 0;
  HICON shown = reinterpret_cast<HICON>(SendMessageA(control, STM_GETICON, 0, 0));
  if (!shown) return 0;
  struct Known {
    LPCSTR icon;
    uint32_t style;
  };
  static const Known known[] = {{IDI_HAND, MB_ICONERROR},
                                {IDI_QUESTION, MB_ICONQUESTION},
                                {IDI_EXCLAMATION, MB_ICONWARNING},
                                {IDI_ASTERISK, MB_ICONINFORMATION}};
  for (const Known& entry : known) {
    // System icons are shared, so loading one again gives the same handle and comparing handles is
    // enough.
    if (LoadIconA(nullptr, entry.icon) == shown) return entry.style;
  }
  return MB_USERICON;
}

// The button set as a MB_* value; 0x0F when it is none of the standard sets.
uint32_t ButtonStyle(HWND dialog) {
  std::vector<int> shown;
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == "Button" && Shown(child)) shown.push_back(GetDlgCtrlID(child));
  }
  // Children come in window order, while the sets below list their ids in ascending order; Yes, No
  // and Cancel become 2, 6, 7.
  std::sort(shown.begin(), shown.end());
  struct Set {
    std::vector<int> ids;
    uint32_t style;
  };
  static const std::array<Set, 6> sets = {{{{IDOK}, MB_OK},
                                           {{IDOK, IDCANCEL}, MB_OKCANCEL},
                                           {{IDABORT, IDRETRY, IDIGNORE}, MB_ABORTRETRYIGNORE},
                                           {{IDCANCEL, IDYES, IDNO}, MB_YESNOCANCEL},
                                           {{IDYES, IDNO}, MB_YESNO},
                                           {{IDCANCEL, IDRETRY}, MB_RETRYCANCEL}}};
  for (const Set& set : sets) {
    if (set.ids == shown) return set.style;
  }
  // Zero could not mark an unknown set, since it is MB_OK. A Help button beside OK also ends here,
  // as the ids must match exactly.
  return 0x0F;
}

void PressDefaultButton(HWND dialog) {
  const LRESULT defaultId = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  // The high word tells whether the dialog named a default button; if not, IDOK is pressed.
  const int id = HIWORD(defaultId) == DC_HASDEFID ? LOWORD(defaultId) : IDOK;
  // Posted, not sent, so the press waits until activation is over and the dialog's own message
  // loop takes it.
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
}  // namespace

MessageBoxCapture::MessageBoxCapture() {
  current = this;
  hook_ = SetWindowsHookExA(WH_CBT, Hook, nullptr, GetCurrentThreadId());
}

MessageBoxCapture::~MessageBoxCapture() {
  UnhookWindowsHookEx(hook_);
  current = nullptr;
}

LRESULT CALLBACK MessageBoxCapture::Hook(int code, WPARAM wParam, LPARAM lParam) {
  HWND window = reinterpret_cast<HWND>(wParam);
  if (current && code == HCBT_ACTIVATE && ClassOf(window) == "#32770") current->Record(window);
  // Windows reuses handles, so a destroyed dialog left in the list could make a later one with the
  // same handle go unrecorded.
  if (current && code == HCBT_DESTROYWND) std::erase(current->open_, window);
  // For these events a nonzero result would forbid the activation or destruction, so the next
  // hook's answer is passed on.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A dialog may be activated more than once; it is recorded the first time.
void MessageBoxCapture::Record(HWND dialog) {
  if (std::find(open_.begin(), open_.end(), dialog) != open_.end()) return;
  open_.push_back(dialog);
  CapturedMessageBox box;
  char buffer[1024] = {};
  GetWindowTextA(dialog, buffer, sizeof buffer);
  box.caption = buffer;
  // Emptied so that a dialog without that control gives empty text and not the caption again.
  buffer[0] = 0;
  GetDlgItemTextA(dialog, TextControl, buffer, sizeof buffer);
  box.text = buffer;
  box.owner = GetWindow(dialog, GW_OWNER);
  // Icon and button values use separate hex digits: MB_ICONERROR 0x10 with MB_YESNO 0x04 gives
  // 0x14.
  box.style = IconStyle(dialog) | ButtonStyle(dialog);
  boxes_.push_back(box);
  PressDefaultButton(dialog);
}
