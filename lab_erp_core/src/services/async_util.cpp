#include "services/async_util.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

void Async::drainUntil(const std::function<bool()> &done) {
  if (done()) return;
  while (!done()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
  // What the resumed coroutines handed to deleteLater (the watchers of their
  // file operations): the event loop that would free it may never turn again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

Q_GLOBAL_STATIC(QThreadPool, theBackgroundPool)

QThreadPool *Async::backgroundPool() { return theBackgroundPool(); }

void Async::detail::lowerThisThreadsPriority() {
  // Qt's priorities, short of its idle one, do not change an ordinary
  // thread's share on Linux, so the system is asked directly. On Linux the
  // nice value is the thread's own.
  static thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
#ifdef _WIN32
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#else
  constexpr int kBackgroundNice = 10;
  (void)setpriority(PRIO_PROCESS, id_t(gettid()), kBackgroundNice);
#endif
}

QThreadPool *Async::asidePool() {
  static QThreadPool *pool = [] {
    auto *p = new QThreadPool; // never deleted: its threads may outlive every object
    p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
    return p;
  }();
  return pool;
}
