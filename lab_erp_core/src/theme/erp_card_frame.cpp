#include "theme/erp_card_frame.h"

#include <QLinearGradient>
#include <QPainter>
#include <cmath>

QMargins ErpBoxShadow::margins() const {
  if (color.alpha() == 0 || blur <= 0) return {};
  int half = int(std::ceil(blur / 2));
  int top = qMax(0, int(std::ceil(blur / 2 - dy)));
  int bottom = qMax(0, int(std::ceil(blur / 2 + dy)));
  return QMargins(half, top, half, bottom);
}

void paintSoftShadow(QPainter &p, const QRectF &box, double radius, const ErpBoxShadow &shadow) {
  if (shadow.color.alpha() == 0 || shadow.blur <= 0) return;
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const int layers = qBound(2, int(shadow.blur / 2), 8);
  const double spread = shadow.blur / 2;
  // Layers shrink inwards; where they all overlap (under the box) the summed
  // alpha is close to the shadow colour's own.
  double layerAlpha = 1.0 - std::pow(1.0 - shadow.color.alphaF(), 1.0 / layers);
  QColor c = shadow.color;
  c.setAlphaF(float(layerAlpha));
  p.setBrush(c);
  QRectF base = box.translated(0, shadow.dy);
  for (int i = 0; i < layers; ++i) {
    double grow = spread * (1.0 - 2.0 * (i + 0.5) / layers);
    QRectF r = base.adjusted(-grow, -grow, grow, grow);
    double rr = qMax(0.0, radius + grow);
    p.drawRoundedRect(r, rr, rr);
  }
  p.restore();
}

ErpCardFrame::ErpCardFrame(QWidget *parent) : QWidget(parent) { updateMargins(); }

void ErpCardFrame::setRadius(double radius) {
  m_radius = radius;
  update();
}

void ErpCardFrame::setFill(const QColor &fill) {
  m_fill = fill;
  m_gradient.clear();
  update();
}

void ErpCardFrame::setDiagonalGradient(const QList<QColor> &colors) {
  m_gradient = colors;
  if (!colors.isEmpty()) m_fill = colors.first();
  update();
}

void ErpCardFrame::setBorder(const QColor &color, double width) {
  m_border = color;
  m_borderWidth = width;
  updateMargins();
  update();
}

void ErpCardFrame::setShadow(const ErpBoxShadow &shadow) {
  m_shadow = shadow;
  updateMargins();
  update();
}

void ErpCardFrame::setLeftAccent(const QColor &color, double width) {
  m_accent = color;
  m_accentWidth = width;
  updateMargins();
  update();
}

void ErpCardFrame::updateMargins() {
  QMargins m = m_shadow.margins();
  int b = int(std::ceil(m_borderWidth));
  setContentsMargins(m + QMargins(qMax(b, int(std::ceil(m_accentWidth))), b, b, b));
}

QRectF ErpCardFrame::boxRect() const { return QRectF(rect()).marginsRemoved(m_shadow.margins().toMarginsF()); }

QPainterPath ErpCardFrame::innerPath() const {
  QPainterPath path;
  QRectF box = boxRect();
  double b = m_borderWidth;
  QRectF inner = box.adjusted(b, b, -b, -b);
  double r = qMax(0.0, m_radius - b);
  path.addRoundedRect(inner, r, r);
  return path;
}

void ErpCardFrame::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF box = boxRect();
  paintSoftShadow(p, box, m_radius, m_shadow);

  p.setPen(Qt::NoPen);
  if (m_gradient.size() > 1) {
    QLinearGradient g(box.topLeft(), box.bottomRight());
    for (int i = 0; i < m_gradient.size(); ++i) g.setColorAt(double(i) / (m_gradient.size() - 1), m_gradient[i]);
    p.setBrush(g);
  } else {
    p.setBrush(m_fill);
  }
  p.drawRoundedRect(box, m_radius, m_radius);

  p.save();
  p.setClipPath(innerPath());
  if (m_accentWidth > 0) p.fillRect(QRectF(box.left(), box.top(), m_accentWidth, box.height()), m_accent);
  paintInside(p, box);
  p.restore();

  if (m_borderWidth > 0 && m_border.alpha() > 0) {
    double h = m_borderWidth / 2;
    p.setPen(QPen(m_border, m_borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(h, h, -h, -h), m_radius - h, m_radius - h);
  }
}
