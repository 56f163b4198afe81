#pragma once
// A turning ring: three quarters of a circle that goes round while the
// spinner is shown (the timer stops while it is hidden, so a spinner left in
// a hidden page costs nothing).
#include "theme/erp_colors.h"

#include <QColor>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

class ErpBusySpinner final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ErpBusySpinner)
public:
  // `diameter` in logical pixels; the stroke is about a ninth of it.
  explicit ErpBusySpinner(int diameter = 36, const QColor &color = erpColor(ErpColor::primary),
                          QWidget *parent = nullptr);

  void setColor(const QColor &color);
  QColor color() const { return m_color; }
  int angle() const { return m_angle; }
  bool isTurning() const { return m_timer.isActive(); }

  QSize sizeHint() const override { return QSize(m_diameter, m_diameter); }

  // The ring drawn at `angle` degrees, as a pixmap for places that show an
  // icon (a button's busy state).
  static QPixmap ring(int diameter, const QColor &color, int angle, qreal devicePixelRatio = 1.0);
  // Degrees turned per frame and the frame interval.
  static constexpr int kStepDegrees = 8;
  static constexpr int kFrameMs = 16;

protected:
  void paintEvent(QPaintEvent *event) override;
  void showEvent(QShowEvent *event) override;
  void hideEvent(QHideEvent *event) override;

private:
  int m_diameter;
  QColor m_color;
  int m_angle = 0;
  QTimer m_timer;
};
