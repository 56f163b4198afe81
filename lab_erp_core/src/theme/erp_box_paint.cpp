/*
 * Paints a rounded box in one of two ways. An opaque fill goes over a full shape in the border's
 * colour; any other fill gets a stroked border when there is one to draw.
 */
#include "theme/erp_box_paint.h"

#include <QGradient>

#include <algorithm>

bool isOpaqueBrush(const QBrush &brush) {
  if (brush.style() == Qt::SolidPattern) return brush.color().alpha() == 255;
  if (const QGradient *g = brush.gradient())
    return std::all_of(g->stops().cbegin(), g->stops().cend(),
                       [](const QGradientStop &s) { return s.second.alpha() == 255; });
  // No brush, textures and hatch patterns count as see-through.
  return false;
}

void paintBorderedBox(QPainter &p, const QRectF &outer, double outerRadius, const QBrush &fill, const QColor &border,
                      double borderWidth) {
  const bool bordered = borderWidth > 0 && border.alpha() > 0;
  const double b = bordered ? borderWidth : 0;
  p.save();
  if (bordered && !isOpaqueBrush(fill)) {
    // The fill as far as the border's middle, and the border stroked over it.
    const double h = b / 2;
    const double middleRadius = std::max(0.0, outerRadius - h);
    p.setPen(QPen(border, b));
    p.setBrush(fill);
    p.drawRoundedRect(outer.adjusted(h, h, -h, -h), middleRadius, middleRadius);
    p.restore();
    return;
  }
  p.setPen(Qt::NoPen);
  if (bordered) {
    p.setBrush(border);
    p.drawRoundedRect(outer, outerRadius, outerRadius);
  }
  // Shrinking the radius with the box keeps the border evenly wide round the corners: 14 outside
  // with a border of 1 gives 13 inside.
  const double innerRadius = std::max(0.0, outerRadius - b);
  p.setBrush(fill);
  p.drawRoundedRect(outer.adjusted(b, b, -b, -b), innerRadius, innerRadius);
  p.restore();
}
