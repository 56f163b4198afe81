#pragma once
// The host's top-level window: registers its class on first use, opens at the
// scale of the monitor it appears on and inside that monitor's work area
// (maximised where its size does not fit), keeps one content child window
// over its whole client area and follows DPI and colour-mode changes.
#include <windows.h>

#include <functional>
#include <string>

namespace orvanta {

class ThemeSystem;

class Win32Window {
public:
  struct Point {
    int x = 0;
    int y = 0;
  };
  struct Size {
    int width = 0;
    int height = 0;
  };
  using MonitorDpiQuery = std::function<UINT(HMONITOR)>;
  // The monitor's area less the task bar, in physical pixels.
  using MonitorWorkAreaQuery = std::function<RECT(HMONITOR)>;

  // The smallest the window can be made, in logical pixels (never more than
  // the work area).
  static constexpr int minimumWidth = 800;
  static constexpr int minimumHeight = 600;

  static constexpr const wchar_t *className = L"QOR_LAB_ERP_WINDOW";

  // monitorDpi answers the DPI of the monitor the window opens on; theme is
  // what the frame theme reads and sets (the real system unless a test
  // watches it).
  explicit Win32Window(MonitorDpiQuery monitorDpi = {}, ThemeSystem *theme = nullptr);
  virtual ~Win32Window();
  Win32Window(const Win32Window &) = delete;
  Win32Window &operator=(const Win32Window &) = delete;

  // Creates the window hidden, origin and size in logical (96 DPI) pixels,
  // the size being the outer window's. A window this object had is
  // destroyed first. A window that would reach past the monitor's work area
  // is kept inside it and shows maximised.
  bool open(const std::wstring &title, Point origin, Size size);
  // Where open() reads the work area (the system's unless a test sets it).
  void setMonitorWorkArea(MonitorWorkAreaQuery workArea);
  bool opensMaximised() const { return m_openMaximised; }
  void close();
  bool show();
  RECT clientArea() const;
  void setContentWindow(HWND content);
  void setExitOnClose(bool exitOnClose) { m_exitOnClose = exitOnClose; }

  HWND windowHandle() const { return m_window; }
  HWND contentWindow() const { return m_contentWindow; }

  // Process-wide state, visible for tests.
  static int liveCount() { return s_liveCount; }
  static bool classRegistered() { return s_classRegistered; }

protected:
  virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  virtual bool onCreated() { return true; }
  virtual void onDestroying() {}

private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  static void registerClass();
  static void unregisterClassIfUnused();

  bool m_exitOnClose = false;
  bool m_openMaximised = false;
  double m_scale = 1.0;
  RECT m_workArea{};
  HWND m_window = nullptr;
  HWND m_contentWindow = nullptr;
  MonitorDpiQuery m_monitorDpi;
  MonitorWorkAreaQuery m_monitorWorkArea;
  ThemeSystem *m_theme;

  static int s_liveCount;
  static bool s_classRegistered;
};

} // namespace orvanta
