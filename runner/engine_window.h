#pragma once
// The host window with the engine's view as its content: the engine and its
// view are created at the client size when the window is made, see every
// top-level message first, and the window is shown on the engine's first
// frame.
#include "view_controller.h"
#include "win32_window.h"

#include <memory>

namespace orvanta {

class EngineWindow : public Win32Window {
public:
  EngineWindow(const ProjectDescription &project, EngineLibrary &engine, ThemeSystem *theme = nullptr);
  ~EngineWindow() override;

  bool hasViewController() const { return m_viewController != nullptr; }

protected:
  LRESULT handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
  bool onCreated() override;
  void onDestroying() override;

private:
  ProjectDescription m_project;
  EngineLibrary &m_engine;
  std::unique_ptr<ViewController> m_viewController;
};

} // namespace orvanta
