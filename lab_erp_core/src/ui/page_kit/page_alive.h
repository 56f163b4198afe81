#pragma once
// PageAlive: the one check a page or dialog makes after every co_await.
//
// While a coroutine waits (for a dialog, a store operation, a printout) the
// user may leave the page, and the shell deletes it. The coroutine's frame
// outlives the page, so after each wait it looks again before it touches any
// member, and carries on only while the page is still shown:
//
//   QCoro::Task<> DoctorsScreen::confirmDelete(qint64 id, QString name) {
//     PageAlive page(this);
//     QCoro::Task<bool> asked = showConfirmDialog(this, ...);
//     const bool yes = co_await std::move(asked);
//     if (!page || !yes) co_return;          // gone, hidden or declined
//     QCoro::Task<bool> call = m_store.deleteDoctor(id);
//     co_await std::move(call);
//     if (!page) co_return;
//     ...
//   }
//
// Such coroutines are started from a click with Async::startDetached
// (services/async_util.h): nobody awaits them, and an exception they end with
// is swallowed there instead of ending the program.
#include <QPointer>
#include <QWidget>

template <typename W> class PageAlive {
public:
  explicit PageAlive(W *widget) : m_widget(widget) {}

  // The widget still exists (it may be hidden).
  bool exists() const { return !m_widget.isNull(); }
  // The widget still exists and is shown: the rest of the operation may run.
  bool shown() const { return m_widget && m_widget->isVisible(); }
  explicit operator bool() const { return shown(); }
  W *get() const { return m_widget.data(); }

private:
  QPointer<W> m_widget;
};
