#pragma once
// The messaging service's logo, painted from its vector outline in one colour
// and announced to screen readers as "WhatsApp".
#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QWidget>

class ErpWhatsAppIcon final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpWhatsAppIcon)
public:
  ErpWhatsAppIcon(double size, const QColor &color, QWidget *parent = nullptr);

  void setColor(const QColor &color);
  QColor color() const { return m_color; }

  // The two outlines in the logo's 24 x 24 box: the ring with its tail
  // (even-odd) and the handset (winding).
  static QPainterPath ringPath();
  static QPainterPath handsetPath();
  // Paints the logo into `rect` (used by buttons that carry the logo).
  static void paintLogo(QPainter &p, const QRectF &rect, const QColor &color);
  // The logo as an icon in one colour (button labels, notices).
  static QIcon logoIcon(const QColor &color);

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  double m_size;
  QColor m_color;
};
