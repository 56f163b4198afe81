#pragma once
// What the host needs of the user-interface engine's Windows embedding layer.
// The host only ever talks to the engine through these two interfaces, so the
// real engine (the Qt adapter) and the recording fake of the tests are
// interchangeable. Every call is made on the main thread.
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanta {

// Where the engine finds the application: a folder (relative paths are taken
// beside the executable) holding the engine's assets, its ICU data file and
// the application code, plus the arguments handed to the application's entry
// point as UTF-8.
struct ProjectDescription {
  static constexpr const wchar_t *assetFolderName = L"assets";
  static constexpr const wchar_t *icuDataFileName = L"icudtl.dat";
  static constexpr const wchar_t *appCodeFileName = L"app.so";

  explicit ProjectDescription(std::wstring folder) : folder(std::move(folder)) {}

  std::wstring assetsPath() const { return folder + L"\\" + assetFolderName; }
  std::wstring icuDataPath() const { return folder + L"\\" + icuDataFileName; }
  std::wstring appCodePath() const { return folder + L"\\" + appCodeFileName; }

  std::wstring folder;
  std::vector<std::string> entrypointArguments;
};

// One engine with its view. Destroying the controller shuts the view and the
// engine it created down.
class ViewController {
public:
  virtual ~ViewController() = default;

  virtual bool hasEngine() const = 0;
  virtual bool hasView() const = 0;
  // The native window of the view; the host makes it the child that fills
  // its client area.
  virtual HWND viewWindow() const = 0;
  // Offers a message of the top-level window to the engine first: a value
  // means the engine handled it and that is the result.
  virtual std::optional<LRESULT> handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) = 0;
  virtual void reloadSystemFonts() = 0;
  // Runs once, when the engine next draws a frame.
  virtual void setNextFrameCallback(std::function<void()> callback) = 0;
  virtual void forceRedraw() = 0;
};

// The engine library itself: makes controllers and answers the few
// process-wide questions the host asks.
class EngineLibrary {
public:
  virtual ~EngineLibrary() = default;

  // Creates the engine from the project and a view of the given size in
  // physical pixels. May return null, or a controller lacking its engine or
  // view, when the engine cannot start.
  virtual std::unique_ptr<ViewController> createViewController(int width, int height,
                                                               const ProjectDescription &project) = 0;
  virtual UINT dpiForMonitor(HMONITOR monitor) = 0;
  // Called after a console was allocated, so the engine's own output streams
  // write to it.
  virtual void resyncOutputStreams() = 0;
};

// The engine this executable was built with (the Qt adapter, or a stand-in
// that cannot start when the build has no Windows Qt).
std::unique_ptr<EngineLibrary> makeEngineLibrary();

// The monitor DPI as the system reports it (effective DPI; 96 when unknown).
UINT systemMonitorDpi(HMONITOR monitor);

} // namespace orvanta
