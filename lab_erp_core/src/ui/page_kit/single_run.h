#pragma once
// SingleRun: a button that sends a change runs its work at most once at a
// time.
//
// Saving, recording, paying or deleting starts a coroutine that waits for the
// server. While it waits, a second press, the second click of a double click
// or a held Enter would start the same change again: two stock receipts, two
// payouts. A button bound here starts its action only while no run of its
// runner is going; meanwhile every button of the runner is disabled and the
// pressed one shows a turning ring in place of its icon. When the run ends,
// however it ends, the buttons come back as their owner wants them
// (setAllowed) and the pressed button gets the focus back if disabling it
// had moved the focus on. Enter or Return on a focused bound button presses
// it, as Space does.
//
//   SingleRun::attach(save, [this] { return save(); });     // a dialog's one button
//
//   m_saveRun = new SingleRun(this);                        // several buttons, one change
//   m_saveRun->add(save, [this] { return submit(); });
//   m_saveRun->add(bill, [this] { return submit(true, false); });
//   m_saveRun->setAllowed(!m_store.isBusy());               // the owner's own condition
//
// Row actions, whose buttons come and go with their rows, hold per record:
//
//   actions.remove = SingleRun::perRecord([this](qint64 id) { return m_store.deletePatient(id); });
//
// The action is a coroutine (any result, which is dropped); an exception it
// ends with is swallowed, as Async::startDetached does.
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>
#include <memory>
#include <qcorotask.h>

class ErpButtonBusyRing;
class QAbstractButton;
class QWidget;

class SingleRun : public QObject {
  Q_OBJECT
public:
  using Action = std::function<QCoro::Task<>()>;

  explicit SingleRun(QObject *parent);

  // Binds `button` to a runner of its own (a child of the button).
  template <typename F> static SingleRun *attach(QAbstractButton *button, F action) {
    SingleRun *run = ownedBy(button);
    run->add(button, std::move(action));
    return run;
  }

  // Each press of `button` runs `action`, unless a run of this runner is going.
  template <typename F> void add(QAbstractButton *button, F action) {
    addAction(button, [action = std::move(action)]() mutable -> QCoro::Task<> { return dropResult(action()); });
  }

  // Starts `action` as a press of `pressed` (which may be null) would; false,
  // and nothing done, while a run is going.
  bool start(QAbstractButton *pressed, Action action);
  bool isRunning() const { return m_running; }

  // The owner's own condition for the buttons (a form not filled in, the
  // store busy with something else): they are enabled while it holds and no
  // run is going. True until told otherwise.
  void setAllowed(bool allowed);
  bool isAllowed() const { return m_allowed; }

  // A row action that holds per record: `action(id, ...)` runs unless a run of
  // the same action for the same id is still going. The record's id comes
  // first; further arguments are passed on.
  template <typename F> static auto perRecord(F action) {
    auto running = std::make_shared<QSet<qint64>>();
    return [running, action = std::move(action)](qint64 id, auto... rest) mutable {
      if (running->contains(id)) return;
      running->insert(id);
      runForRecord(running, id, dropResult(action(id, std::move(rest)...)));
    };
  }

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  template <typename T> static QCoro::Task<> dropResult(QCoro::Task<T> task) { co_await std::move(task); }
  static SingleRun *ownedBy(QAbstractButton *button);
  static void runForRecord(std::shared_ptr<QSet<qint64>> running, qint64 id, QCoro::Task<> task);
  static QCoro::Task<> releaseAfter(std::shared_ptr<QSet<qint64>> running, qint64 id, QCoro::Task<> task);
  static QCoro::Task<> guarded(QPointer<SingleRun> self, QCoro::Task<> task);

  void addAction(QAbstractButton *button, Action action);
  void begin(QAbstractButton *pressed);
  void end();
  void applyEnabled();

  QList<QPointer<QAbstractButton>> m_buttons;
  bool m_allowed = true;
  bool m_running = false;
  // The button pressed for the run going, its icon and its ring.
  QPointer<QAbstractButton> m_pressed;
  QIcon m_idleIcon;
  QPointer<ErpButtonBusyRing> m_ring;
  // Where the focus went when the pressed button, focused, was disabled.
  bool m_pressedHadFocus = false;
  QPointer<QWidget> m_focusMovedTo;
};
