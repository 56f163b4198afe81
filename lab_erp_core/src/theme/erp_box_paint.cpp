#include "theme/erp_box_paint.h"

#include <QGradient>

#include <algorithm>

namespace {

// Three spans a row at most for a rounded box (two antialiased edges and the
// run between): sixteen rows stay well under the engine's hand-off size.
constexpr int kBandRows = 16;

bool isOpaque(const QBrush &brush) {
  if (brush.style() == Qt::SolidPattern) return brush.color().alpha() == 255;
  if (const QGradient *g = brush.gradient())
    return std::all_of(g->stops().cbegin(), g->stops().cend(), [](const QGradientStop &s) { return s.second.alpha() == 255; });
  return false;
}

} // namespace

void paintInRowBands(QPainter &p, const QRectF &bounds, const std::function<void()> &paint) {
  const QTransform device = p.deviceTransform();
  const QRect area = device.mapRect(bounds).toAlignedRect();
  if (device.type() > QTransform::TxScale || area.height() <= 2 * kBandRows) {
    paint();
    return;
  }
  const QTransform world = p.worldTransform();
  // The world transform under which the painter's coordinates are device
  // pixels: each band's clip is whole rows of the device.
  const QTransform devicePixels = device.inverted() * world;
  for (int y = area.top(); y <= area.bottom(); y += kBandRows) {
    p.save();
    p.setWorldTransform(devicePixels);
    p.setClipRect(QRect(area.left(), y, area.width(), kBandRows), Qt::IntersectClip);
    p.setWorldTransform(world);
    paint();
    p.restore();
  }
}

void paintBorderedBox(QPainter &p, const QRectF &outer, double outerRadius, const QBrush &fill, const QColor &border,
                      double borderWidth) {
  const bool bordered = borderWidth > 0 && border.alpha() > 0;
  const double b = bordered ? borderWidth : 0;
  const QRectF inner = outer.adjusted(b, b, -b, -b);
  const double innerRadius = std::max(0.0, outerRadius - b);
  p.save();
  if (bordered && (!isOpaque(fill))) {
    // The fill as far as the border's middle, and the border stroked over it.
    const double h = b / 2;
    const QRectF middle = outer.adjusted(h, h, -h, -h);
    const double middleRadius = std::max(0.0, outerRadius - h);
    paintInRowBands(p, outer, [&] {
      p.setPen(Qt::NoPen);
      p.setBrush(fill);
      p.drawRoundedRect(middle, middleRadius, middleRadius);
    });
    p.setPen(QPen(border, b));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(middle, middleRadius, middleRadius);
    p.restore();
    return;
  }
  p.setPen(Qt::NoPen);
  paintInRowBands(p, outer, [&] {
    if (bordered) {
      p.setBrush(border);
      p.drawRoundedRect(outer, outerRadius, outerRadius);
    }
    p.setBrush(fill);
    p.drawRoundedRect(inner, innerRadius, innerRadius);
  });
  p.restore();
}
