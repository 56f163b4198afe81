/*
 * Fills itself with one colour; the thickness is fixed at one pixel and the layout stretches the
 * length, by default as a horizontal line.
 */
#include "theme/erp_hairline.h"

#include <QPainter>

ErpHairline::ErpHairline(const QColor &color, Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent), m_color(color) {
  if (orientation == Qt::Horizontal) {
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    setFixedWidth(1);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  }
}

void ErpHairline::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), m_color);
}
