// Page shortcuts of the shell: one application-wide event filter resolves
// function keys, Alt with a digit or letter and Control with a digit to a
// page and switches through navigateTo, whose 120 ms rule folds the repeated
// delivery of one press into one switch.
#include "ui/shell_screen.h"

#include "pages/shell/shell_shortcut.h"
#include "theme/erp_barrier_dialog.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool isTextEditor(const QWidget *w) {
  if (!w) return false;
  if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w) ||
      qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w)) {
    return true;
  }
  if (const auto *combo = qobject_cast<const QComboBox *>(w)) return combo->isEditable();
  return false;
}

} // namespace

int ErpShellScreen::physicalUsage(const QKeyEvent &event) {
  return shellKeyUsage(event.nativeScanCode(), QGuiApplication::platformName() == QLatin1String("windows"), event.key(),
                       event.modifiers().testFlag(Qt::KeypadModifier));
}

bool ErpShellScreen::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() && m_alive) {
    if (handleKeyEvent(static_cast<QKeyEvent *>(event))) return true;
  }
  return QWidget::eventFilter(watched, event);
}

bool ErpShellScreen::handleKeyEvent(QKeyEvent *event) {
  if (!isVisible()) return false;
  // Nothing may be open above the shell: no dialog, no menu, no other window.
  if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return false;
  if (ErpBarrierDialog::isShownOver(window())) return false;
  QWidget *focus = QApplication::focusWidget();
  if (focus && focus->window() != window()) return false;

  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool alt = mods.testFlag(Qt::AltModifier);
  const bool control = mods.testFlag(Qt::ControlModifier);
  const bool shift = mods.testFlag(Qt::ShiftModifier);
  const bool meta = mods.testFlag(Qt::MetaModifier);
  const int logical = event->key();
  const int usage = physicalUsage(*event);

  if (isTextEditor(focus)) {
    // Typing is never taken for a shortcut: function keys always work, and
    // Alt with a digit or letter only with Alt alone. A function key counts
    // by its position too: under X11 Control+Alt turns F1..F12 into the
    // console-switch symbols, and Control plays no part for function keys.
    const bool functionKey = shellIsFunctionKey(logical, usage);
    if (!functionKey && !(alt && !control && !shift && !meta)) return false;
  }
  const std::optional<ShellPage> page = resolveShellShortcut(logical, usage, alt, control, shift);
  if (!page) return false;
  navigateTo(*page);
  return true;
}
