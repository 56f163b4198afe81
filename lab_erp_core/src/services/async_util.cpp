#include "services/async_util.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

void Async::drainUntil(const std::function<bool()> &done) {
  if (done()) return;
  while (!done()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
  // What the resumed coroutines handed to deleteLater (the watchers of their
  // file operations): the event loop that would free it may never turn again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
