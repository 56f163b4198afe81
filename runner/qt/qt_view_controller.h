#pragma once
// The Qt adapter: the engine behind the host's window is a QApplication, and
// the view is the program's root widget as a native child window. Built only
// when a Qt for Windows is found (ORVANTA_WITH_QT).
#include "view_controller.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvanta {

// Provided by the program: its root widget (the application root with the
// workstation profile), made once the QApplication exists.
std::unique_ptr<QWidget> createApplicationRoot();

class QtViewController final : public ViewController {
public:
  using RootFactory = std::function<std::unique_ptr<QWidget>()>;

  QtViewController(int width, int height, const ProjectDescription &project, RootFactory makeRoot);
  // The root goes first, then the application, which is the engine.
  ~QtViewController() override;

  bool hasEngine() const override { return m_app != nullptr; }
  bool hasView() const override { return m_view != nullptr; }
  HWND viewWindow() const override { return m_view; }
  std::optional<LRESULT> handleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  void reloadSystemFonts() override;
  void setNextFrameCallback(std::function<void()> callback) override;
  void forceRedraw() override;

private:
  void flushDeferredDeletes();

  // QApplication keeps references to argc and argv for its whole life.
  std::vector<std::string> m_arguments;
  std::vector<char *> m_argv;
  int m_argc = 0;
  std::unique_ptr<QApplication> m_app;
  std::unique_ptr<QWidget> m_root;
  HWND m_view = nullptr;
  std::function<void()> m_nextFrame;
  bool m_frameQueued = false;
};

class QtEngineLibrary final : public EngineLibrary {
public:
  explicit QtEngineLibrary(QtViewController::RootFactory makeRoot) : m_makeRoot(std::move(makeRoot)) {}

  std::unique_ptr<ViewController> createViewController(int width, int height,
                                                       const ProjectDescription &project) override;
  UINT dpiForMonitor(HMONITOR monitor) override { return systemMonitorDpi(monitor); }
  void resyncOutputStreams() override;

private:
  QtViewController::RootFactory m_makeRoot;
};

} // namespace orvanta
