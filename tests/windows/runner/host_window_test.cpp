// The host window with the recording fake engine: placement at the monitor's
// scale, the engine's view as the content, shown only on the first frame,
// message handling and the frame theme.
#include "engine_window.h"
#include "fake_engine.h"
#include "host_main.h"
#include "win_test.h"

#include <memory>

using fake::FakeEngine;
using fake::RecordingTheme;
using orvanta::EngineWindow;
using orvanta::ProjectDescription;
using orvanta::Win32Window;

namespace {

RECT windowRect(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

RECT clientRect(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return rect;
}

RECT rectInParent(HWND child) {
  RECT rect = windowRect(child);
  MapWindowPoints(HWND_DESKTOP, GetParent(child), reinterpret_cast<POINT *>(&rect), 2);
  return rect;
}

bool sameRect(const RECT &a, const RECT &b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool openMainWindow(EngineWindow &window) { return window.open(orvanta::windowTitle, {10, 10}, {1360, 840}); }

} // namespace

WIN_TEST(opensAtTheMonitorScaleHiddenUntilTheFirstFrame) {
  struct Case {
    UINT dpi;
    RECT outer; // left, top, right, bottom
  };
  const Case cases[] = {
      {96, {10, 10, 10 + 1360, 10 + 840}},
      {120, {12, 12, 12 + 1700, 12 + 1050}}, // 12.5 truncated
      {144, {15, 15, 15 + 2040, 15 + 1260}},
  };
  for (const Case &c : cases) {
    std::printf("  dpi %u\n", c.dpi);
    FakeEngine engine;
    engine.dpi = c.dpi;
    RecordingTheme theme;
    {
      EngineWindow window(ProjectDescription(L"data"), engine, &theme);
      WIN_CHECK(openMainWindow(window));
      const HWND hwnd = window.windowHandle();
      WIN_CHECK(hwnd != nullptr);
      WIN_CHECK(sameRect(windowRect(hwnd), c.outer));
      WIN_CHECK((GetWindowLongW(hwnd, GWL_STYLE) & WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW);

      // The engine was made at the client size right after creation, and its
      // view became the child that covers the client area.
      const RECT client = clientRect(hwnd);
      WIN_CHECK(engine.createdWidth == client.right && engine.createdHeight == client.bottom);
      WIN_CHECK(engine.createdWidth > 0 && engine.createdWidth < c.outer.right - c.outer.left);
      WIN_CHECK(engine.createdFolder == L"data");
      WIN_CHECK(window.contentWindow() == engine.view);
      WIN_CHECK(GetParent(engine.view) == hwnd);
      WIN_CHECK(sameRect(rectInParent(engine.view), client));
      const std::vector<std::string> expected = {"dpiForMonitor", "create", "viewWindow", "setNextFrameCallback",
                                                 "forceRedraw"};
      WIN_CHECK(engine.calls == expected);

      // Hidden until the engine reports its first frame.
      WIN_CHECK(!IsWindowVisible(hwnd));
      WIN_CHECK(fake::pumpUntil([&] { return engine.framesShown == 1; }));
      WIN_CHECK(IsWindowVisible(hwnd));
      WIN_CHECK(!IsIconic(hwnd) && !IsZoomed(hwnd));

      // The callback runs once: another redraw draws but shows nothing again.
      ShowWindow(hwnd, SW_HIDE);
      const size_t frames = std::count(engine.calls.begin(), engine.calls.end(), std::string("frame"));
      PostMessageW(engine.view, WM_APP + 1, 0, 0);
      WIN_CHECK(fake::pumpUntil([&] {
        return static_cast<size_t>(std::count(engine.calls.begin(), engine.calls.end(), std::string("frame"))) ==
               frames + 1;
      }));
      WIN_CHECK(!IsWindowVisible(hwnd));
      WIN_CHECK(engine.framesShown == 1);
    }
    WIN_CHECK(engine.liveControllers == 0);
    WIN_CHECK(Win32Window::liveCount() == 0);
    WIN_CHECK(!Win32Window::classRegistered());
    WNDCLASSW unused{};
    WIN_CHECK(!GetClassInfoW(GetModuleHandleW(nullptr), Win32Window::className, &unused));
  }
}

WIN_TEST(staysInsideASmallerWorkAreaAndOpensMaximised) {
  // The work areas of a 1366 x 768 monitor, and of a 1920 x 1080 one at 125
  // and at 150 %, each with a 40-pixel task bar (in physical pixels): the
  // 1360 x 840 window fits none of them.
  struct Case {
    UINT dpi;
    RECT work;
  };
  const Case cases[] = {
      {96, {0, 0, 1366, 728}},
      {120, {0, 0, 1920, 1030}},
      {144, {0, 0, 1920, 1020}},
  };
  for (const Case &c : cases) {
    std::printf("  dpi %u, work area %ldx%ld\n", c.dpi, c.work.right, c.work.bottom);
    FakeEngine engine;
    engine.dpi = c.dpi;
    RecordingTheme theme;
    EngineWindow window(ProjectDescription(L"data"), engine, &theme);
    window.setMonitorWorkArea([&](HMONITOR) { return c.work; });
    WIN_CHECK(openMainWindow(window));
    const HWND hwnd = window.windowHandle();
    WIN_CHECK(window.opensMaximised());
    const RECT outer = windowRect(hwnd);
    WIN_CHECK(outer.left >= c.work.left && outer.top >= c.work.top);
    WIN_CHECK(outer.right <= c.work.right && outer.bottom <= c.work.bottom);
    WIN_CHECK(fake::pumpUntil([&] { return engine.framesShown == 1; }));
    WIN_CHECK(IsWindowVisible(hwnd) && IsZoomed(hwnd));
    // Restored, it keeps the size that fits.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    WIN_CHECK(GetWindowPlacement(hwnd, &placement));
    WIN_CHECK(placement.rcNormalPosition.right - placement.rcNormalPosition.left <= c.work.right - c.work.left);
    WIN_CHECK(placement.rcNormalPosition.bottom - placement.rcNormalPosition.top <= c.work.bottom - c.work.top);
    // It can be made smaller, down to a minimum that fits the work area.
    MINMAXINFO limits{};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    WIN_CHECK(limits.ptMinTrackSize.x > 0 && limits.ptMinTrackSize.x <= c.work.right - c.work.left);
    WIN_CHECK(limits.ptMinTrackSize.y > 0 && limits.ptMinTrackSize.y <= c.work.bottom - c.work.top);
  }
  // Where it fits (a 1920 x 1080 monitor at 100 %), it opens at its own size.
  FakeEngine engine;
  RecordingTheme theme;
  EngineWindow window(ProjectDescription(L"data"), engine, &theme);
  window.setMonitorWorkArea([](HMONITOR) { return RECT{0, 0, 1920, 1040}; });
  WIN_CHECK(openMainWindow(window));
  WIN_CHECK(!window.opensMaximised());
  WIN_CHECK(sameRect(windowRect(window.windowHandle()), RECT{10, 10, 10 + 1360, 10 + 840}));
}

WIN_TEST(followsSizeActivationDpiAndFontMessages) {
  FakeEngine engine;
  RecordingTheme theme;
  EngineWindow window(ProjectDescription(L"data"), engine, &theme);
  WIN_CHECK(openMainWindow(window));
  const HWND hwnd = window.windowHandle();
  WIN_CHECK(fake::pumpUntil([&] { return engine.framesShown == 1; }));

  // The view follows the client area.
  SetWindowPos(hwnd, nullptr, 40, 30, 900, 700, SWP_NOZORDER | SWP_NOACTIVATE);
  WIN_CHECK(sameRect(rectInParent(engine.view), clientRect(hwnd)));
  WIN_CHECK(clientRect(hwnd).right < 900);

  // A DPI change takes the rectangle the system suggests.
  RECT suggested{100, 80, 100 + 1200, 80 + 760};
  WIN_CHECK(SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested)) == 0);
  WIN_CHECK(sameRect(windowRect(hwnd), suggested));
  WIN_CHECK(sameRect(rectInParent(engine.view), clientRect(hwnd)));

  // Activation hands the keyboard focus to the view.
  SetFocus(nullptr);
  SendMessageW(hwnd, WM_ACTIVATE, WA_ACTIVE, 0);
  WIN_CHECK(GetFocus() == engine.view);

  // Font changes reach the engine; the hook saw every one of these first.
  engine.hookMessages.clear();
  SendMessageW(hwnd, WM_FONTCHANGE, 0, 0);
  WIN_CHECK(engine.called("reloadSystemFonts"));
  WIN_CHECK(!engine.hookMessages.empty() && engine.hookMessages.front() == WM_FONTCHANGE);

  // A message the engine claims gets the engine's answer and nothing else:
  // a claimed WM_SIZE leaves the view where it was.
  engine.claimedMessage = WM_SIZE;
  engine.claimedResult = 42;
  MoveWindow(engine.view, 0, 0, 10, 10, FALSE);
  WIN_CHECK(SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, 0) == 42);
  WIN_CHECK(sameRect(rectInParent(engine.view), RECT{0, 0, 10, 10}));
  engine.claimedMessage.reset();
  WIN_CHECK(SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, 0) == 0);
  WIN_CHECK(sameRect(rectInParent(engine.view), clientRect(hwnd)));

  // Destroying the window releases the engine with it.
  DestroyWindow(hwnd);
  WIN_CHECK(window.windowHandle() == nullptr);
  WIN_CHECK(window.contentWindow() == nullptr);
  WIN_CHECK(!window.hasViewController());
  WIN_CHECK(engine.liveControllers == 0);
  WIN_CHECK(Win32Window::classRegistered()); // the object still lives
}

WIN_TEST(reopeningReplacesTheWindowAndTheEngine) {
  FakeEngine engine;
  RecordingTheme theme;
  EngineWindow window(ProjectDescription(L"data"), engine, &theme);
  WIN_CHECK(openMainWindow(window));
  const HWND first = window.windowHandle();
  const HWND firstView = engine.view;
  WIN_CHECK(openMainWindow(window));
  WIN_CHECK(!IsWindow(first));
  WIN_CHECK(!IsWindow(firstView));
  WIN_CHECK(IsWindow(window.windowHandle()));
  WIN_CHECK(engine.liveControllers == 1);
  WIN_CHECK(GetParent(engine.view) == window.windowHandle());
  WIN_CHECK(fake::pumpUntil([&] { return engine.framesShown == 1; }));
  window.close();
  WIN_CHECK(engine.liveControllers == 0);
  WIN_CHECK(window.windowHandle() == nullptr);
}

WIN_TEST(frameFollowsTheAppModeAndAlwaysHasRoundCorners) {
  using Call = RecordingTheme::Call;
  struct Case {
    const char *name;
    std::function<void()> arrange;
    bool setsDarkMode;
    DWORD dark;
  };
  const Case cases[] = {
      {"dark apps", [] { fake::setAppsUseLightTheme(0); }, true, TRUE},
      {"light apps", [] { fake::setAppsUseLightTheme(1); }, true, FALSE},
      {"no value", [] { fake::setAppsUseLightTheme(std::nullopt); }, false, 0},
      {"value of the wrong type", [] { fake::setAppsUseLightThemeText(L"0"); }, false, 0},
  };
  const HWND someWindow = reinterpret_cast<HWND>(0x1234);
  for (const Case &c : cases) {
    std::printf("  %s\n", c.name);
    c.arrange();
    RecordingTheme theme;
    orvanta::applySystemTheme(someWindow, theme);
    std::vector<Call> expected;
    if (c.setsDarkMode) expected.push_back({someWindow, 20, c.dark});
    expected.push_back({someWindow, 33, 2});
    WIN_CHECK(theme.calls == expected);
  }

  // At open, and again when the colour scheme changes.
  fake::setAppsUseLightTheme(1);
  FakeEngine engine;
  RecordingTheme theme;
  EngineWindow window(ProjectDescription(L"data"), engine, &theme);
  WIN_CHECK(openMainWindow(window));
  const HWND hwnd = window.windowHandle();
  WIN_CHECK((theme.calls == std::vector<Call>{{hwnd, 20, FALSE}, {hwnd, 33, 2}}));
  theme.calls.clear();
  fake::setAppsUseLightTheme(0);
  WIN_CHECK(SendMessageW(hwnd, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0) == 0);
  WIN_CHECK((theme.calls == std::vector<Call>{{hwnd, 20, TRUE}, {hwnd, 33, 2}}));
  theme.calls.clear();
  fake::setAppsUseLightTheme(std::nullopt);
  SendMessageW(hwnd, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
  WIN_CHECK((theme.calls == std::vector<Call>{{hwnd, 33, 2}}));
}

WIN_TEST(failedEngineStartsLeaveNoWindow) {
  struct Case {
    const char *name;
    FakeEngine::Failure failure;
  };
  const Case cases[] = {
      {"no controller", FakeEngine::Failure::noController},
      {"no engine", FakeEngine::Failure::noEngine},
      {"no view", FakeEngine::Failure::noView},
  };
  for (const Case &c : cases) {
    std::printf("  %s\n", c.name);
    FakeEngine engine;
    engine.failure = c.failure;
    RecordingTheme theme;
    HWND made = nullptr;
    {
      EngineWindow window(ProjectDescription(L"data"), engine, &theme);
      WIN_CHECK(!openMainWindow(window));
      made = window.windowHandle();
      WIN_CHECK(!IsWindowVisible(made));
      WIN_CHECK(!engine.called("setNextFrameCallback") && !engine.called("forceRedraw"));
    }
    WIN_CHECK(!IsWindow(made));
    WIN_CHECK(engine.liveControllers == 0);
    WIN_CHECK(FindWindowW(Win32Window::className, nullptr) == nullptr);
    WIN_CHECK(Win32Window::liveCount() == 0 && !Win32Window::classRegistered());
  }
}

WIN_TEST_MAIN()
