#pragma once
#include "theme/erp_icons.h"
#include "theme/erp_theme.h"
#include "theme/erp_whatsapp_icon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPainterPath>

// One segment of a row's joined action strip: an icon, an optional label.
class ReportsStripButton final : public QAbstractButton {
  Q_DISABLE_COPY_MOVE(ReportsStripButton)

public:
  ReportsStripButton(const QIcon &icon, const QString &label, const QColor &fill, const QColor &ink,
                     const QColor &border, QWidget *parent = nullptr)
      : QAbstractButton(parent), m_fill(fill), m_ink(ink), m_border(border) {
    setIcon(icon);
    setText(label);
    setAccessibleName(label);
    setFont(labelFont());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  void setWhatsAppLogo(bool on) { m_whatsApp = on; }
  void setColors(const QColor &fill, const QColor &ink, const QColor &border) {
    m_fill = fill;
    m_ink = ink;
    m_border = border;
    update();
  }
  void setFirstLast(bool first, bool last) {
    if (first == m_first && last == m_last) return;
    m_first = first;
    m_last = last;
    update();
  }
  // The tooltip is what screen readers and tests know an icon-only button by.
  bool event(QEvent *e) override {
    if (e->type() == QEvent::ToolTipChange && text().isEmpty()) setAccessibleName(toolTip());
    return QAbstractButton::event(e);
  }
  QColor fill() const { return m_fill; }
  QColor ink() const { return m_ink; }
  QSize sizeHint() const override { return QSize(widthFor(text()), kHeight); }
  static constexpr int kHeight = 28;
  // The width a segment with this label asks for (an empty label: icon only).
  static int widthFor(const QString &label) { return 8 + 14 + labelRoom(label) + 8; }
  // The label's advance and the gap before it (none for an empty label).
  // Measured once per label and font: every relayout of the rows asks for
  // the same few labels again, and each measure shapes the text.
  static int labelRoom(const QString &label) {
    if (label.isEmpty()) return 0;
    struct Measured {
      QFont font;
      QHash<QString, int> rooms;
    };
    static Measured measured; // the widgets' thread only
    const QFont font = labelFont();
    if (!(measured.font == font)) {
      measured.font = font;
      measured.rooms.clear();
    }
    auto it = measured.rooms.constFind(label);
    if (it == measured.rooms.constEnd())
      it = measured.rooms.insert(label, QFontMetrics(font).horizontalAdvance(label) + 6);
    return *it;
  }
  static QFont labelFont() { return ErpTheme::font(12, 700); }
  QSize minimumSizeHint() const override { return QSize(26, 28); }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    const double r = 6;
    // Rounded only at the strip's two ends.
    path.addRoundedRect(box, r, r);
    if (!m_first) path.addRect(QRectF(box.left(), box.top(), r, box.height()));
    if (!m_last) path.addRect(QRectF(box.right() - r, box.top(), r, box.height()));
    path.setFillRule(Qt::WindingFill);
    const QPainterPath outline = path.simplified();
    QColor fill = m_fill;
    if (underMouse() || isDown())
      fill = fill == erpColor(ErpColor::white) ? erpColor(ErpColor::fill) : fill.darker(110);
    p.fillPath(outline, fill);
    p.setPen(QPen(m_border, 1));
    p.drawPath(outline);
    if (hasFocus()) {
      p.setPen(QPen(erpColor(ErpColor::primary), 1.5));
      p.drawRect(box.adjusted(1.5, 1.5, -1.5, -1.5));
    }
    const bool withLabel = !text().isEmpty() && width() >= sizeHint().width() - 2;
    const int content = 14 + (withLabel ? labelRoom(text()) : 0);
    const int x = (width() - content) / 2;
    const QRect iconBox(x, (height() - 14) / 2, 14, 14);
    if (m_whatsApp) {
      ErpWhatsAppIcon::paintLogo(p, QRectF(iconBox), m_ink);
    } else {
      p.drawPixmap(iconBox, ErpIcons::tinted(icon(), QSize(14, 14), m_ink, devicePixelRatioF()));
    }
    if (withLabel) {
      p.setPen(m_ink);
      p.setFont(font());
      p.drawText(QRect(x + 20, 0, width() - x - 20, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
  }
  void enterEvent(QEnterEvent *e) override {
    update();
    QAbstractButton::enterEvent(e);
  }
  void leaveEvent(QEvent *e) override {
    update();
    QAbstractButton::leaveEvent(e);
  }

private:
  QColor m_fill, m_ink, m_border;
  bool m_whatsApp = false;
  bool m_first = true;
  bool m_last = true;
};
