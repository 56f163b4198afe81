#include "services/async_util.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

bool Async::drainUntil(const std::function<bool()> &done, std::chrono::milliseconds limit) {
  const QDeadlineTimer deadline(limit);
  // Wakes the wait below when nothing else arrives before the limit.
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(limit);
  bool finished = done();
  while (!finished && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    finished = done();
  }
  // The event loop that would free them may never turn again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return finished;
}
