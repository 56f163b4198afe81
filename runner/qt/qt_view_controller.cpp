#include "qt/qt_view_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QEvent>
#include <QMetaObject>
#include <QTimer>

#include <iostream>
#include <iterator>

namespace orvanta {

namespace {

// The folder of the project: relative paths are taken beside the executable.
QString projectFolderPath(const ProjectDescription &project) {
  const QString folder = QString::fromStdWString(project.folder);
  if (!QDir::isRelativePath(folder)) return folder;
  wchar_t exe[MAX_PATH * 4] = {};
  const DWORD length = GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
  const QString exeDir = QFileInfo(QString::fromWCharArray(exe, static_cast<int>(length))).absolutePath();
  return QDir(exeDir).filePath(folder);
}

} // namespace

QtViewController::QtViewController(int width, int height, const ProjectDescription &project, RootFactory makeRoot) {
  // Qt's plug-ins (platform, image formats, styles) ship in the project folder.
  QCoreApplication::addLibraryPath(projectFolderPath(project));

  m_arguments.push_back("orvanta");
  m_arguments.insert(m_arguments.end(), project.entrypointArguments.begin(), project.entrypointArguments.end());
  for (std::string &argument : m_arguments) m_argv.push_back(argument.data());
  m_argv.push_back(nullptr);
  m_argc = static_cast<int>(m_arguments.size());
  m_app = std::make_unique<QApplication>(m_argc, m_argv.data());

  m_root = makeRoot ? makeRoot() : nullptr;
  if (!m_root) return;
  // A native, frameless window that the host adopts as its child: the host
  // calls SetParent, so the window must carry the child style for focus,
  // clipping and coordinates to behave as a child's.
  m_root->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  m_root->setAttribute(Qt::WA_NativeWindow);
  const qreal ratio = m_root->devicePixelRatioF() > 0 ? m_root->devicePixelRatioF() : 1.0;
  m_root->resize(qRound(width / ratio), qRound(height / ratio));
  m_view = reinterpret_cast<HWND>(m_root->winId());
  if (m_view == nullptr) return;
  LONG_PTR style = GetWindowLongPtrW(m_view, GWL_STYLE);
  style &= ~static_cast<LONG_PTR>(WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  style |= WS_CHILD;
  SetWindowLongPtrW(m_view, GWL_STYLE, style);
  m_root->show();

  // The host runs the message loop, not QApplication::exec, and Qt holds
  // back deleteLater() outside an event loop of its own; without this the
  // program's finished network replies and closed dialogs would pile up.
  auto *flush = new QTimer(m_root.get());
  flush->setInterval(250);
  QObject::connect(flush, &QTimer::timeout, m_root.get(), [this]() { flushDeferredDeletes(); });
  flush->start();
}

QtViewController::~QtViewController() {
  m_root.reset();
  m_app.reset();
}

std::optional<LRESULT> QtViewController::handleTopLevelWindowProc(HWND, UINT, WPARAM, LPARAM) {
  // Qt's own windows receive their messages directly; the host window's
  // messages stay with the host.
  return std::nullopt;
}

void QtViewController::reloadSystemFonts() {
  QCoreApplication::postEvent(m_app.get(), new QEvent(QEvent::ApplicationFontChange));
}

void QtViewController::setNextFrameCallback(std::function<void()> callback) { m_nextFrame = std::move(callback); }

void QtViewController::forceRedraw() {
  if (!m_root) return;
  m_root->update();
  if (!m_nextFrame || m_frameQueued) return;
  // The root has been shown; the callback runs on the next turn of the
  // message loop, after Qt's pending paint. Waiting for a paint of our own
  // would never end: a child of a hidden window receives no WM_PAINT.
  m_frameQueued = true;
  QMetaObject::invokeMethod(
      m_root.get(),
      [this]() {
        m_frameQueued = false;
        std::function<void()> once = std::move(m_nextFrame);
        m_nextFrame = nullptr;
        if (once) once();
      },
      Qt::QueuedConnection);
}

void QtViewController::flushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

std::unique_ptr<ViewController> QtEngineLibrary::createViewController(int width, int height,
                                                                      const ProjectDescription &project) {
  return std::make_unique<QtViewController>(width, height, project, m_makeRoot);
}

void QtEngineLibrary::resyncOutputStreams() {
  // Qt writes its messages through the C standard error stream, which the
  // console attach has reopened; the C++ streams only need their state reset.
  std::cout.clear();
  std::cerr.clear();
}

std::unique_ptr<EngineLibrary> makeEngineLibrary() {
  return std::make_unique<QtEngineLibrary>([]() { return createApplicationRoot(); });
}

} // namespace orvanta
