/*
 * Draws a pill from its checked flag, the hover flag and the keyboard focus. A click does not
 * change the checked flag itself: it runs the callback, and the owner answers with setSelected,
 * which repaints. Sizing and painting share the same padding and icon constants, so a change to
 * one of them moves both together.
 */
#include "theme/erp_choice_chip.h"

#include "theme/erp_icons.h"
#include "theme/erp_theme.h"

#include <QPainter>

namespace {
constexpr int kHeight = 30;
constexpr int kPadX = 12;
constexpr int kIcon = 15;
constexpr int kIconGap = 5;
} // namespace

ErpChoiceChip::ErpChoiceChip(const QString &label, bool selected, std::function<void()> onTap, const QIcon &icon,
                             QWidget *parent)
    : QAbstractButton(parent), m_onTap(std::move(onTap)), m_accent(erpColor(ErpColor::primary)) {
  setCheckable(true);
  setChecked(selected);
  setText(label);
  setIcon(icon);
  setAccessibleName(label);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ErpChoiceChip::setSelected(bool selected) {
  if (isChecked() == selected) return;
  setChecked(selected);
  update();
}

void ErpChoiceChip::setLabel(const QString &label) {
  if (text() == label) return;
  setText(label);
  setAccessibleName(label);
  updateGeometry();
  update();
}

void ErpChoiceChip::setAccent(const QColor &color) {
  m_accent = color;
  update();
}

QFont ErpChoiceChip::labelFont() const { return ErpTheme::font(12, isChecked() ? 700 : 600); }

QSize ErpChoiceChip::sizeHint() const {
  // Measured in the heavier weight so selecting a chip never moves its neighbours.
  const QFontMetrics fm(ErpTheme::font(12, 700));
  const int iconW = icon().isNull() ? 0 : kIcon + kIconGap;
  return QSize(fm.horizontalAdvance(text()) + iconW + 2 * kPadX, kHeight);
}

// Replaces the base button's toggle, which would flip the checked state on its own before the
// owner had decided.
void ErpChoiceChip::nextCheckState() {
  if (m_onTap) {
    auto tap = m_onTap; // the callback may delete this chip
    tap();
  }
}

void ErpChoiceChip::enterEvent(QEnterEvent *event) {
  m_hover = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ErpChoiceChip::leaveEvent(QEvent *event) {
  m_hover = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void ErpChoiceChip::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool selected = isChecked();
  // Half a pixel in, a 1 px outline covers whole pixels and stays sharp; a chip 30 high gets a box
  // of 29 and a radius of 14.5.
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  const double radius = box.height() / 2;
  QColor fill = selected ? withAlphaFraction(m_accent, 0.12) : erpColor(ErpColor::white);
  if (m_hover && !selected) fill = erpColor(ErpColor::fill);
  p.setBrush(fill);
  p.setPen(QPen(selected ? m_accent : erpColor(ErpColor::border), selected ? 1.2 : 1));
  p.drawRoundedRect(box, radius, radius);
  if (hasFocus()) {
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(withAlphaFraction(m_accent, 0.5), 2));
    p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5, radius - 1.5);
  }
  const QColor fg = selected ? m_accent : erpColor(ErpColor::textSecondary);
  const QFont f = labelFont();
  const QFontMetrics fm(f);
  const int iconW = icon().isNull() ? 0 : kIcon + kIconGap;
  // A chip narrower than its hint cuts the text, not the padding: 100 wide with an icon leaves 100
  // - 24 - 20 = 56, and x becomes (100 - 20 - 56) / 2 = 12.
  const int textW = qMin(fm.horizontalAdvance(text()), width() - 2 * kPadX - iconW);
  int x = (width() - iconW - textW) / 2;
  if (iconW) {
    p.drawPixmap(x, (height() - kIcon) / 2, ErpIcons::tinted(icon(), QSize(kIcon, kIcon), fg, devicePixelRatioF()));
    x += iconW;
  }
  p.setFont(f);
  p.setPen(isEnabled() ? fg : erpColor(ErpColor::hint));
  // The spare pixel keeps rounding from eliding a label that just fits.
  p.drawText(QRect(x, 0, textW + 1, height()), Qt::AlignVCenter | Qt::AlignLeft,
             fm.elidedText(text(), Qt::ElideRight, textW + 1));
}
