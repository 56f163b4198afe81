#pragma once
// Holding a thread pool's threads, to keep what is started on it waiting,
// and turning the event loop until something holds: for the cases of work
// made on a worker while a page goes on with what it has.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QThreadPool>
#include <functional>
#include <memory>

// Every thread of a pool busy until release(): what is started on it waits
// in its queue. The tasks share the semaphores, which outlive the hold.
class PoolHold {
public:
  explicit PoolHold(QThreadPool &pool) : m_threads(pool.maxThreadCount()) {
    for (int t = 0; t < m_threads; ++t)
      pool.start([gates = m_gates] {
        gates->busy.release();
        gates->hold.acquire();
      });
    m_gates->busy.acquire(m_threads);
  }
  ~PoolHold() { release(); }
  PoolHold(const PoolHold &) = delete;
  PoolHold &operator=(const PoolHold &) = delete;
  void release() {
    if (m_released) return;
    m_released = true;
    m_gates->hold.release(m_threads);
  }

private:
  struct Gates {
    QSemaphore busy, hold;
  };
  std::shared_ptr<Gates> m_gates = std::make_shared<Gates>();
  int m_threads;
  bool m_released = false;
};

// Turns the event loop until `done` holds (a guard of ten seconds, never a
// measure).
inline bool turnUntil(const std::function<bool()> &done) {
  QElapsedTimer guard;
  guard.start();
  while (!done() && guard.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}
