/*
 * Draws a row of tabs inside a scroll area with hidden bars and reports taps through one callback.
 * A tab's click passes its key to the owner and leaves the selection as it was; the owner answers
 * through setSelectedKey, which stores the key and restyles the existing tabs. New tab data goes
 * through rebuild, which deletes the old tab widgets and makes new ones against the stored key. A
 * tab measures itself with the same fonts and constants its painting uses, so the two must change
 * together.
 */
#include "theme/web_tab_strip.h"

#include "theme/erp_icons.h"
#include "theme/erp_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <cmath>

namespace {
constexpr int kPadH = 16;
constexpr int kPadV = 11;
constexpr double kLine = 2.5;
constexpr int kIcon = 15;
constexpr int kTabGap = 6;
} // namespace

WebTab::WebTab(const WebTabItem &item, bool selected, QWidget *parent)
    : QAbstractButton(parent), m_item(item), m_selected(selected) {
  setText(item.label);
  setAccessibleName(item.label);
  setObjectName(QStringLiteral("tab_") + item.key);
  setCursor(Qt::PointingHandCursor);
  // The Tab key gives focus and a click does not, so a mouse tap brings up no focus ring.
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WebTab::setSelected(bool selected) {
  if (m_selected == selected) return;
  m_selected = selected;
  updateGeometry(); // the label's weight changes its width
  update();
}

QString WebTab::countText() const { return m_item.count ? QString::number(*m_item.count) : QString(); }

QFont WebTab::labelFont() const { return ErpTheme::font(13, m_selected ? 700 : 600); }

QFont WebTab::countFont() const { return ErpTheme::font(11, 700); }

// A count of 0 still gets a pill, since the test is for a missing count. Both callers check for a
// count first, because the default QSize returned without one has a width of -1.
QSize WebTab::pillSize() const {
  if (!m_item.count) return {};
  QFontMetrics fm(countFont());
  return QSize(fm.horizontalAdvance(countText()) + 14, int(std::ceil(fm.height() + 3)));
}

QSize WebTab::sizeHint() const {
  QFontMetrics fm(labelFont());
  // The icon's room is counted even when the tab has no icon, as painting also skips past it. A 60
  // px label gives 16 + 15 + 6 + 60 + 16 = 113 px before any pill.
  int w = kPadH + kIcon + kTabGap + fm.horizontalAdvance(m_item.label) + kPadH;
  int h = qMax(kIcon, fm.height());
  if (m_item.count) {
    w += kTabGap + pillSize().width();
    h = qMax(h, pillSize().height());
  }
  // The 2.5 px line is rounded up to 3, so a 17 px content row makes 17 + 22 + 3 = 42 px.
  return QSize(w, h + 2 * kPadV + int(std::ceil(kLine)));
}

void WebTab::enterEvent(QEnterEvent *event) {
  m_hover = true;
  update();
  QAbstractButton::enterEvent(event);
}

void WebTab::leaveEvent(QEvent *event) {
  m_hover = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void WebTab::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fg = m_selected ? erpColor(ErpColor::primary) : erpColor(ErpColor::textMuted);
  if (m_hover || isDown()) p.fillRect(rect(), withAlphaFraction(erpColor(ErpColor::primary), isDown() ? 0.08 : 0.04));
  // Content is centred above the selection line's strip whether or not the tab is selected, so
  // selecting it does not move the label up or down.
  const double contentBottom = height() - kLine;
  const double midY = contentBottom / 2;
  int x = kPadH;
  if (!m_item.icon.isNull()) {
    QRect ir(x, int(std::lround(midY - kIcon / 2.0)), kIcon, kIcon);
    p.drawPixmap(ir, ErpIcons::tinted(m_item.icon, ir.size(), fg, devicePixelRatioF()));
  }
  x += kIcon + kTabGap;
  QFont lf = labelFont();
  QFontMetrics fm(lf);
  p.setFont(lf);
  p.setPen(fg);
  int textW = fm.horizontalAdvance(m_item.label);
  p.drawText(QRectF(x, 0, textW + 1, contentBottom), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
             m_item.label);
  x += textW;
  if (m_item.count) {
    x += kTabGap;
    QSize ps = pillSize();
    QRectF pill(x, midY - ps.height() / 2.0, ps.width(), ps.height());
    p.setPen(Qt::NoPen);
    p.setBrush(m_selected ? erpColor(0xFFCFE2FF) : erpColor(0xFFE9ECEF));
    p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.setFont(countFont());
    p.setPen(m_selected ? erpColor(0xFF0A58CA) : erpColor(ErpColor::textSecondary));
    p.drawText(pill, Qt::AlignCenter, countText());
  }
  if (m_selected) p.fillRect(QRectF(0, height() - kLine, width(), kLine), erpColor(ErpColor::primary));
  if (hasFocus()) {
    p.setPen(QPen(withAlphaFraction(erpColor(ErpColor::primary), 0.5), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -kLine - 1), 4, 4);
  }
}

WebTabStrip::WebTabStrip(const QList<WebTabItem> &tabs, const QString &selectedKey,
                         std::function<void(const QString &)> onChanged, QWidget *parent)
    : QWidget(parent), m_selectedKey(selectedKey), m_onChanged(std::move(onChanged)) {
  setObjectName(QStringLiteral("webTabStrip"));
  auto *outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 2); // the 1.5 px line along the bottom
  m_scroll = new QScrollArea(this);
  m_scroll->setFrameShape(QFrame::NoFrame);
  m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_scroll->setWidgetResizable(true);
  m_scroll->viewport()->setAutoFillBackground(false);
  m_row = new QWidget;
  m_row->setAutoFillBackground(false);
  auto *row = new QHBoxLayout(m_row);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  m_scroll->setWidget(m_row);
  outer->addWidget(m_scroll);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  rebuild(tabs);
}

void WebTabStrip::rebuild(const QList<WebTabItem> &tabs) {
  auto *row = static_cast<QHBoxLayout *>(m_row->layout());
  // takeAt also yields the trailing stretch, whose widget() is null; deleting null does nothing.
  while (QLayoutItem *item = row->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  m_tabs.clear();
  int height = 0;
  for (const WebTabItem &item : tabs) {
    auto *tab = new WebTab(item, item.key == m_selectedKey, m_row);
    connect(tab, &QAbstractButton::clicked, this, [this, key = item.key] {
      if (!m_onChanged) return;
      auto changed = m_onChanged; // the owner may rebuild the strip from the callback
      changed(key);
    });
    row->addWidget(tab);
    m_tabs.append(tab);
    height = qMax(height, tab->sizeHint().height());
  }
  // Takes the leftover width of the resizable row, so that a few tabs stay packed at the left.
  row->addStretch(1);
  // The tallest tab sets the height; with an empty list it is 0.
  m_scroll->setFixedHeight(height);
}

void WebTabStrip::setTabs(const QList<WebTabItem> &tabs) { rebuild(tabs); }

// Moves the selection without calling the callback. A key that no tab has leaves none selected,
// but it is kept, so a later setTabs can still match it.
void WebTabStrip::setSelectedKey(const QString &key) {
  m_selectedKey = key;
  for (WebTab *tab : m_tabs) tab->setSelected(tab->item().key == key);
}

WebTab *WebTabStrip::tab(const QString &key) const {
  for (WebTab *t : m_tabs)
    if (t->item().key == key) return t;
  return nullptr;
}

void WebTabStrip::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  p.fillRect(QRectF(0, height() - 1.5, width(), 1.5), erpColor(ErpColor::border));
}
