/*
 * Animates a button's icon by replacing it with a freshly drawn ring on each timer tick, until
 * setBusy puts the idle icon back.
 */
#include "theme/erp_button_busy_ring.h"

#include "theme/erp_busy_spinner.h"

#include <QAbstractButton>

ErpButtonBusyRing::ErpButtonBusyRing(QAbstractButton *button, const QColor &color, int diameter)
    : QObject(button), m_button(button), m_color(color), m_diameter(diameter) {
  setObjectName(QStringLiteral("buttonBusyRing"));
  m_timer.setInterval(ErpBusySpinner::kFrameMs * 2);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    // Twice the step at twice the interval: the spinner's speed with half the redraws.
    m_angle = (m_angle + ErpBusySpinner::kStepDegrees * 2) % 360;
    drawFrame();
  });
}

void ErpButtonBusyRing::setBusy(bool busy, const QIcon &idleIcon) {
  if (!m_button) return;
  if (!busy) {
    m_timer.stop();
    m_button->setIcon(idleIcon);
    return;
  }
  // A repeated busy call leaves the running ring undisturbed.
  if (m_timer.isActive()) return;
  m_timer.start();
  drawFrame();
}

void ErpButtonBusyRing::drawFrame() {
  if (!m_button) return;
  const int d = m_diameter > 0 ? m_diameter : m_button->iconSize().height();
  m_button->setIcon(QIcon(ErpBusySpinner::ring(d, m_color, m_angle, m_button->devicePixelRatioF())));
}
