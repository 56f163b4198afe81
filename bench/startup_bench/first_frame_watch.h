#pragma once
// What the start-up benchmark's two children share: a clock common to every
// process and the watch that stamps the first painted frame. The bare window
// is a program of its own (startup_bare_window), linked to Qt Widgets alone,
// so both children include this header and nothing else of the program.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <iostream>

namespace {

// steady_clock is CLOCK_MONOTONIC on Linux, shared by every process, so a
// stamp taken in the parent and one taken in the child can be subtracted; on
// Windows (and under wine) it is the performance counter, shared as well.
qint64 monotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Waits for the first paint event of the widget `isTarget` accepts, then lets
// the event loop finish that paint pass (painting the children and flushing the
// backing store) before taking the stamp.
class FirstFrameWatch : public QObject {
public:
  template <typename Pred>
  explicit FirstFrameWatch(Pred isTarget, QWidget *window) : m_isTarget(isTarget), m_window(window) {}

  bool eventFilter(QObject *obj, QEvent *event) override {
    if (!m_seen && event->type() == QEvent::Paint && m_isTarget(obj)) {
      m_seen = true;
      QTimer::singleShot(0, this, [this] {
        const qint64 stamp = monotonicNs();
        const int widgets = int(m_window->findChildren<QWidget *>().size()) + 1;
        std::cout << "frame " << stamp << " widgets " << widgets << std::endl;
        QCoreApplication::exit(0);
      });
    }
    return false;
  }

private:
  std::function<bool(QObject *)> m_isTarget;
  QWidget *m_window;
  bool m_seen = false;
};

} // namespace
