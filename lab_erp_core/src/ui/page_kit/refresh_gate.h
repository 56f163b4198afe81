#pragma once
// RefreshGate: turns the store's notifications into at most one refresh of a
// page per event-loop turn. The store notifies once per change, and one user
// action or one sync answer often makes several; the page redraws once, after
// the last of them in that turn, and never after it is gone (the gate is the
// page's child).
//
//   m_gate = new RefreshGate(m_store, this, [this] { refresh(); });
//
// The refresh then skips what did not change (DrawnValue, pages/page_kit).
#include <QObject>
#include <QTimer>
#include <functional>

class StoreView;

class RefreshGate : public QObject {
  Q_OBJECT
public:
  // Refreshes `page` through `refresh` after store notifications, while the
  // store has a session (signed out, the root replaces the page anyway).
  RefreshGate(StoreView &store, QObject *page, std::function<void()> refresh);

  // Asks for a refresh on the next turn (several asks in a turn give one).
  void schedule();
  bool isPending() const { return m_timer.isActive(); }
  // Runs a pending refresh now.
  void flush();
  // Drops a pending refresh: the page has just refreshed by itself.
  void cancel() { m_timer.stop(); }
  // How many refreshes ran.
  int refreshCount() const { return m_count; }

private:
  void run();

  StoreView &m_store;
  std::function<void()> m_refresh;
  QTimer m_timer;
  int m_count = 0;
};
