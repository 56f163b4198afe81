/*
 * Tints while painting, using the current size and pixel ratio, so a move to a screen with another
 * ratio gives a sharp image. Setters only store and schedule a repaint.
 */
#include "theme/erp_icon_view.h"

#include "theme/erp_icons.h"

#include <QPainter>

ErpIconView::ErpIconView(const QIcon &icon, int size, const QColor &color, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_color(color) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TranslucentBackground);
}

void ErpIconView::setIcon(const QIcon &icon) {
  m_icon = icon;
  update();
}

void ErpIconView::setColor(const QColor &color) {
  m_color = color;
  update();
}

void ErpIconView::paintEvent(QPaintEvent *) {
  if (m_icon.isNull()) return;
  QPainter p(this);
  p.drawPixmap(rect(), ErpIcons::tinted(m_icon, size(), m_color, devicePixelRatioF()));
}
