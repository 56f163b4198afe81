/*
 * Does its own line breaking and painting in place of QLabel's. shownLines() is the single source
 * of the lines: heightForWidth() counts them and paintEvent() draws them, so the height a layout
 * reserves matches the text painted at that width. Both must use the same font and subtract the
 * same margins for this to hold.
 */
#include "theme/erp_wrapped_label.h"

#include <QPainter>
#include <QTextLayout>

ErpWrappedLabel::ErpWrappedLabel(const QString &text, const ErpTextStyle &style, int maxLines, QWidget *parent)
    : QLabel(parent), m_maxLines(maxLines) {
  setTextFormat(Qt::PlainText);
  setWordWrap(true);
  setText(text);
  setTextStyle(style);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Without this flag a layout would not ask heightForWidth() and would keep the height from
  // sizeHint().
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void ErpWrappedLabel::setTextStyle(const ErpTextStyle &style) {
  setFont(style.font());
  QPalette p = palette();
  p.setColor(QPalette::WindowText, style.qcolor());
  setPalette(p);
  // A new font can change both the line height and where lines break, so the layout has to measure
  // again.
  updateGeometry();
  update();
}

QStringList ErpWrappedLabel::shownLines(int width) const {
  QStringList lines;
  if (width <= 0) return lines;
  const QFontMetrics fm(font());
  // Hard line breaks in the text start new paragraphs.
  const QStringList paragraphs = text().split(QLatin1Char('\n'));
  for (int p = 0; p < paragraphs.size(); ++p) {
    QTextLayout layout(paragraphs[p], font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      // The width decides where the line ends, so textLength() is read only after it is set.
      line.setLineWidth(width);
      const int start = line.textStart();
      // With a limit of 2 this is met once one line is stored. The rest of this paragraph and the
      // later ones, joined by spaces, then become line two. A limit of 0 or less means no limit.
      if (m_maxLines > 0 && lines.size() == m_maxLines - 1) {
        // The last line allowed takes the rest of the text, elided.
        QString rest = paragraphs[p].mid(start);
        for (int q = p + 1; q < paragraphs.size(); ++q) rest += QLatin1Char(' ') + paragraphs[q];
        const bool more = fm.horizontalAdvance(rest) > width;
        lines << (more ? fm.elidedText(rest, Qt::ElideRight, width) : rest);
        layout.endLayout();
        return lines;
      }
      lines << paragraphs[p].mid(start, line.textLength()).trimmed();
    }
    layout.endLayout();
  }
  return lines;
}

int ErpWrappedLabel::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  // A width of zero or less yields no lines, but the label still keeps the height of one.
  const int lines = qMax(1, int(shownLines(width - m.left() - m.right()).size()));
  return lines * QFontMetrics(font()).lineSpacing() + m.top() + m.bottom();
}

QSize ErpWrappedLabel::sizeHint() const {
  const QFontMetrics fm(font());
  const QMargins m = contentsMargins();
  // Wide enough for the text on one line, up to a comfortable measure.
  const int width = qMin(fm.horizontalAdvance(text()) + 1, 480) + m.left() + m.right();
  // Text 900 pixels wide gets a width of 480 plus margins and the height of its wrapped lines.
  return QSize(width, heightForWidth(width));
}

QSize ErpWrappedLabel::minimumSizeHint() const {
  const QFontMetrics fm(font());
  // Room for the ellipsis alone, so a layout may squeeze the label far below its text width.
  return QSize(fm.horizontalAdvance(QStringLiteral("\u2026")) + 2, fm.lineSpacing());
}

void ErpWrappedLabel::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  const QRect r = contentsRect();
  const int lineHeight = QFontMetrics(font()).lineSpacing();
  const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
  int y = r.top();
  for (const QString &line : shownLines(r.width())) {
    // A line is still drawn if no more than half of it hangs below the rectangle: with lines of 16
    // in a height of 40, the third ends at 48 and is kept; in a height of 39 it is dropped.
    if (y + lineHeight > r.bottom() + 1 + lineHeight / 2) break;
    p.drawText(QRect(r.left(), y, r.width(), lineHeight),
               int(horizontal ? horizontal : Qt::AlignLeft) | Qt::AlignVCenter, line);
    y += lineHeight;
  }
}
