/*
 * Stands in for the engine while the host runs for real, and writes what the host does into the
 * FakeEngine the test owns. Each controller keeps a reference to that engine, so the engine must
 * outlive it. A forced redraw travels as a posted message through the view's window procedure back
 * to the controller, which runs the stored callback; the test therefore has to pump messages
 * before a frame appears. The registry helpers change the current user's real theme value.
 */
#include "fake_engine.h"

#include <algorithm>

namespace fake {

namespace {

// The window test posts this same number, WM_APP + 1, straight to the view to draw another frame,
// so both must change together.
constexpr UINT frameMessage = WM_APP + 1;
constexpr const wchar_t *viewClassName = L"FAKE_ENGINE_VIEW";
constexpr const wchar_t *personalizeKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

class FakeViewController;

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

void registerViewClass() {
  // The class stays registered for the life of the process, so views of later engines reuse it
  // instead of registering the name twice.
  static bool registered = false;
  if (registered) return;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = viewProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = viewClassName;
  RegisterClassW(&windowClass);
  registered = true;
}

class FakeViewController final : public orvanta::ViewController {
public:
  FakeViewController(FakeEngine &engine, int width, int height) : m_engine(engine) {
    // Counted before the early return, because the destructor decrements for a controller without
    // a view too.
    ++m_engine.liveControllers;
    if (engine.failure == FakeEngine::Failure::noView) return;
    registerViewClass();
    // Made as a child of the message-only parent; the host adopts it.
    m_view = CreateWindowExW(0, viewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(m_view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_engine.view = m_view;
  }
  ~FakeViewController() override {
    m_engine.calls.push_back("release");
    --m_engine.liveControllers;
    // Destroying the host window also destroys its child view, so the handle may already be dead
    // here. Clearing the pointer first keeps viewProc from reaching a controller that is going
    // away.
    if (m_view != nullptr && IsWindow(m_view)) {
      SetWindowLongPtrW(m_view, GWLP_USERDATA, 0);
      DestroyWindow(m_view);
    }
  }

  bool hasEngine() const override { return m_engine.failure != FakeEngine::Failure::noEngine; }
  bool hasView() const override { return m_view != nullptr; }
  HWND viewWindow() const override {
    m_engine.calls.push_back("viewWindow");
    return m_view;
  }
  std::optional<LRESULT> handleTopLevelWindowProc(HWND, UINT message, WPARAM, LPARAM) override {
    m_engine.hookMessages.push_back(message);
    if (m_engine.claimedMessage && *m_engine.claimedMessage == message) return m_engine.claimedResult;
    return std::nullopt;
  }
  void reloadSystemFonts() override { m_engine.calls.push_back("reloadSystemFonts"); }
  void setNextFrameCallback(std::function<void()> callback) override {
    m_engine.calls.push_back("setNextFrameCallback");
    m_nextFrame = std::move(callback);
  }
  void forceRedraw() override {
    m_engine.calls.push_back("forceRedraw");
    // Posted rather than sent, so the callback can't run inside the host's own call; the window
    // test relies on this to see the window still hidden after opening.
    PostMessageW(m_view, frameMessage, 0, 0);
  }

  void frameDrawn() {
    m_engine.calls.push_back("frame");
    if (!m_nextFrame) return;
    // Emptied before the call, so the callback runs once and may store a new one without losing
    // it.
    std::function<void()> once = std::move(m_nextFrame);
    m_nextFrame = nullptr;
    once();
    // Raised after the callback returns, so a test that waits for framesShown == 1 sees its
    // effects. Frames without a callback are logged but not counted.
    ++m_engine.framesShown;
    if (m_engine.closeWindowAfterFirstFrame) PostMessageW(GetAncestor(m_view, GA_ROOT), WM_CLOSE, 0, 0);
  }

private:
  FakeEngine &m_engine;
  HWND m_view = nullptr;
  std::function<void()> m_nextFrame;
};

LRESULT CALLBACK viewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == frameMessage) {
    if (auto *controller = reinterpret_cast<FakeViewController *>(GetWindowLongPtrW(window, GWLP_USERDATA)))
      controller->frameDrawn();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

std::unique_ptr<orvanta::ViewController> FakeEngine::createViewController(int width, int height,
                                                                          const orvanta::ProjectDescription &project) {
  calls.push_back("create");
  // Recorded before the failure check, so a refused creation still shows what the host asked for.
  createdWidth = width;
  createdHeight = height;
  createdArguments = project.entrypointArguments;
  createdFolder = project.folder;
  if (failure == Failure::noController) return nullptr;
  return std::make_unique<FakeViewController>(*this, width, height);
}

UINT FakeEngine::dpiForMonitor(HMONITOR) {
  calls.push_back("dpiForMonitor");
  return dpi;
}

bool FakeEngine::called(const std::string &name) const {
  return std::find(calls.begin(), calls.end(), name) != calls.end();
}

bool pumpUntil(const std::function<bool()> &done, DWORD timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  while (!done()) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // A quit message is taken off the queue and dropped, so it can't end the wait early.
      if (message.message == WM_QUIT) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
      if (done()) return true;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return done();
    // Waits only for the time left: with 5000 ms allowed and 1200 gone, at most 3800. The queue
    // was drained above, since this wait doesn't wake for messages already seen there.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
  }
  return true;
}

void setAppsUseLightTheme(std::optional<DWORD> value) {
  if (value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, personalizeKey, L"AppsUseLightTheme", REG_DWORD, &*value, sizeof(DWORD));
  } else {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, personalizeKey, L"AppsUseLightTheme");
  }
}

void setAppsUseLightThemeText(const wchar_t *text) {
  // The size is in bytes and includes the terminator: L"0" gives (1 + 1) * 2 = 4.
  RegSetKeyValueW(HKEY_CURRENT_USER, personalizeKey, L"AppsUseLightTheme", REG_SZ, text,
                  static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t)));
}

} // namespace fake
