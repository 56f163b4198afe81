/*
 * Draws text centred on a filled, rounded shape with an optional outline. The size methods share
 * one sum, text width plus rounded-up padding plus one pixel, and paintEvent relies on it to fit
 * the text, so the sums must change together. Without word wrap a narrow pill elides its text;
 * with it the text breaks into lines.
 */
#include "theme/erp_pill_label.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

ErpPillLabel::ErpPillLabel(const QString &text, double px, int weight, const QColor &textColor, const QColor &fill,
                           double radius, const QMarginsF &padding, QWidget *parent, double letterSpacing)
    : ErpTextLabel(text, px, weight, textColor, parent, letterSpacing), m_fill(fill), m_radius(radius),
      m_padding(padding) {
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  setAlignment(Qt::AlignCenter);
}

void ErpPillLabel::setFill(const QColor &fill) {
  m_fill = fill;
  update();
}

void ErpPillLabel::setBorder(const QColor &border) {
  m_border = border;
  update();
}

QSize ErpPillLabel::sizeHint() const {
  QFontMetrics fm(font());
  // A text width of 40 with side paddings of 8 gives 57; paintEvent then has 41 for the text and
  // draws it whole.
  int w = widths().whole + int(std::ceil(m_padding.left() + m_padding.right())) + 1;
  int h = fm.height() + int(std::ceil(m_padding.top() + m_padding.bottom()));
  return QSize(w, h);
}

int ErpPillLabel::heightForWidth(int width) const {
  if (!wordWrap()) return -1;
  const QFontMetrics fm(font());
  // The room for text is the width less what sizeHint adds, held at 1 or more so a very narrow
  // pill still measures against a real rectangle.
  const int room = std::max(1, width - int(std::ceil(m_padding.left() + m_padding.right())) - 1);
  const QRect needed = fm.boundingRect(QRect(0, 0, room, 100000), Qt::AlignCenter | Qt::TextWordWrap, text());
  return std::max(fm.height(), needed.height()) + int(std::ceil(m_padding.top() + m_padding.bottom()));
}

QSize ErpPillLabel::minimumSizeHint() const {
  QSize s = sizeHint();
  QFontMetrics fm(font());
  if (wordWrap()) {
    // The widest word, whole.
    int widest = 0;
    for (const QString &word : text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
      widest = std::max(widest, fm.horizontalAdvance(word));
    return QSize(std::min(s.width(), widest + int(std::ceil(m_padding.left() + m_padding.right())) + 1), s.height());
  }
  // The smaller of the two wins, so a short text never asks for more than its full size.
  return QSize(qMin(s.width(), widths().ellipsis + int(std::ceil(m_padding.left() + m_padding.right())) + 1),
               s.height());
}

void ErpPillLabel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the one-pixel border on whole pixels. The radius below is capped at
  // half the one-line height less one: a hint of 22 allows at most 10.5.
  QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  // A pill over several lines keeps the corners of a one-line pill.
  double r = qMin(m_radius, qMin(box.height(), sizeHint().height() - 1.0) / 2);
  p.setPen(m_border.alpha() ? QPen(m_border, 1) : Qt::NoPen);
  p.setBrush(m_fill);
  p.drawRoundedRect(box, r, r);
  QRectF textBox = QRectF(rect()).marginsRemoved(m_padding);
  QFontMetrics fm(font());
  p.setPen(color());
  p.setFont(font());
  const int whole = widths().whole;
  if (wordWrap() && whole > textBox.width() + 1) {
    p.drawText(textBox, Qt::AlignCenter | Qt::TextWordWrap, text());
    return;
  }
  QString shown =
      whole <= textBox.width() + 1 ? text() : fm.elidedText(text(), Qt::ElideRight, int(textBox.width()) + 1);
  p.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, shown);
}
