/*
 * Paints a fixed-size coloured square with a white glyph and, when given a callback, runs it on a
 * click. Whether that callback exists is settled at construction and decides the focus policy, the
 * cursor and the hover and pressed feedback. The enter and leave handlers flip a flag and request
 * a repaint; painting then reads that flag together with the pressed and focus state.
 */
#include "theme/web_square_action_button.h"

#include "theme/erp_icons.h"
#include "theme/erp_colors.h"

#include <QPainter>

WebSquareActionButton::WebSquareActionButton(const QIcon &icon, const QColor &color, const QString &tooltip,
                                             std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_color(color), m_onTap(std::move(onTap)) {
  setIcon(icon);
  setIconSize(QSize(14, 14));
  setToolTip(tooltip);
  setAccessibleName(tooltip);
  setFixedSize(28, 28);
  setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
  if (m_onTap) setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (!m_onTap) return;
    auto tap = m_onTap; // the owner may delete this button from the callback
    tap();
  });
}

void WebSquareActionButton::enterEvent(QEnterEvent *event) {
  m_hover = true;
  update();
  QAbstractButton::enterEvent(event);
}

void WebSquareActionButton::leaveEvent(QEvent *event) {
  m_hover = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void WebSquareActionButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF box(rect());
  p.setPen(Qt::NoPen);
  p.setBrush(m_color);
  p.drawRoundedRect(box, 6, 6);
  // A press outranks hover, so a held button gets the 0.24 white veil, not 0.14.
  if (m_onTap && (isDown() || m_hover)) {
    p.setBrush(withAlphaFraction(Qt::white, isDown() ? 0.24 : 0.14));
    p.drawRoundedRect(box, 6, 6);
  }
  if (hasFocus()) {
    p.setPen(QPen(withAlphaFraction(Qt::white, 0.9), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(2, 2, -2, -2), 4, 4);
  }
  QSize s = iconSize();
  // Centres the glyph: (28 - 14) / 2 = 7 px on each side.
  QRect target(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
  p.drawPixmap(target, ErpIcons::tinted(icon(), s, Qt::white, devicePixelRatioF()));
}
