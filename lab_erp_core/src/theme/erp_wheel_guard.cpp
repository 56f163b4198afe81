#include "theme/erp_wheel_guard.h"

#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>

ErpWheelGuard::ErpWheelGuard(QWidget *widget) : QObject(widget) { setObjectName(QStringLiteral("erpWheelGuard")); }

void ErpWheelGuard::install(QWidget *widget) {
  if (!widget || isInstalled(widget)) return;
  // Qt gives a wheel-focus widget the focus on the first notch, which would
  // let that very notch change it.
  if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
  widget->installEventFilter(new ErpWheelGuard(widget));
}

bool ErpWheelGuard::isInstalled(const QWidget *widget) {
  return widget && widget->findChild<ErpWheelGuard *>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

void ErpWheelGuard::passOn(QWidget *from, QWheelEvent *event) {
  // Qt hands an unwanted wheel to the parents only when it came from the
  // window system; a wheel sent by the program stops at its receiver. Doing
  // it here serves both, and the original is then marked taken so Qt does
  // not hand it on again.
  QPointF pos = event->position();
  QWidget *w = from;
  while (!w->isWindow() && !w->testAttribute(Qt::WA_NoMousePropagation) && w->parentWidget()) {
    pos = w->mapToParent(pos);
    w = w->parentWidget();
    QWheelEvent copy(pos, event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                     event->modifiers(), event->phase(), event->inverted(), event->source(), event->pointingDevice());
    copy.setTimestamp(event->timestamp());
    const bool handled = QCoreApplication::sendEvent(w, &copy);
    if (handled && copy.isAccepted()) break;
  }
  event->accept();
}

bool ErpWheelGuard::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() != QEvent::Wheel) return false;
  auto *widget = qobject_cast<QWidget *>(watched);
  if (!widget || widget->hasFocus()) return false; // focused: the wheel changes the value
  passOn(widget, static_cast<QWheelEvent *>(event));
  return true;
}
