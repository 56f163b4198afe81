#pragma once
#include "theme/erp_icons.h"
#include "theme/erp_colors.h"

#include <QIcon>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <optional>

// One line (or two, see setWrapAtComma) of plain text with an optional
// leading icon, optionally on a rounded pill. Painted in one widget: a table
// page shows a few hundred of these.
class ReportsIconText final : public QWidget {
  Q_DISABLE_COPY_MOVE(ReportsIconText)

public:
  ReportsIconText(const QIcon &icon, const QString &text, const QFont &font, const QColor &color, QWidget *parent)
      : QWidget(parent), m_icon(icon), m_text(text), m_color(color) {
    setFont(font);
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  }
  void setPill(const QColor &fill, const QColor &border) {
    m_fill = fill;
    m_border = border;
    m_padding = QMargins(8, 3, 8, 3);
    updateGeometry();
    update();
  }
  // A text with ", " in it may take a second line, broken after the comma,
  // when the first does not hold it (the date under a report number). The
  // height is fixed either way, so a table of these needs no height-for-width
  // pass.
  void setWrapAtComma(bool wrap) {
    m_wantWrap = wrap;
    m_wrapAtComma = wrap && m_text.contains(QStringLiteral(", "));
    updateGeometry();
  }
  // A text too long for its width goes on over further lines, broken
  // between words, rather than ending in an ellipsis (a test's name in a
  // narrow column). The widget then takes its height from its width.
  void setWrapWords(bool wrap) {
    if (wrap == m_wrapWords) return;
    m_wrapWords = wrap;
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(wrap);
    // A fixed height would hold it to its one-line hint.
    policy.setVerticalPolicy(wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
  }
  bool hasHeightForWidth() const override { return m_wrapWords; }
  int heightForWidth(int width) const override {
    if (!m_wrapWords) return -1;
    const int room = std::max(1, width - lead() - m_padding.left() - m_padding.right());
    const QRect needed = QFontMetrics(font()).boundingRect(QRect(0, 0, room, 100000), wordWrapFlags(), m_text);
    return std::max(measure().height, needed.height()) + m_padding.top() + m_padding.bottom();
  }
  // A row redrawn with new values keeps its widgets and changes these.
  void setText(const QString &text) {
    if (text == m_text) return;
    m_text = text;
    m_measure.reset();
    setAccessibleName(text);
    m_wrapAtComma = m_wantWrap && m_text.contains(QStringLiteral(", "));
    updateGeometry();
    update();
  }
  void setIcon(const QIcon &icon) {
    m_icon = icon;
    m_measure.reset();
    updateGeometry();
    update();
  }
  void setColor(const QColor &color) {
    if (color == m_color) return;
    m_color = color;
    update();
  }
  QString text() const { return m_text; }
  QColor color() const { return m_color; }
  QColor fill() const { return m_fill; }

  QSize sizeHint() const override {
    const Measure &m = measure();
    return QSize(m.lead + m.text + m_padding.left() + m_padding.right() + 1,
                 m.height + (m_wrapAtComma ? m.lineSpacing : 0) + m_padding.top() + m_padding.bottom());
  }
  QSize minimumSizeHint() const override {
    const Measure &m = measure();
    return QSize(m.lead + m_padding.left() + m_padding.right() + m.dots, sizeHint().height());
  }

protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect());
    if (m_fill.alpha() > 0 || m_border.alpha() > 0) {
      box.setWidth(std::min<double>(box.width(), sizeHint().width()));
      p.setPen(m_border.alpha() > 0 ? QPen(m_border, 1) : Qt::NoPen);
      p.setBrush(m_fill);
      const QRectF pill = box.adjusted(0.5, 0.5, -0.5, -0.5);
      p.drawRoundedRect(pill, std::min(6.0, pill.height() / 2), std::min(6.0, pill.height() / 2));
    }
    QRect inner = rect().marginsRemoved(m_padding);
    const QFontMetrics fm(font());
    if (!m_icon.isNull()) {
      const int s = iconSize();
      const int lineTop = m_wrapAtComma || m_wrapWords ? inner.top() : inner.top() + (inner.height() - fm.height()) / 2;
      const QRect iconBox(inner.left(), lineTop + (fm.height() - s) / 2, s, s);
      p.drawPixmap(iconBox, ErpIcons::tinted(m_icon, QSize(s, s), m_color, devicePixelRatioF()));
      inner.setLeft(inner.left() + lead());
    }
    p.setPen(m_color);
    p.setFont(font());
    if (m_wrapWords) {
      // Never elided: a line too long breaks between words instead.
      p.drawText(inner, wordWrapFlags(), m_text);
    } else if (m_wrapAtComma) {
      QStringList lines{m_text};
      if (fm.horizontalAdvance(m_text) > inner.width()) {
        const qsizetype cut = m_text.indexOf(QStringLiteral(", "));
        lines = QStringList{m_text.left(cut + 1), m_text.mid(cut + 2)};
      }
      QRect line(inner.left(), inner.top(), inner.width(), fm.height());
      for (const QString &text : lines) {
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(text, Qt::ElideRight, line.width()));
        line.translate(0, fm.lineSpacing());
      }
    } else {
      p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(m_text, Qt::ElideRight, inner.width()));
    }
  }

private:
  static int wordWrapFlags() { return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap; }
  int iconSize() const { return measure().height - 3; }
  int lead() const { return measure().lead; }

  // A row's layout asks for the hints many times per pass and shaping a text
  // is the dear part, so the widths are kept until the text, icon or font
  // changes.
  struct Measure {
    QFont font;
    int text = 0, dots = 0, height = 0, lineSpacing = 0, lead = 0;
  };
  const Measure &measure() const {
    const QFont f = font();
    if (!m_measure || m_measure->font != f) {
      const QFontMetrics fm(f);
      m_measure = Measure{f,
                          fm.horizontalAdvance(m_text),
                          fm.horizontalAdvance(QStringLiteral("...")),
                          fm.height(),
                          fm.lineSpacing(),
                          m_icon.isNull() ? 0 : fm.height() - 3 + 5}; // icon and gap
    }
    return *m_measure;
  }
  mutable std::optional<Measure> m_measure;

  QIcon m_icon;
  QString m_text;
  QColor m_color;
  QColor m_fill = Qt::transparent;
  QColor m_border = Qt::transparent;
  QMargins m_padding;
  bool m_wantWrap = false;
  bool m_wrapAtComma = false;
  bool m_wrapWords = false;
};
