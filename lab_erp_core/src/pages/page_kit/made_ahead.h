#pragma once
// MadeAhead: a value worked out from one of the store's lists (an index, the
// lowered texts of a search), kept for as long as the store holds that list
// and shared by every page that asks for it. prepare() starts making it on a
// worker thread of the aside pool (the shell calls it whenever the list changes, so a page's
// first visit or first keystroke finds it made); get() gives it, waiting for
// a build under way and running one still queued itself, since waiting on a
// pool task's future takes it from the queue. A newer list supersedes a
// build that has not begun. madeFor() and building() never wait: a page that
// keeps showing the value it has until the new one is made asks through
// them. The values and lists let go of are dropped on a worker, where the
// last holder of a large list frees its records. Used from the UI thread
// only; `make` runs on a worker and must only read its arguments.
#include "services/aside_run.h"

#include <QFuture>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

template <typename List, typename Value> class MadeAhead {
public:
  using Made = std::shared_ptr<Value>;
  // Makes the value of `list`; `previous`, the last value made (null at
  // first), may be read to reuse what did not change.
  using Make = std::function<Made(const List &list, const Value *previous)>;

  explicit MadeAhead(Make make) : m_make(std::move(make)) {}

  void prepare(const List &list) {
    adoptFinished();
    if (m_last && m_lastList.isSharedWith(list)) return;
    if (m_pending && m_pending->list.isSharedWith(list)) return;
    if (m_pending) {
      m_pending->superseded = true;
      Async::letGoOnWorker(std::move(m_pending));
    }
    auto next = std::make_shared<Pending>();
    next->list = list;
    next->result = Async::runAside([next, previous = m_last, make = m_make]() -> Made {
      if (next->superseded) return nullptr;
      return make(next->list, previous.get());
    });
    m_pending = std::move(next);
  }

  Made get(const List &list) {
    adoptFinished();
    if (m_last && m_lastList.isSharedWith(list)) return m_last;
    if (m_pending && m_pending->list.isSharedWith(list)) {
      Made made = m_pending->result.result();
      Async::letGoOnWorker(std::move(m_pending));
      if (made) return keep(list, std::move(made));
    }
    return keep(list, m_make(list, m_last.get()));
  }

  // The value made for `list` when it is made, else null; never waits.
  Made madeFor(const List &list) {
    adoptFinished();
    return m_last && m_lastList.isSharedWith(list) ? m_last : nullptr;
  }
  // The last value made, for whichever list; null before the first.
  Made last() {
    adoptFinished();
    return m_last;
  }
  // What to watch for the build of `list` to end: its future while it is
  // under way, else an empty future (nothing to wait for).
  QFuture<void> building(const List &list) const {
    if (m_pending && m_pending->list.isSharedWith(list)) return QFuture<void>(m_pending->result);
    return {};
  }

private:
  struct Pending {
    List list;
    std::atomic<bool> superseded{false};
    QFuture<Made> result;
  };

  // A build that has ended becomes the last value made.
  void adoptFinished() {
    if (!m_pending || !m_pending->result.isFinished()) return;
    if (Made made = m_pending->result.result()) keep(m_pending->list, std::move(made));
    Async::letGoOnWorker(std::move(m_pending));
  }

  Made keep(const List &list, Made made) {
    Async::letGoOnWorker(std::exchange(m_lastList, list));
    Async::letGoOnWorker(std::exchange(m_last, std::move(made)));
    return m_last;
  }

  Make m_make;
  List m_lastList;
  Made m_last;
  std::shared_ptr<Pending> m_pending;
};
