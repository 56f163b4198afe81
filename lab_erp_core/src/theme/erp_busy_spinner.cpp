/*
 * Draws a three-quarter ring and turns it with a timer that runs between the show and hide events.
 * The widget and the static pixmap version share paintRing, so both look the same at a given
 * angle.
 */
#include "theme/erp_busy_spinner.h"

#include <QPainter>

namespace {
void paintRing(QPainter &p, const QRectF &box, const QColor &color, int angle) {
  p.setRenderHint(QPainter::Antialiasing);
  // A box of 36 gives a stroke of 4; below 13.5 the minimum of 1.5 applies.
  const double stroke = qMax(1.5, box.width() / 9.0);
  p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  const double inset = stroke / 2 + 0.5;
  // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the negated start makes a
  // growing angle turn clockwise.
  p.drawArc(box.adjusted(inset, inset, -inset, -inset), -angle * 16, 270 * 16);
}
} // namespace

ErpBusySpinner::ErpBusySpinner(int diameter, const QColor &color, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_color(color) {
  setObjectName(QStringLiteral("busySpinner"));
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TranslucentBackground);
  setAccessibleName(QStringLiteral("Loading"));
  m_timer.setInterval(kFrameMs);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    m_angle = (m_angle + kStepDegrees) % 360;
    update();
  });
}

void ErpBusySpinner::setColor(const QColor &color) {
  m_color = color;
  update();
}

QPixmap ErpBusySpinner::ring(int diameter, const QColor &color, int angle, qreal devicePixelRatio) {
  // Sized in device pixels: 20 at ratio 2 makes 40, while painting still uses 0 to 20.
  QPixmap pixmap(QSize(diameter, diameter) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  paintRing(p, QRectF(0, 0, diameter, diameter), color, angle);
  return pixmap;
}

void ErpBusySpinner::paintEvent(QPaintEvent *) {
  QPainter p(this);
  paintRing(p, QRectF(rect()), m_color, m_angle);
}

void ErpBusySpinner::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  m_timer.start();
}

void ErpBusySpinner::hideEvent(QHideEvent *event) {
  m_timer.stop();
  QWidget::hideEvent(event);
}
