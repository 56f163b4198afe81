/*
 * Ties an engine controller's life to that of the native window. Opening the window leads to
 * onCreated(), which builds the controller from the client size, hands its view to the base class
 * as content and leaves show() to the frame callback. Each message is offered to the controller
 * before the base class sees it.
 */
#include "engine_window.h"

namespace orvanta {

EngineWindow::EngineWindow(const ProjectDescription &project, EngineLibrary &engine, ThemeSystem *theme)
    : Win32Window([&engine](HMONITOR monitor) { return engine.dpiForMonitor(monitor); }, theme), m_project(project),
      m_engine(engine) {}

// By the time the base destructor calls close(), this class's onDestroying() is out of reach, so
// the controller is released here.
EngineWindow::~EngineWindow() { m_viewController.reset(); }

bool EngineWindow::onCreated() {
  if (!Win32Window::onCreated()) return false;
  const RECT frame = clientArea();
  // Assigning releases a controller held from an earlier window first.
  m_viewController.reset();
  m_viewController = m_engine.createViewController(frame.right - frame.left, frame.bottom - frame.top, m_project);
  if (!m_viewController || !m_viewController->hasEngine() || !m_viewController->hasView()) return false;
  setContentWindow(m_viewController->viewWindow());
  m_viewController->setNextFrameCallback([this]() { show(); });
  m_viewController->forceRedraw();
  return true;
}

void EngineWindow::onDestroying() {
  if (m_viewController) {
    // The member is already null while the controller shuts down, so messages arriving meanwhile
    // go straight to the base class.
    std::unique_ptr<ViewController> released = std::move(m_viewController);
    released.reset();
  }
  Win32Window::onDestroying();
}

LRESULT EngineWindow::handleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (m_viewController) {
    if (const std::optional<LRESULT> handled =
            m_viewController->handleTopLevelWindowProc(window, message, wparam, lparam))
      return *handled;
  }
  if (message == WM_FONTCHANGE && m_viewController) m_viewController->reloadSystemFonts();
  return Win32Window::handleMessage(window, message, wparam, lparam);
}

} // namespace orvanta
