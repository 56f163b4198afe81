#pragma once
// A recording stand-in for the user-interface engine: its view is a plain
// child window, it logs every call the host makes, and it reports its first
// frame by a message posted to the view after the host forces a redraw, as a
// real engine would after drawing.
#include "host_support.h"
#include "view_controller.h"

#include <optional>
#include <string>
#include <vector>

namespace fake {

class FakeEngine : public orvanta::EngineLibrary {
public:
  enum class Failure { none, noController, noEngine, noView };

  // What the test arranges.
  UINT dpi = 96;
  Failure failure = Failure::none;
  bool closeWindowAfterFirstFrame = false;
  // The engine's hook claims this message with this result.
  std::optional<UINT> claimedMessage;
  LRESULT claimedResult = 0;

  // What the host did.
  std::vector<std::string> calls;
  std::vector<UINT> hookMessages;
  int createdWidth = -1;
  int createdHeight = -1;
  std::vector<std::string> createdArguments;
  std::wstring createdFolder;
  HWND view = nullptr;
  int framesShown = 0;
  int liveControllers = 0;

  std::unique_ptr<orvanta::ViewController> createViewController(int width, int height,
                                                                const orvanta::ProjectDescription &project) override;
  UINT dpiForMonitor(HMONITOR) override;
  void resyncOutputStreams() override { calls.push_back("resyncOutputStreams"); }

  bool called(const std::string &name) const;
};

// Watches the frame theme: reads the real registry value and records each
// attribute call instead of making it.
class RecordingTheme : public orvanta::ThemeSystem {
public:
  struct Call {
    HWND window;
    DWORD attribute;
    DWORD value;
    bool operator==(const Call &) const = default;
  };
  std::vector<Call> calls;

  std::optional<DWORD> readAppsUseLightTheme() override { return orvanta::systemTheme().readAppsUseLightTheme(); }
  void setWindowAttribute(HWND window, DWORD attribute, DWORD value) override {
    calls.push_back({window, attribute, value});
  }
};

// Dispatches this thread's messages until done() holds or timeoutMs passes;
// returns done(). Waits for messages, never for a fixed time.
bool pumpUntil(const std::function<bool()> &done, DWORD timeoutMs = 5000);

// Sets or removes the current user's "AppsUseLightTheme" for a test.
void setAppsUseLightTheme(std::optional<DWORD> value);
void setAppsUseLightThemeText(const wchar_t *text);

} // namespace fake
