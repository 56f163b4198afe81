#pragma once
// One line of plain text on a rounded fill with an optional hairline border:
// the base of status pills, count badges and tags. With setWordWrap(true) a
// text wider than the pill goes on over further lines, broken between words.
#include "theme/erp_text_label.h"

class ErpPillLabel : public ErpTextLabel {
  Q_OBJECT
public:
  ErpPillLabel(const QString &text, double px, int weight, const QColor &textColor, const QColor &fill, double radius,
               const QMarginsF &padding, QWidget *parent = nullptr, double letterSpacing = 0);

  void setFill(const QColor &fill);
  void setBorder(const QColor &border);
  QColor fill() const { return m_fill; }
  QColor border() const { return m_border; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return wordWrap(); }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  QColor m_fill;
  QColor m_border = Qt::transparent;
  double m_radius;
  QMarginsF m_padding;
};
