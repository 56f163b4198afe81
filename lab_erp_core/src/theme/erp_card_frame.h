#pragma once
// The painted box under every card and tile: a soft shadow, a rounded fill
// (solid or gradient) and an optional hairline border. The shadow is painted
// inside a small margin the frame keeps around the box, so the box itself is
// contentsRect() less the border; subclasses lay out their content there.
#include <QColor>
#include <QGradientStops>
#include <QPainterPath>
#include <QWidget>

struct ErpBoxShadow {
  QColor color = Qt::transparent;
  double dy = 0;
  double blur = 0;
  // The room the shadow needs around the box.
  QMargins margins() const;
};

// Whether the box painted over a shadow hides what lies under it.
enum class ShadowBox { seeThrough, opaque };

// Paints a blurred rounded-rectangle shadow of `box` (approximated by layered
// fills, drawn once per look and reused, cheap enough for many tiles on a
// page). Under an opaque box, which the caller paints next, the shadow's
// middle is left out.
void paintSoftShadow(QPainter &p, const QRectF &box, double radius, const ErpBoxShadow &shadow,
                     ShadowBox under = ShadowBox::seeThrough);
// The same shadow as the layered fills themselves, painted in full each time
// (what paintSoftShadow falls back to under a rotating or skewing painter).
void paintLayeredShadow(QPainter &p, const QRectF &box, double radius, const ErpBoxShadow &shadow);

class ErpCardFrame : public QWidget {
  Q_OBJECT
public:
  explicit ErpCardFrame(QWidget *parent = nullptr);

  void setRadius(double radius);
  void setFill(const QColor &fill);
  // Diagonal gradient from the top-left to the bottom-right corner.
  void setDiagonalGradient(const QList<QColor> &colors);
  void setBorder(const QColor &color, double width = 1);
  void setShadow(const ErpBoxShadow &shadow);
  // A bar of `width` along the left edge, inside the rounded box (a banner's
  // accent); the content keeps clear of it.
  void setLeftAccent(const QColor &color, double width);

  double radius() const { return m_radius; }
  // The card's box in widget coordinates (without the shadow's margin).
  QRectF boxRect() const;
  // The box's inside, within the border, as a clip path.
  QPainterPath innerPath() const;

protected:
  void paintEvent(QPaintEvent *event) override;
  // Painted clipped to the inside of the box's border, over the fill.
  virtual void paintInside(QPainter &, const QRectF &) {}
  // True for a card that paints inside its shape: only then is the painter
  // clipped to it, a clip that costs about what the card's fill costs.
  virtual bool paintsInside() const { return false; }

private:
  void updateMargins();

  double m_radius = 12;
  QColor m_fill = Qt::white;
  QList<QColor> m_gradient;
  QColor m_border = Qt::transparent;
  double m_borderWidth = 0;
  ErpBoxShadow m_shadow;
  QColor m_accent = Qt::transparent;
  double m_accentWidth = 0;
};
