/*
 * Paints unwrapped text itself and leaves wrapped text to QLabel, so the colour is held twice:
 * m_color for the first path, the palette for the second. The wrap flag picks the same branch in
 * the size hints, heightForWidth and paintEvent. Measurements are made on demand in const methods,
 * kept in mutable caches along with the inputs they were made from, and dropped by changeEvent.
 */
#include "theme/erp_text_label.h"

#include "theme/erp_theme.h"

#include <QPainter>

ErpTextLabel::ErpTextLabel(const QString &text, double px, int weight, const QColor &color, QWidget *parent,
                           double letterSpacing)
    : QLabel(parent), m_color(color) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  setFont(ErpTheme::font(px, weight, letterSpacing));
  setText(text);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
}

ErpTextLabel::ErpTextLabel(const QString &text, const ErpTextStyle &style, QWidget *parent)
    : ErpTextLabel(text, style.px, style.weight, style.qcolor(), parent, style.letterSpacing) {}

void ErpTextLabel::setTextStyle(const ErpTextStyle &style) {
  setFont(style.font());
  setColor(style.qcolor());
}

void ErpTextLabel::setColor(const QColor &color) {
  m_color = color;
  QPalette p = palette();
  p.setColor(QPalette::WindowText, color);
  setPalette(p);
  update();
}

// Hides QLabel's non-virtual setter: a call through a QLabel pointer changes the wrapping but
// leaves the vertical policy as it was.
void ErpTextLabel::setWordWrap(bool on) {
  QLabel::setWordWrap(on);
  // A wrapped text takes the height its width gives it; one line keeps its
  // fixed height.
  QSizePolicy policy = sizePolicy();
  policy.setVerticalPolicy(on ? QSizePolicy::Preferred : QSizePolicy::Fixed);
  setSizePolicy(policy);
}

// The reference points into the cache, so it holds only until a later call measures again or
// changeEvent resets it.
const ErpTextLabel::Widths &ErpTextLabel::widths() const {
  const QString shown = text();
  const QFont f = font();
  if (!m_widths || m_widths->text != shown || m_widths->font != f) {
    const QFontMetrics fm(f);
    m_widths = Widths{shown, f, fm.horizontalAdvance(shown), fm.horizontalAdvance(QStringLiteral("\u2026"))};
  }
  return *m_widths;
}

QSize ErpTextLabel::sizeHint() const {
  const QSize base = QLabel::sizeHint();
  if (wordWrap()) return base;
  const QMargins m = contentsMargins();
  const int whole = widths().whole + m.left() + m.right();
  // paintEvent compares the text with contentsRect, hence the margins: a text of 80 with 4 on each
  // side needs at least 88.
  return QSize(qMax(base.width(), whole), base.height());
}

QSize ErpTextLabel::minimumSizeHint() const {
  if (wordWrap()) return QLabel::minimumSizeHint();
  const QSize hint = sizeHint();
  // A short text may be narrower than the ellipsis: with an ellipsis of 10 and a hint of 6, the
  // minimum is 6, not 12.
  return QSize(qMin(widths().ellipsis + 2, hint.width()), hint.height());
}

int ErpTextLabel::heightForWidth(int width) const {
  if (!wordWrap()) return QLabel::heightForWidth(width);
  const QString shown = text();
  const QFont f = font();
  const QMargins margins = contentsMargins();
  if (!m_heights || m_heights->text != shown || m_heights->font != f || m_heights->margins != margins ||
      m_heights->margin != margin() || m_heights->indent != indent() || m_heights->alignment != alignment()) {
    m_heights = Heights{shown, f, margins, margin(), indent(), alignment(), {}, 0};
    // Zeroed entries would pass for a known height of 0 at width 0.
    m_heights->known.fill({-1, 0});
  }
  for (const auto &[known, height] : m_heights->known)
    if (known == width) return height;
  const int height = QLabel::heightForWidth(width);
  m_heights->known[size_t(m_heights->next)] = {width, height};
  // The oldest entry goes first: after slot 7, (7 + 1) % 8 returns to slot 0.
  m_heights->next = (m_heights->next + 1) % int(m_heights->known.size());
  return height;
}

void ErpTextLabel::changeEvent(QEvent *event) {
  // A new style or direction may measure the same text otherwise; a new
  // colour (set on every refresh of some rows) does not.
  switch (event->type()) {
  case QEvent::FontChange:
  case QEvent::StyleChange:
  case QEvent::LayoutDirectionChange:
    m_heights.reset();
    m_widths.reset();
    break;
  default: break;
  }
  QLabel::changeEvent(event);
}

void ErpTextLabel::paintEvent(QPaintEvent *event) {
  if (wordWrap()) {
    // Every line, as the label's own layout breaks them (the colour is the
    // palette's text colour).
    QLabel::paintEvent(event);
    return;
  }
  QPainter p(this);
  QRect r = contentsRect();
  QFontMetrics fm(font());
  QString shown = fm.horizontalAdvance(text()) <= r.width() ? text() : fm.elidedText(text(), Qt::ElideRight, r.width());
  p.setPen(m_color);
  p.setFont(font());
  // Without Qt::TextShowMnemonic an "&" is drawn as it stands, matching the width measured for it.
  p.drawText(r, int(alignment()) | Qt::TextSingleLine, shown);
}
