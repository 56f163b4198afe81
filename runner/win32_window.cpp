/*
 * Owns one top-level window and keeps a child content window filling it. open() closes any earlier
 * window, registers the window class if needed, sizes the new window for its monitor and leaves
 * the rest to onCreated(); nothing is visible until show(). windowProc() links the native handle
 * to the object at WM_NCCREATE and passes later messages to handleMessage(). The live count and
 * the registered flag are shared between objects and decide when the class is registered and
 * removed.
 */
#include "win32_window.h"

#include "host_support.h"
#include "resource.h"
#include "view_controller.h"

#include <dwmapi.h>

#include <algorithm>

namespace orvanta {

namespace {

// The DPI-awareness context of the manifest scales client areas only; this
// asks the system to scale the frame too (absent before Windows 10 1607).
void enableNonClientDpiScaling(HWND window) {
  HMODULE user32 = LoadLibraryA("User32.dll");
  if (user32 == nullptr) return;
  using EnableFn = BOOL(WINAPI *)(HWND);
  auto enable =
      reinterpret_cast<EnableFn>(reinterpret_cast<void (*)()>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
  if (enable != nullptr) enable(window);
  FreeLibrary(user32);
}

// Cuts the fraction off: 10 at a scale of 1.25 is 12.5 and becomes 12.
int scaled(int logical, double scale) { return static_cast<int>(logical * scale); }

// Falls back from the monitor's work area to the primary monitor's, and then to the whole primary
// screen, task bar included.
RECT systemMonitorWorkArea(HMONITOR monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (monitor != nullptr && GetMonitorInfoW(monitor, &info)) return info.rcWork;
  RECT area{};
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0)) return area;
  return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

} // namespace

int Win32Window::s_liveCount = 0;
bool Win32Window::s_classRegistered = false;

Win32Window::Win32Window(MonitorDpiQuery monitorDpi, ThemeSystem *theme)
    : m_monitorDpi(monitorDpi ? std::move(monitorDpi) : MonitorDpiQuery(systemMonitorDpi)),
      m_monitorWorkArea(systemMonitorWorkArea), m_theme(theme != nullptr ? theme : &systemTheme()) {
  ++s_liveCount;
}

Win32Window::~Win32Window() {
  // The count drops before close(), so the last object's close() finds zero and unregisters the
  // class.
  --s_liveCount;
  close();
}

void Win32Window::registerClass() {
  WNDCLASSW windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = windowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = nullptr;
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = className;
  RegisterClassW(&windowClass);
  s_classRegistered = true;
}

void Win32Window::unregisterClassIfUnused() {
  // Objects without an open window count too, so the close() at the start of open() leaves the
  // class registered.
  if (s_liveCount > 0) return;
  UnregisterClassW(className, nullptr);
  s_classRegistered = false;
}

bool Win32Window::open(const std::wstring &title, Point origin, Size size) {
  close();
  if (!s_classRegistered) registerClass();

  const HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
  // 96 DPI is a scale of 1. At 144 DPI the scale is 1.5, so an origin of 10, 10 becomes 15, 15 and
  // a size of 1360 x 840 becomes 2040 x 1260.
  const double scale = m_monitorDpi(monitor) / 96.0;
  // The scale and work area are stored before the window is created, because creation already
  // sends messages to handleMessage(), which reads both.
  m_scale = scale;
  m_workArea = m_monitorWorkArea(monitor);

  int x = scaled(origin.x, scale);
  int y = scaled(origin.y, scale);
  int width = scaled(size.width, scale);
  int height = scaled(size.height, scale);
  const RECT &work = m_workArea;
  const int workWidth = work.right - work.left;
  const int workHeight = work.bottom - work.top;
  // A 1360 x 840 window is larger than a 1366 x 768 monitor, or than a
  // 1920 x 1080 one at 125 or 150 %: it opens inside the work area and
  // maximised, so nothing of it lies off screen or under the task bar.
  m_openMaximised = workWidth > 0 && workHeight > 0 &&
                    (x < work.left || y < work.top || x + width > work.right || y + height > work.bottom);
  if (m_openMaximised) {
    // The size is capped first so that the upper bound of each clamp cannot fall below its lower
    // one. With a work area of 1366 x 728 at 0, 0 and a scale of 1, the right edge 10 + 1360
    // exceeds 1366; the height becomes 728, x becomes 6 and y becomes 0.
    width = std::min(width, workWidth);
    height = std::min(height, workHeight);
    x = std::clamp(x, static_cast<int>(work.left), static_cast<int>(work.right) - width);
    y = std::clamp(y, static_cast<int>(work.top), static_cast<int>(work.bottom) - height);
  }

  // The last argument carries this object to windowProc(), which picks it up at WM_NCCREATE.
  const HWND window = CreateWindowExW(0, className, title.c_str(), WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), this);
  if (window == nullptr) return false;
  applySystemTheme(window, *m_theme);
  return onCreated();
}

void Win32Window::close() {
  // Runs even when no window is open, and again from WM_DESTROY while DestroyWindow() is working,
  // so overrides must bear repeated calls.
  onDestroying();
  if (m_window != nullptr) {
    DestroyWindow(m_window);
    m_window = nullptr;
  }
  unregisterClassIfUnused();
}

void Win32Window::setMonitorWorkArea(MonitorWorkAreaQuery workArea) {
  // Read only by open(), so a new query counts from the next opening; an empty one restores the
  // system's.
  m_monitorWorkArea = workArea ? std::move(workArea) : MonitorWorkAreaQuery(systemMonitorWorkArea);
}

// The result is the earlier visibility, not success: the first call on a hidden window returns
// false.
bool Win32Window::show() { return ShowWindow(m_window, m_openMaximised ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL) != 0; }

RECT Win32Window::clientArea() const {
  RECT rect{};
  GetClientRect(m_window, &rect);
  return rect;
}

void Win32Window::setContentWindow(HWND content) {
  m_contentWindow = content;
  // The parent is set before the move so that the rectangle is taken in this window's client
  // coordinates.
  SetParent(content, m_window);
  const RECT rect = clientArea();
  MoveWindow(content, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
  SetFocus(content);
}

LRESULT CALLBACK Win32Window::windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto *create = reinterpret_cast<CREATESTRUCTW *>(lparam);
    auto *self = static_cast<Win32Window *>(create->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    enableNonClientDpiScaling(window);
    // Set here because CreateWindowExW() has not returned yet, while the handlers that run during
    // creation already use m_window.
    self->m_window = window;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  if (auto *self = reinterpret_cast<Win32Window *>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    if (message == WM_NCDESTROY) {
      // The last message of the window: the object may outlive it (and be
      // reused by open), so nothing may reach it through this window again.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      return DefWindowProcW(window, message, wparam, lparam);
    }
    return self->handleMessage(window, message, wparam, lparam);
  }
  // Messages sent before WM_NCCREATE find no object and get the default treatment.
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
  case WM_DESTROY:
    // The handle is dying, so clearing it keeps a later close() from destroying it again.
    m_window = nullptr;
    // The content window is a child and goes with this one; a stale handle
    // must not be moved or focused if this object opens a window again.
    m_contentWindow = nullptr;
    onDestroying();
    unregisterClassIfUnused();
    if (m_exitOnClose) PostQuitMessage(0);
    return 0;
  case WM_GETMINMAXINFO: {
    // Small enough for every screen the program runs on, never larger than
    // the work area it opened in.
    auto *limits = reinterpret_cast<MINMAXINFO *>(lparam);
    long minWidth = scaled(minimumWidth, m_scale);
    long minHeight = scaled(minimumHeight, m_scale);
    // An empty work area sets no cap. Otherwise the scaled minimum gives way, so the window can
    // still fit a small screen.
    if (m_workArea.right > m_workArea.left) minWidth = std::min(minWidth, m_workArea.right - m_workArea.left);
    if (m_workArea.bottom > m_workArea.top) minHeight = std::min(minHeight, m_workArea.bottom - m_workArea.top);
    limits->ptMinTrackSize.x = minWidth;
    limits->ptMinTrackSize.y = minHeight;
    return 0;
  }
  case WM_DPICHANGED: {
    // Updated before the move, since size limits requested during it are worked out from m_scale.
    // The content follows through WM_SIZE.
    m_scale = LOWORD(wparam) / 96.0;
    const auto *suggested = reinterpret_cast<const RECT *>(lparam);
    SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
  }
  case WM_SIZE:
    if (m_contentWindow != nullptr) {
      const RECT rect = clientArea();
      MoveWindow(m_contentWindow, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
    }
    return 0;
  case WM_ACTIVATE:
    if (m_contentWindow != nullptr) SetFocus(m_contentWindow);
    return 0;
  // The user's setting is read afresh, so a mode changed since open() is taken up here.
  case WM_DWMCOLORIZATIONCOLORCHANGED: applySystemTheme(window, *m_theme); return 0;
  default: return DefWindowProcW(m_window, message, wparam, lparam);
  }
}

} // namespace orvanta
