/*
 * Turns the end of a dialog into a coroutine result. awaitDialog suspends on DialogEnd, whose
 * signal handlers record the code in a shared State and queue the resume; awaitDialog then returns
 * that code.
 */
#include "theme/erp_await_dialog.h"

#include <QCoreApplication>
#include <QPointer>
#include <coroutine>
#include <memory>

namespace {
// Resumes the waiter once, on the next event-loop turn, whichever of
// finished and destroyed comes first.
class DialogEnd {
public:
  explicit DialogEnd(QDialog *dialog) : m_dialog(dialog) {}

  bool await_ready() const noexcept { return m_dialog.isNull(); }

  void await_suspend(std::coroutine_handle<> waiter) {
    // The handlers share ownership of the state, so it stays valid for as long as a connection or
    // queued call holds it.
    auto state = m_state;
    state->waiter = waiter;
    auto finish = [state](int code) {
      if (state->finished) return;
      state->finished = true;
      state->code = code;
      QObject::disconnect(state->onFinished);
      QObject::disconnect(state->onDestroyed);
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [state] { state->waiter.resume(); }, Qt::QueuedConnection);
    };
    QDialog *dialog = m_dialog.data();
    state->onFinished = QObject::connect(dialog, &QDialog::finished, QCoreApplication::instance(), finish);
    state->onDestroyed = QObject::connect(dialog, &QObject::destroyed, QCoreApplication::instance(),
                                          [finish] { finish(kDialogDestroyed); });
    // Opened only after both connections exist, so an end during open() is caught too.
    dialog->open();
  }

  int await_resume() const noexcept {
    // Once an end is recorded its code stands, even if the dialog is deleted before the resume;
    // the first branch serves a dialog already gone before the wait.
    return m_dialog.isNull() && !m_state->finished ? kDialogDestroyed : m_state->code;
  }

private:
  struct State {
    std::coroutine_handle<> waiter;
    QMetaObject::Connection onFinished;
    QMetaObject::Connection onDestroyed;
    bool finished = false;
    int code = kDialogDestroyed;
  };
  QPointer<QDialog> m_dialog;
  std::shared_ptr<State> m_state = std::make_shared<State>();
};
} // namespace

QCoro::Task<int> awaitDialog(QDialog *dialog) {
  QPointer<QDialog> guard(dialog);
  DialogEnd end(dialog);
  const int code = co_await end;
  if (guard) guard->deleteLater();
  co_return code;
}
