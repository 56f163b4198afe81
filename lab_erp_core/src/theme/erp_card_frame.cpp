#include "theme/erp_card_frame.h"

#include "theme/erp_box_paint.h"

#include <QLinearGradient>
#include <QPainter>
#include <QHash>
#include <QImage>
#include <cmath>

QMargins ErpBoxShadow::margins() const {
  if (color.alpha() == 0 || blur <= 0) return {};
  int half = int(std::ceil(blur / 2));
  int top = qMax(0, int(std::ceil(blur / 2 - dy)));
  int bottom = qMax(0, int(std::ceil(blur / 2 + dy)));
  return QMargins(half, top, half, bottom);
}

void paintLayeredShadow(QPainter &p, const QRectF &box, double radius, const ErpBoxShadow &shadow) {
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

namespace {

// A shadow painted once, small, and cut in nine: its corners are copied as
// they are and its straight sides and middle stretched, for any box of at
// least its size. Eight to sixteen antialiased fills of a whole card cost a
// first frame about ten milliseconds; the pieces cost a fraction of one.
// Everything here is in device pixels. The tile's rectangle has the same
// fractions of a pixel at its edges as the target's, so the copied corners
// are what the layers would have painted there.
struct ShadowTile {
  QImage image;
  int reach = 0;  // pixels the shadow reaches out past its rectangle
  int corner = 0; // pixels in from the rectangle's edge where every layer runs straight
};

struct ShadowTileKey {
  QRgb color;
  double dy, blur, radius, scale;
  int phases; // the rectangle's four edge fractions, in eighths of a pixel
  bool operator==(const ShadowTileKey &) const = default;
};

size_t qHash(const ShadowTileKey &k, size_t seed = 0) {
  return qHashMulti(seed, k.color, k.dy, k.blur, k.radius, k.scale, k.phases);
}

constexpr int kPhaseSteps = 8;

int phaseOf(double x) { return int(std::floor((x - std::floor(x)) * kPhaseSteps + 0.5)) % kPhaseSteps; }

const ShadowTile &shadowTile(const ErpBoxShadow &shadow, double radius, double scale, const int phase[4]) {
  // Painting is the UI thread's; a cache per thread keeps any other painter
  // (an image rendered elsewhere) apart.
  thread_local QHash<ShadowTileKey, ShadowTile> tiles;
  const ShadowTileKey key{shadow.color.rgba(),
                          shadow.dy,
                          shadow.blur,
                          radius,
                          scale,
                          ((phase[0] * kPhaseSteps + phase[1]) * kPhaseSteps + phase[2]) * kPhaseSteps + phase[3]};
  auto found = tiles.find(key);
  if (found != tiles.end()) return *found;
  if (tiles.size() > 64) tiles.clear(); // a handful of looks and places in the program

  const double spread = shadow.blur / 2;
  const int layers = qBound(2, int(shadow.blur / 2), 8);
  const double outermost = spread * (1.0 - 1.0 / layers);
  // A layer shrunk past its radius has square corners further in.
  const double straight = qMax(0.0, radius) + qMax(0.0, outermost - qMax(0.0, radius));
  ShadowTile t;
  t.reach = int(std::ceil(outermost * scale)) + 2; // and the antialiased edge
  t.corner = int(std::ceil(straight * scale)) + 2;
  const double f[4] = {double(phase[0]) / kPhaseSteps, double(phase[1]) / kPhaseSteps, double(phase[2]) / kPhaseSteps,
                       double(phase[3]) / kPhaseSteps};
  // Left and top edges at reach + fraction, right and bottom ones far enough
  // on that two corners and a straight run fit between.
  const double inner = 2 * t.corner + 2;
  const QRectF base(QPointF(t.reach + f[0], t.reach + f[1]), QPointF(t.reach + inner + f[2], t.reach + inner + f[3]));
  const int side = t.reach + int(inner) + 1 + t.reach;
  t.image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
  t.image.fill(Qt::transparent);
  {
    QPainter p(&t.image);
    p.scale(scale, scale);
    const QRectF logical(base.topLeft() / scale, base.bottomRight() / scale);
    // A few rows at a time: an antialiased fill of more than about a hundred
    // spans is handed to Qt's painting threads in parts, and on a small
    // image waiting for them costs far more than the fill.
    constexpr int kRows = 16;
    for (int y = 0; y < side; y += kRows) {
      p.setClipRect(QRectF(0, y / scale, side / scale, kRows / scale));
      paintLayeredShadow(p, logical.translated(0, -shadow.dy), radius, shadow);
    }
  }
  return *tiles.insert(key, std::move(t));
}

} // namespace

void paintSoftShadow(QPainter &p, const QRectF &box, double radius, const ErpBoxShadow &shadow, ShadowBox under) {
  if (shadow.color.alpha() == 0 || shadow.blur <= 0) return;
  const QTransform device = p.deviceTransform();
  const double scale = device.m11();
  if (device.type() > QTransform::TxScale || !qFuzzyCompare(device.m11(), device.m22()) || scale <= 0) {
    paintLayeredShadow(p, box, radius, shadow);
    return;
  }
  const QRectF base = device.mapRect(box.translated(0, shadow.dy));
  const int phase[4] = {phaseOf(base.left()), phaseOf(base.top()), phaseOf(base.right()), phaseOf(base.bottom())};
  const ShadowTile &tile = shadowTile(shadow, radius, scale, phase);
  const int reach = tile.reach, corner = tile.corner;
  // Whole pixels of the target: the corner cuts lie on the same pixels of
  // the tile, whose rectangle starts at `reach` plus the same fraction.
  const int left = int(std::floor(base.left())), top = int(std::floor(base.top()));
  const int right = int(std::floor(base.right())), bottom = int(std::floor(base.bottom()));
  if (right - left < 2 * corner + 2 || bottom - top < 2 * corner + 2) {
    paintLayeredShadow(p, box, radius, shadow);
    return;
  }
  const int inner = 2 * corner + 2; // the tile's rectangle, whole pixels from its left edge
  const int xs[4] = {left - reach, left + corner, right - corner, right + 1 + reach};
  const int ys[4] = {top - reach, top + corner, bottom - corner, bottom + 1 + reach};
  // Where the same cuts lie in the tile; the stretched parts come from one
  // pixel where every layer runs straight.
  const int from[4] = {0, reach + corner, reach + inner - corner, reach + inner + 1 + reach};
  const int span[3] = {reach + corner, 1, corner + 1 + reach};
  p.save();
  // Painted in device pixels, piece against piece: nothing is resampled but
  // the one-pixel runs, which are the same all along.
  p.setWorldTransform(device.inverted() * p.worldTransform());
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) {
      if (row == 1 && col == 1 && under == ShadowBox::opaque) continue; // the box paints over it
      const QRect target(QPoint(xs[col], ys[row]), QPoint(xs[col + 1] - 1, ys[row + 1] - 1));
      if (target.isEmpty()) continue;
      p.drawImage(target, tile.image, QRect(from[col], from[row], span[col], span[row]));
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
  QBrush fill(m_fill);
  if (m_gradient.size() > 1) {
    QLinearGradient g(box.topLeft(), box.bottomRight());
    for (int i = 0; i < m_gradient.size(); ++i) g.setColorAt(double(i) / (m_gradient.size() - 1), m_gradient[i]);
    fill = QBrush(g);
  }
  paintSoftShadow(p, box, m_radius, m_shadow, isOpaqueBrush(fill) ? ShadowBox::opaque : ShadowBox::seeThrough);
  paintBorderedBox(p, box, m_radius, fill, m_border, m_borderWidth);

  if (m_accentWidth > 0 || paintsInside()) {
    p.save();
    p.setClipPath(innerPath());
    if (m_accentWidth > 0) p.fillRect(QRectF(box.left(), box.top(), m_accentWidth, box.height()), m_accent);
    paintInside(p, box);
    p.restore();
  }
}
