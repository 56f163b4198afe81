#pragma once
// The host's top-level window: registers its class on first use, opens at the
// scale of the monitor it appears on, keeps one content child window over
// its whole client area and follows DPI and colour-mode changes.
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
  // destroyed first.
  bool open(const std::wstring &title, Point origin, Size size);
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
  HWND m_window = nullptr;
  HWND m_contentWindow = nullptr;
  MonitorDpiQuery m_monitorDpi;
  ThemeSystem *m_theme;

  static int s_liveCount;
  static bool s_classRegistered;
};

} // namespace orvanta
