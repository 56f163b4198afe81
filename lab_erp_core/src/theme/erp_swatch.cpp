/*
 * Paints a fixed-size square in one colour with corners rounded by the given radius; a new colour
 * is stored and a repaint requested.
 */
#include "theme/erp_swatch.h"

#include <QPainter>

ErpSwatch::ErpSwatch(const QColor &color, int size, double radius, QWidget *parent)
    : QWidget(parent), m_color(color), m_radius(radius) {
  setFixedSize(size, size);
}

void ErpSwatch::setColor(const QColor &color) {
  m_color = color;
  update();
}

void ErpSwatch::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(m_color);
  p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}
