/*
 * Creates a top-level window whose client area has the requested size, with a small menu if asked
 * for. The messages that creation, showing and destruction leave in the queue are handled before
 * the constructor or Destroy returns. A window belongs to the thread that made it, so creation,
 * pumping and destruction must happen on the same one.
 */
#include "host/windows/host_window.h"

namespace {
constexpr char ClassName[] = "VextoHostWindow";
constexpr DWORD Style = WS_OVERLAPPEDWINDOW;

ATOM RegisterHostClass() {
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = GetModuleHandleA(nullptr);
  windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  windowClass.lpszClassName = ClassName;
  return RegisterClassA(&windowClass);
}

HMENU CreateHostMenu() {
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 1, "&Open ROM...");
  AppendMenuA(file, MF_STRING, 2, "E&xit");
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenuA(bar, MF_STRING, 3, "&Options");
  return bar;
}
}  // namespace

HostWindow::HostWindow(const HostWindowOptions& options) {
  // A class name can be registered only once in a process, so the static does it for the first
  // window and later ones reuse it.
  static const ATOM registered = RegisterHostClass();
  (void)registered;
  HMENU menu = options.withMenu ? CreateHostMenu() : nullptr;
  RECT outer{0, 0, options.clientWidth, options.clientHeight};
  // Grows the client rectangle outwards, so left and top turn negative: borders of 8 make 0..320
  // into -8..328, a width of 336. The last argument adds room for a menu bar.
  AdjustWindowRect(&outer, Style, menu != nullptr);
  window_ = CreateWindowExA(0, ClassName, "Vexto test host", Style, 40, 30, outer.right - outer.left,
                            outer.bottom - outer.top, nullptr, menu, GetModuleHandleA(nullptr), nullptr);
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  PumpMessages();
}

HostWindow::~HostWindow() { Destroy(); }

void HostWindow::Destroy() {
  // The handle is not cleared, so this test lets the destructor run after an explicit Destroy.
  if (IsWindow(window_)) DestroyWindow(window_);
  PumpMessages();
}

SIZE HostWindow::ClientSize() const {
  RECT client{};
  GetClientRect(window_, &client);
  return {client.right - client.left, client.bottom - client.top};
}

POINT HostWindow::Position() const {
  RECT outer{};
  GetWindowRect(window_, &outer);
  return {outer.left, outer.top};
}

void PumpMessages() {
  MSG message;
  // PeekMessage returns at once when nothing is waiting, so the loop drains the queue without
  // blocking.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}
