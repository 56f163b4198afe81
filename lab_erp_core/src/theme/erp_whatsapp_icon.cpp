/*
 * Builds the logo from two fixed outlines and fills them in one colour at whatever size is asked.
 * The widget's paintEvent() and logoIcon() both go through paintLogo(), so the two look alike. The
 * ring outline needs SVG-style arcs, which QPainterPath lacks, and longClockwiseArcTo() converts
 * them.
 */
#include "theme/erp_whatsapp_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QtMath>
#include <cmath>

namespace {

// A circular arc from the path's current point to `to`, the long way round,
// clockwise on screen (SVG's large-arc and sweep flags both set).
void longClockwiseArcTo(QPainterPath &path, QPointF to, double r) {
  // Finds the circle's centre from the chord and the radius, then the start angle and sweep that
  // arcTo() needs. For the ring's outer arc, (3.48, 15.95) to (7.06, 19.93) with radius 9.7, the
  // centre comes out near (12.2, 11.7).
  const QPointF from = path.currentPosition();
  const double x1 = (from.x() - to.x()) / 2, y1 = (from.y() - to.y()) / 2;
  const double d2 = x1 * x1 + y1 * y1;
  // Coinciding ends have no chord to place a centre from, and d2 is a divisor below.
  if (d2 <= 0) return;
  // A radius shorter than half the chord cannot reach both ends, so it grows to exactly half and
  // the centre falls on the chord's midpoint.
  if (d2 > r * r) r = std::sqrt(d2);
  // Both flags set: the centre lies on the negative side of the chord.
  const double coef = -std::sqrt(std::max(0.0, (r * r - d2) / d2));
  const double cxp = coef * y1, cyp = -coef * x1;
  const QPointF centre(cxp + (from.x() + to.x()) / 2, cyp + (from.y() + to.y()) / 2);
  const double start = std::atan2(from.y() - centre.y(), from.x() - centre.x());
  const double end = std::atan2(to.y() - centre.y(), to.x() - centre.x());
  double sweep = end - start;
  // The outer arc starts near 154 degrees and ends near 122, so -32 becomes 328, the long way
  // round.
  if (sweep < 0) sweep += 2 * M_PI; // clockwise on screen is a growing angle when y points down
  // QPainterPath measures angles counter-clockwise on screen.
  path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), -qRadiansToDegrees(start),
             -qRadiansToDegrees(sweep));
}

} // namespace

ErpWhatsAppIcon::ErpWhatsAppIcon(double size, const QColor &color, QWidget *parent)
    : QWidget(parent), m_size(size), m_color(color) {
  // Rounded up so a fractional size is not cut off: 17.5 gets an 18 pixel square, while
  // paintEvent() still draws the logo 17.5 wide.
  int s = int(std::ceil(size));
  setFixedSize(s, s);
  setAccessibleName(QStringLiteral("WhatsApp"));
  setAttribute(Qt::WA_TranslucentBackground);
}

QSize ErpWhatsAppIcon::sizeHint() const {
  int s = int(std::ceil(m_size));
  return QSize(s, s);
}

void ErpWhatsAppIcon::setColor(const QColor &color) {
  if (color == m_color) return;
  m_color = color;
  update();
}

QPainterPath ErpWhatsAppIcon::ringPath() {
  QPainterPath path;
  // The second contour lies inside the first, so even-odd filling cuts it out. Both arcs share a
  // centre, which leaves a band of 9.7 - 7.75 = 1.95 units.
  path.setFillRule(Qt::OddEvenFill);
  path.moveTo(2, 21.8);
  path.lineTo(3.48, 15.95);
  longClockwiseArcTo(path, {7.06, 19.93}, 9.7);
  path.closeSubpath();
  path.moveTo(4.65, 19);
  path.lineTo(5.23, 15.09);
  longClockwiseArcTo(path, {8.09, 18.27}, 7.75);
  path.closeSubpath();
  return path;
}

QPainterPath ErpWhatsAppIcon::handsetPath() {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  path.moveTo(8.95, 7.65);
  path.lineTo(9.85, 7.65);
  path.quadTo(10.15, 7.68, 10.28, 7.98);
  path.lineTo(10.95, 9.65);
  path.quadTo(11.06, 9.95, 10.85, 10.18);
  path.lineTo(10.18, 10.88);
  path.quadTo(10.8, 13.1, 13.02, 13.72);
  path.lineTo(13.72, 13.05);
  path.quadTo(13.95, 12.84, 14.25, 12.95);
  path.lineTo(15.92, 13.62);
  path.quadTo(16.22, 13.75, 16.25, 14.05);
  path.lineTo(16.25, 14.95);
  path.cubicTo(16.25, 15.85, 15.25, 16.25, 14.35, 16.15);
  path.cubicTo(10.95, 15.95, 7.95, 12.95, 7.75, 9.55);
  path.cubicTo(7.65, 8.65, 8.05, 7.65, 8.95, 7.65);
  path.closeSubpath();
  return path;
}

void ErpWhatsAppIcon::paintLogo(QPainter &p, const QRectF &rect, const QColor &color) {
  // Built on the first call and reused by later ones; size and colour are applied through the
  // painter, so the paths stay in logo units.
  static const QPainterPath ring = ringPath();
  static const QPainterPath handset = handsetPath();
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(rect.topLeft());
  // Width and height scale separately, so a rect that is not square stretches the logo.
  p.scale(rect.width() / 24.0, rect.height() / 24.0);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  p.drawPath(ring);
  p.drawPath(handset);
  p.restore();
}

QIcon ErpWhatsAppIcon::logoIcon(const QColor &color) {
  QIcon icon;
  for (const int side : {16, 32, 64}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    paintLogo(p, QRectF(0, 0, side, side), color);
    // Painting has to end before the icon takes its copy of the pixmap.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

void ErpWhatsAppIcon::paintEvent(QPaintEvent *) {
  QPainter p(this);
  paintLogo(p, QRectF(0, 0, m_size, m_size), m_color);
}
