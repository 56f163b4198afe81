#pragma once
// Starting a coroutine without waiting for it. QCoro tasks start at once; the
// task object is dropped here and any exception it ends with is swallowed, so
// a background step can never take the program down.
//
// Also the two pieces an owner needs to end its running coroutines before it
// goes away: a count of the operations it has in flight, and a wait that
// turns the event loop until that count is zero.
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <utility>

namespace Async {

namespace detail {
template <typename T> QCoro::Task<> swallow(QCoro::Task<T> task) {
  try {
    co_await std::move(task);
  } catch (...) {}
}
} // namespace detail

template <typename T> void startDetached(QCoro::Task<T> task) { detail::swallow(std::move(task)); }

// Owns a QObject whose signal a coroutine awaits (co_await qCoro(object,
// &Class::signal)) and deletes it with deleteLater(). The awaited signal
// resumes the coroutine from inside the object's own queued call; when the
// coroutine then ends and deletes the object there, the Windows build (MinGW,
// seen under wine) never hands the coroutine's end on to its caller, which
// waits for ever. Deleted later, the object goes once that call is over.
struct LaterDeleter {
  void operator()(QObject *object) const {
    if (object) object->deleteLater();
  }
};
template <typename T> using LaterOwned = std::unique_ptr<T, LaterDeleter>;

// Operations in flight, counted on the user-interface thread. A coroutine
// holds a Scope from its start to its end; the Scope shares the count, so it
// stays safe even if the counter's owner were gone first.
class ActivityCount {
public:
  class Scope {
  public:
    Scope(Scope &&other) noexcept : m_count(std::move(other.m_count)) {}
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;
    Scope &operator=(Scope &&) = delete;
    ~Scope() {
      if (m_count) --*m_count;
    }

  private:
    friend class ActivityCount;
    explicit Scope(std::shared_ptr<int> count) : m_count(std::move(count)) { ++*m_count; }
    std::shared_ptr<int> m_count;
  };

  [[nodiscard]] Scope scope() const { return Scope(m_count); }
  int value() const { return *m_count; }

private:
  std::shared_ptr<int> m_count = std::make_shared<int>(0);
};

// Turns the event loop (user input excluded) until `done` holds; when it had
// to wait, it then frees the objects handed to deleteLater meanwhile. Meant
// for teardown, where no outer event loop may run again to deliver what is
// still pending. `done` must become true by itself: wait only for work that
// is sure to end (a cut-off request, a file operation already started).
void drainUntil(const std::function<bool()> &done);

// A thread pool for large work nothing waits on at once (serialising a save
// of the local database). Its threads run below normal priority, so the
// window, the network and a replay get a core the moment they wake, while the
// pool still takes every core nothing else wants.
QThreadPool *backgroundPool();

namespace detail {
// Puts the calling thread below normal priority, for good (a thread cannot
// take its priority back): only for the background pool's own threads.
void lowerThisThreadsPriority();
} // namespace detail

// The pool for work made ahead for the pages and the store (an index, the
// lowered texts of a search, the dashboard's sums, a list let go of): one
// thread fewer than the processors, at normal priority, so the window always
// has a core of its own (on two cores the window's turns would otherwise
// share them with the workers and stretch past a frame), and a page that
// must wait for a build under way never waits on a thread held back below
// the other programs (see services/aside_run.h).
QThreadPool *asidePool();

// Runs `work` on the background pool. Unlike QtConcurrent::run, a thread
// that waits for the result never runs the work itself (a waiting thread
// would otherwise take a queued task over, and be lowered with it).
template <typename F> auto runInBackground(F work) -> QFuture<decltype(work())> {
  using R = decltype(work());
  auto promise = std::make_shared<QPromise<R>>();
  QFuture<R> future = promise->future();
  promise->start();
  backgroundPool()->start([promise, work = std::move(work)]() mutable {
    detail::lowerThisThreadsPriority();
    try {
      promise->addResult(work());
    } catch (...) {
      promise->setException(std::current_exception());
    }
    promise->finish();
  });
  return future;
}

} // namespace Async
