#include "theme/web_tab_strip.h"

#include "theme/erp_data_table_scroll.h"
#include "theme/erp_icons.h"
#include "theme/erp_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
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

QSize WebTab::pillSize() const {
  if (!m_item.count) return {};
  QFontMetrics fm(countFont());
  return QSize(fm.horizontalAdvance(countText()) + 14, int(std::ceil(fm.height() + 3)));
}

QSize WebTab::sizeHint() const {
  QFontMetrics fm(labelFont());
  int w = kPadH + kIcon + kTabGap + fm.horizontalAdvance(m_item.label) + kPadH;
  int h = qMax(kIcon, fm.height());
  if (m_item.count) {
    w += kTabGap + pillSize().width();
    h = qMax(h, pillSize().height());
  }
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
  auto *outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 2); // the 1.5 px line along the bottom
  outer->setSpacing(4);
  m_left = new ErpTableScrollArrow(false, this);
  m_left->setObjectName(QStringLiteral("tabStripLeft"));
  m_left->setToolTip(QStringLiteral("Scroll tabs left"));
  m_left->setAccessibleName(QStringLiteral("Scroll tabs left"));
  m_left->setFocusPolicy(Qt::NoFocus);
  m_right = new ErpTableScrollArrow(true, this);
  m_right->setObjectName(QStringLiteral("tabStripRight"));
  m_right->setToolTip(QStringLiteral("Scroll tabs right"));
  m_right->setAccessibleName(QStringLiteral("Scroll tabs right"));
  m_right->setFocusPolicy(Qt::NoFocus);
  connect(m_left, &QAbstractButton::clicked, this, [this] { scrollBy(-m_scroll->viewport()->width() / 2); });
  connect(m_right, &QAbstractButton::clicked, this, [this] { scrollBy(m_scroll->viewport()->width() / 2); });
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
  m_scroll->viewport()->installEventFilter(this);
  outer->addWidget(m_left, 0, Qt::AlignVCenter);
  outer->addWidget(m_scroll, 1);
  outer->addWidget(m_right, 0, Qt::AlignVCenter);
  QScrollBar *bar = m_scroll->horizontalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, [this] { syncArrows(); });
  connect(bar, &QScrollBar::valueChanged, this, [this] { syncArrows(); });
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  rebuild(tabs);
  syncArrows();
}

bool WebTabStrip::overflows() const { return m_scroll->horizontalScrollBar()->maximum() > 0; }

void WebTabStrip::scrollBy(int delta) {
  QScrollBar *bar = m_scroll->horizontalScrollBar();
  bar->setValue(std::clamp(bar->value() + delta, 0, bar->maximum()));
}

void WebTabStrip::syncArrows() {
  const QScrollBar *bar = m_scroll->horizontalScrollBar();
  const bool scrolls = bar->maximum() > 0;
  m_left->setVisible(scrolls);
  m_right->setVisible(scrolls);
  m_left->setEnabled(bar->value() > 0);
  m_right->setEnabled(bar->value() < bar->maximum());
  m_left->setCursor(m_left->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  m_right->setCursor(m_right->isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void WebTabStrip::revealSelected() {
  // After the pending layouts, so the tab's place and the range are final.
  QTimer::singleShot(0, this, [this] {
    if (WebTab *t = tab(m_selectedKey)) m_scroll->ensureWidgetVisible(t, 0, 0);
  });
}

void WebTabStrip::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  revealSelected();
}

void WebTabStrip::showEvent(QShowEvent *event) {
  QWidget::showEvent(event);
  revealSelected();
}

bool WebTabStrip::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel && overflows()) {
    auto *wheel = static_cast<QWheelEvent *>(event);
    const QPoint d = wheel->angleDelta();
    const int step = std::abs(d.x()) > std::abs(d.y()) ? d.x() : d.y();
    if (step != 0) {
      scrollBy(-step);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void WebTabStrip::rebuild(const QList<WebTabItem> &tabs) {
  auto *row = static_cast<QHBoxLayout *>(m_row->layout());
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
  row->addStretch(1);
  m_scroll->setFixedHeight(height);
  revealSelected();
}

void WebTabStrip::setTabs(const QList<WebTabItem> &tabs) { rebuild(tabs); }

void WebTabStrip::setSelectedKey(const QString &key) {
  m_selectedKey = key;
  for (WebTab *tab : m_tabs) tab->setSelected(tab->item().key == key);
  revealSelected();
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
