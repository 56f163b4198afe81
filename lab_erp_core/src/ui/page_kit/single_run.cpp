#include "ui/page_kit/single_run.h"

#include "services/async_util.h"
#include "theme/erp_button_busy_ring.h"
#include "theme/erp_colors.h"
#include "theme/erp_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

SingleRun::SingleRun(QObject *parent) : QObject(parent) { setObjectName(QStringLiteral("singleRun")); }

SingleRun *SingleRun::ownedBy(QAbstractButton *button) { return new SingleRun(button); }

void SingleRun::addAction(QAbstractButton *button, Action action) {
  if (!button) return;
  m_buttons << button;
  button->installEventFilter(this);
  QPointer<QAbstractButton> guard(button);
  connect(button, &QAbstractButton::clicked, this, [this, guard, action = std::move(action)] {
    if (guard) start(guard, action);
  });
  button->setEnabled(m_allowed && !m_running);
}

bool SingleRun::start(QAbstractButton *pressed, Action action) {
  if (m_running || !action) return false;
  m_running = true;
  begin(pressed);
  // Started here and not awaited; it ends the run however it finishes. It may
  // finish at once (a form that sends nothing), before this returns.
  Async::startDetached(guarded(QPointer<SingleRun>(this), action()));
  return true;
}

QCoro::Task<> SingleRun::guarded(QPointer<SingleRun> self, QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (...) {}
  if (self) self->end();
}

void SingleRun::runForRecord(std::shared_ptr<QSet<qint64>> running, qint64 id, QCoro::Task<> task) {
  Async::startDetached(releaseAfter(std::move(running), id, std::move(task)));
}

QCoro::Task<> SingleRun::releaseAfter(std::shared_ptr<QSet<qint64>> running, qint64 id, QCoro::Task<> task) {
  try {
    co_await std::move(task);
  } catch (...) {}
  running->remove(id);
}

void SingleRun::setAllowed(bool allowed) {
  if (m_allowed == allowed) return;
  m_allowed = allowed;
  applyEnabled();
}

void SingleRun::applyEnabled() {
  for (const QPointer<QAbstractButton> &button : std::as_const(m_buttons))
    if (button) button->setEnabled(m_allowed && !m_running);
}

void SingleRun::begin(QAbstractButton *pressed) {
  m_pressed = pressed;
  m_pressedHadFocus = pressed && pressed->hasFocus();
  applyEnabled();
  // Qt moves the focus on from a focused widget it disables.
  m_focusMovedTo = m_pressedHadFocus ? QApplication::focusWidget() : nullptr;
  if (!pressed || pressed->icon().isNull()) return;
  // The ring turns in place of the icon, unless the button turns one of its own.
  if (pressed->findChild<ErpButtonBusyRing *>(QString(), Qt::FindDirectChildrenOnly)) return;
  const QColor ink = ErpTheme::buttonKind(pressed) == ErpButtonKind::filled ? erpColor(ErpColor::white)
                                                                            : erpColor(ErpColor::textMuted);
  m_idleIcon = pressed->icon();
  m_ring = new ErpButtonBusyRing(pressed, ink);
  m_ring->setBusy(true, m_idleIcon);
}

void SingleRun::end() {
  m_running = false;
  if (m_ring) {
    m_ring->setBusy(false, m_idleIcon);
    delete m_ring;
  }
  m_idleIcon = QIcon();
  applyEnabled();
  // Give the focus back to the pressed button if nothing else took it meanwhile.
  if (m_pressed && m_pressedHadFocus && m_pressed->isEnabled() && m_pressed->isVisible() &&
      QApplication::focusWidget() == m_focusMovedTo.data())
    m_pressed->setFocus(Qt::OtherFocusReason);
  m_pressed.clear();
  m_pressedHadFocus = false;
  m_focusMovedTo.clear();
}

bool SingleRun::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress) {
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (enter && (mods == Qt::NoModifier || mods == Qt::KeypadModifier)) {
      // A held Enter repeats the press; a run that is going ignores it.
      if (auto *button = qobject_cast<QAbstractButton *>(watched); button && button->isEnabled()) button->click();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
