#pragma once
// ErpWheelGuard: a selector, spin box or date field changes with the mouse
// wheel only while it has the keyboard focus. Without the focus a wheel over
// it is handed on to the widgets it sits in, so the page scrolls on: a
// receptionist scrolls a long form all day with the pointer wherever it
// happens to rest, and a turn of the wheel must never pick another referring
// doctor or payment mode on the way.
//
// The theme installs it on every combo box and spin box it styles, and the
// shared selector (ErpDropdown) installs it on its own box.
#include <QObject>

class QWheelEvent;
class QWidget;

class ErpWheelGuard : public QObject {
  Q_OBJECT
public:
  // Guards `widget` from now on; a second call does nothing. The guard is a
  // child of the widget. A wheel no longer gives the widget the focus.
  static void install(QWidget *widget);
  static bool isInstalled(const QWidget *widget);

  // Hands `event`, which arrived at `from`, on to `from`'s parents in turn
  // until one takes it, as Qt does for a wheel nobody wanted; then marks
  // `event` taken so it is not handed on a second time.
  static void passOn(QWidget *from, QWheelEvent *event);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  explicit ErpWheelGuard(QWidget *widget);
};
