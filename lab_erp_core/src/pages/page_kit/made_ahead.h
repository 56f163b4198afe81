#pragma once
// MadeAhead: a value worked out from one of the store's lists (an index, the
// lowered texts of a search), kept for as long as the store holds that list
// and shared by every page that asks for it. prepare() starts making it on a
// worker thread (the shell calls it whenever the list changes, so a page's
// first visit or first keystroke finds it made); get() gives it, waiting for
// a build under way and running one still queued itself, since waiting on a
// pool task's future takes it from the queue. A newer list supersedes a
// build that has not begun. Used from the UI thread only; `make` runs on a
// worker and must only read its arguments.
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <memory>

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
    if (m_pending) m_pending->superseded = true;
    auto next = std::make_shared<Pending>();
    next->list = list;
    next->result = QtConcurrent::run([next, previous = m_last, make = m_make]() -> Made {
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
      m_pending.reset();
      if (made) return keep(list, std::move(made));
    }
    return keep(list, m_make(list, m_last.get()));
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
    m_pending.reset();
  }

  Made keep(const List &list, Made made) {
    m_lastList = list;
    m_last = std::move(made);
    return m_last;
  }

  Make m_make;
  List m_lastList;
  Made m_last;
  std::shared_ptr<Pending> m_pending;
};
