#pragma once
// Puts a turning ring in place of a button's icon while the button's work
// runs (the sign-in button, a dialog's save button). The ring is the
// button's icon redrawn frame by frame, so it sits exactly where the icon
// was and the label does not move.
//
//   m_busyRing = new ErpButtonBusyRing(m_save, Qt::white);   // owned by the button
//   m_busyRing->setBusy(saving, ErpIcons::glyph(ErpGlyph::check, Qt::white));
#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractButton;

class ErpButtonBusyRing : public QObject {
  Q_OBJECT
public:
  // Becomes a child of `button`; `diameter` defaults to the button's icon size.
  ErpButtonBusyRing(QAbstractButton *button, const QColor &color, int diameter = 0);

  // Busy: the ring turns in place of the icon. Idle: `idleIcon` is shown.
  void setBusy(bool busy, const QIcon &idleIcon);
  bool isBusy() const { return m_timer.isActive(); }
  int angle() const { return m_angle; }

private:
  void drawFrame();

  QPointer<QAbstractButton> m_button;
  QColor m_color;
  int m_diameter;
  int m_angle = 0;
  QTimer m_timer;
};
