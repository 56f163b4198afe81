/*
 * A zero-interval single-shot timer gathers the store's changes: schedule() arms it once, and its
 * timeout or flush() leads to run(), which counts and calls the refresh only while the store has a
 * session.
 */
#include "ui/page_kit/refresh_gate.h"

#include "services/store/store_view.h"

RefreshGate::RefreshGate(StoreView &store, QObject *page, std::function<void()> refresh)
    : QObject(page), m_store(store), m_refresh(std::move(refresh)) {
  m_timer.setSingleShot(true);
  m_timer.setInterval(0);
  connect(&m_timer, &QTimer::timeout, this, &RefreshGate::run);
  connect(&m_store, &StoreView::changed, this, &RefreshGate::schedule);
}

void RefreshGate::schedule() {
  if (!m_timer.isActive()) m_timer.start();
}

void RefreshGate::flush() {
  if (!m_timer.isActive()) return;
  m_timer.stop();
  run();
}

void RefreshGate::run() {
  if (!m_store.session()) return;
  ++m_count;
  if (m_refresh) m_refresh();
}
