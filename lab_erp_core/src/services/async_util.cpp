#include "services/async_util.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

bool Async::drainUntil(const std::function<bool()> &done, std::chrono::milliseconds limit) {
  if (done()) return true;
  const QDeadlineTimer deadline(limit);
  // Wakes the wait below when nothing else arrives before the limit.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(limit);
  bool finished = false;
  while (!finished && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    finished = done();
  }
  // What the resumed coroutines handed to deleteLater (the watchers of their
  // file operations): the event loop that would free it may never turn again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return finished;
}
