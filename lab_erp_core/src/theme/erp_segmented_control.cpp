/*
 * Shows a row of equal-width buttons on a rounded track and lets the owner decide which is
 * selected. A click goes from the button's nextCheckState to tapped, which calls the callback
 * without changing any state here. The highlight moves only when the owner answers with
 * setSelectedKey, so the callback has to lead to that call.
 */
#include "theme/erp_segmented_control.h"

#include "theme/erp_icons.h"
#include "theme/erp_theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <cmath>
#include <QPainter>
#include <QPainterPath>

// One segment, drawn entirely by hand. It reads the accent from its owner at paint time and
// reports clicks to it.
class ErpSegmentButton : public QAbstractButton {
public:
  ErpSegmentButton(ErpSegmentedControl *owner, const ErpSegment &segment)
      : QAbstractButton(owner), m_owner(owner), m_segment(segment) {
    setCheckable(true);
    setText(segment.label);
    setIcon(segment.icon);
    setAccessibleName(segment.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  }
  const ErpSegment &segment() const { return m_segment; }

  QSize sizeHint() const override {
    const QFontMetrics fm(ErpTheme::font(12.5, 700));
    // An icon takes 16 plus a gap of 6; paintEvent uses the same sum, so both must change
    // together.
    const int iconW = m_segment.icon.isNull() ? 0 : 16 + 6;
    return QSize(fm.horizontalAdvance(m_segment.label) + iconW + 24, fm.height() + 10);
  }
  // Far below the size hint, so a narrow control can squeeze its segments and paintEvent elides
  // their labels.
  QSize minimumSizeHint() const override { return QSize(24, 20); }

protected:
  // The base class would toggle the check mark here. Reporting the key instead keeps a click from
  // checking or unchecking the button.
  void nextCheckState() override { m_owner->tapped(m_segment.key); }
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    const QRectF box = QRectF(rect()).adjusted(2, 2, -2, -2);
    if (selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(m_owner->m_accent);
      p.drawRoundedRect(box, 6, 6);
    } else if (underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(withAlphaFraction(m_owner->m_accent, 0.08));
      p.drawRoundedRect(box, 6, 6);
    }
    if (hasFocus()) {
      p.setPen(QPen(withAlphaFraction(m_owner->m_accent, 0.5), 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box.adjusted(-1, -1, 1, 1), 7, 7);
    }
    const QColor fg = selected ? erpColor(ErpColor::white) : erpColor(ErpColor::textSecondary);
    const QFont f = ErpTheme::font(12, 700);
    const QFontMetrics fm(f);
    const int iconW = m_segment.icon.isNull() ? 0 : 16 + 6;
    // Rounded up: an integer advance can fall short of the drawn text by a fraction.
    const int textW = qMin(int(std::ceil(QFontMetricsF(f).horizontalAdvance(text()))) + 1, width() - iconW - 8);
    // Centres icon and label as one block: at width 96 with an icon and a text width of 51, x is
    // (96 - 22 - 51) / 2 = 11.
    const int x = (width() - iconW - textW) / 2;
    if (iconW) p.drawPixmap(x, (height() - 16) / 2, ErpIcons::tinted(icon(), QSize(16, 16), fg, devicePixelRatioF()));
    p.setFont(f);
    p.setPen(fg);
    p.drawText(QRect(x + iconW, 0, textW, height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(text(), Qt::ElideRight, textW));
  }

private:
  ErpSegmentedControl *m_owner;
  ErpSegment m_segment;
};

ErpSegmentedControl::ErpSegmentedControl(const QList<ErpSegment> &segments, const QString &selectedKey,
                                         std::function<void(const QString &)> onChanged, int height, QWidget *parent)
    : QWidget(parent), m_selectedKey(selectedKey), m_onChanged(std::move(onChanged)),
      m_accent(erpColor(ErpColor::primary)) {
  setFixedHeight(height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(1, 1, 1, 1);
  row->setSpacing(0);
  for (const ErpSegment &segment : segments) {
    auto *button = new ErpSegmentButton(this, segment);
    button->setChecked(segment.key == selectedKey);
    m_buttons.append(button);
    row->addWidget(button, 1);
  }
}

// Does not call the callback, so the owner can use it from there without a loop. A key that
// matches no segment leaves all of them unchecked.
void ErpSegmentedControl::setSelectedKey(const QString &key) {
  m_selectedKey = key;
  for (ErpSegmentButton *button : m_buttons) button->setChecked(button->segment().key == key);
}

QAbstractButton *ErpSegmentedControl::segment(const QString &key) const {
  for (ErpSegmentButton *button : m_buttons)
    if (button->segment().key == key) return button;
  return nullptr;
}

void ErpSegmentedControl::setAccent(const QColor &color) {
  m_accent = color;
  update();
  for (ErpSegmentButton *button : m_buttons) button->update();
}

void ErpSegmentedControl::tapped(const QString &key) {
  if (key == m_selectedKey || !m_onChanged) return;
  // The copy keeps the callable alive while it runs, even if it deletes this control and
  // m_onChanged with it; no member may be used after the call.
  auto changed = m_onChanged; // the callback may rebuild the owner
  changed(key);
}

void ErpSegmentedControl::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(erpColor(ErpColor::border), 1));
  p.setBrush(erpColor(ErpColor::fill));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}
