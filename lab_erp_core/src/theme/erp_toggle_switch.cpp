/*
 * Draws a switch and turns clicks into requests rather than state changes. A click reaches
 * nextCheckState(), which passes the opposite of the shown value to the callback and leaves the
 * checked state alone; the owner answers through setOn(). paintEvent() works out everything it
 * draws from the checked, enabled, hover and focus states, with each track measure multiplied by
 * scale().
 */
#include "theme/erp_toggle_switch.h"

#include "theme/erp_colors.h"

#include <QPainter>

namespace {
constexpr double kTrackWidth = 40;
constexpr double kTrackHeight = 22;
constexpr double kThumbInset = 3;
} // namespace

ErpToggleSwitch::ErpToggleSwitch(bool on, std::function<void(bool)> onChanged, Size size, QWidget *parent)
    : QAbstractButton(parent), m_onChanged(std::move(onChanged)), m_size(size), m_accent(erpColor(ErpColor::primary)) {
  setCheckable(true);
  setChecked(on);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ErpToggleSwitch::setOn(bool on) {
  // Setting the value here does not run the callback, so an owner can call this from inside it
  // without a loop.
  if (isChecked() == on) return;
  setChecked(on);
  update();
}

void ErpToggleSwitch::setAccent(const QColor &color) {
  m_accent = color;
  update();
}

QSize ErpToggleSwitch::sizeHint() const {
  // Two pixels around the track for the focus ring.
  return QSize(qRound(kTrackWidth * scale()) + 4, qRound(kTrackHeight * scale()) + 4);
}

void ErpToggleSwitch::nextCheckState() {
  // The owner decides: report the wish, keep showing the owner's value.
  if (m_onChanged) {
    // The local copy also keeps the callable alive while it runs.
    auto changed = m_onChanged; // the callback may delete this switch
    changed(!isChecked());
  }
}

void ErpToggleSwitch::enterEvent(QEnterEvent *event) {
  m_hover = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ErpToggleSwitch::leaveEvent(QEvent *event) {
  m_hover = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void ErpToggleSwitch::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double s = scale();
  const QRectF track(QPointF((width() - kTrackWidth * s) / 2.0, (height() - kTrackHeight * s) / 2.0),
                     QSizeF(kTrackWidth * s, kTrackHeight * s));
  const bool on = isChecked();
  QColor fill = on ? m_accent : erpColor(ErpColor::border);
  // Disabled is tested first, so a disabled switch does not darken under the pointer.
  if (!isEnabled())
    fill = withAlphaFraction(fill, 0.45);
  else if (m_hover)
    fill = fill.darker(108);
  if (hasFocus()) {
    p.setPen(QPen(withAlphaFraction(m_accent, 0.45), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), track.height() / 2 + 1.5, track.height() / 2 + 1.5);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  // At regular size the thumb is 22 - 6 = 16 across and starts 3 from the track's left when off,
  // 40 - 3 - 16 = 21 when on.
  const double d = track.height() - 2 * kThumbInset * s;
  const double x = on ? track.right() - kThumbInset * s - d : track.left() + kThumbInset * s;
  p.setBrush(erpColor(ErpColor::white));
  p.drawEllipse(QRectF(x, track.top() + kThumbInset * s, d, d));
}
