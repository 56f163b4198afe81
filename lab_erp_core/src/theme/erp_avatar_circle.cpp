/*
 * Paints a fixed-size disc with either a letter or an icon in its middle. The letter and icon
 * setters clear each other's content, so paintEvent finds at most one of them; with neither set
 * the disc stays plain.
 */
#include "theme/erp_avatar_circle.h"

#include "theme/erp_icons.h"
#include "theme/erp_theme.h"

#include <QPainter>

ErpAvatarCircle::ErpAvatarCircle(int diameter, const QColor &fill, const QColor &foreground, QWidget *parent)
    : QWidget(parent), m_diameter(diameter), m_fill(fill), m_foreground(foreground) {
  setFixedSize(diameter, diameter);
  setAttribute(Qt::WA_TranslucentBackground);
}

void ErpAvatarCircle::setLetter(const QString &letter) {
  m_letter = letter;
  m_icon = QIcon();
  setAccessibleName(letter);
  update();
}

void ErpAvatarCircle::setIcon(const QIcon &icon) {
  m_icon = icon;
  m_letter.clear();
  update();
}

void ErpAvatarCircle::setColors(const QColor &fill, const QColor &foreground) {
  m_fill = fill;
  m_foreground = foreground;
  update();
}

QString ErpAvatarCircle::initialOf(const QString &name, const QString &fallback) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return fallback;
  // A character outside the basic plane is two UTF-16 units: keep both.
  const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
  // The cut comes before the upper-casing, which can lengthen the text: "ß" becomes "SS".
  return trimmed.left(length).toUpper();
}

void ErpAvatarCircle::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(m_fill);
  p.drawEllipse(QRectF(rect()));
  if (!m_icon.isNull()) {
    // The icon's side is 55% of the diameter: a circle of 40 gives 22, drawn at offset (40 - 22) /
    // 2 = 9.
    const int s = qRound(m_diameter * 0.55);
    p.drawPixmap((width() - s) / 2, (height() - s) / 2,
                 ErpIcons::tinted(m_icon, QSize(s, s), m_foreground, devicePixelRatioF()));
  } else if (!m_letter.isEmpty()) {
    p.setFont(ErpTheme::font(m_diameter * 0.42, 800));
    p.setPen(m_foreground);
    p.drawText(rect(), Qt::AlignCenter, m_letter);
  }
}
