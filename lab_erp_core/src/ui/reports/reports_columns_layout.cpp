/*
 * Places cells in six columns whose widths depend on the outer width alone, while the height comes
 * from the tallest cell. Measuring (heightForWidth) and placing (setGeometry) both go through
 * widthsFor, so a wrapped text is measured at the width it is later given. The layout owns its
 * QLayoutItems but not the widgets in them, and adding or taking an item clears the cached height.
 */
#include "ui/reports/reports_columns_layout.h"

#include "ui/reports/report_row_widget.h"

#include <QWidget>
#include <algorithm>

ReportsColumnsLayout::ReportsColumnsLayout(QWidget *parent, const QMargins &margins, int spacing) : QLayout(parent) {
  setContentsMargins(margins);
  setSpacing(spacing);
}

// QLayout leaves its items to the subclass. takeAt(0) returns null once the list is empty, which
// ends the loop; the cell widgets stay with their parent.
ReportsColumnsLayout::~ReportsColumnsLayout() {
  while (QLayoutItem *item = takeAt(0)) delete item;
}

void ReportsColumnsLayout::addCell(QWidget *cell, Qt::Alignment alignment) {
  addChildWidget(cell);
  auto *item = new QWidgetItem(cell);
  item->setAlignment(alignment);
  addItem(item);
}

void ReportsColumnsLayout::addItem(QLayoutItem *item) {
  m_items.append(item);
  invalidate();
}

QLayoutItem *ReportsColumnsLayout::takeAt(int index) {
  if (index < 0 || index >= m_items.size()) return nullptr;
  QLayoutItem *item = m_items.takeAt(index);
  invalidate();
  return item;
}

std::array<int, ReportsColumnsLayout::kColumns> ReportsColumnsLayout::widthsFor(int outerWidth) const {
  const QMargins m = contentsMargins();
  // Six columns have five gaps: 1000 px outside with 16 px side margins and 8 px spacing leaves
  // 1000 - 32 - 40 = 928 px to share.
  const int inner = outerWidth - m.left() - m.right() - spacing() * (kColumns - 1);
  return ReportRowWidget::columnWidths(std::max(0, inner));
}

// The cells' widths are the table's; only their heights are their own.
QSize ReportsColumnsLayout::sizeHint() const {
  const QMargins m = contentsMargins();
  int h = 0;
  for (QLayoutItem *item : m_items) h = std::max(h, item->sizeHint().height());
  // The width holds margins and gaps but no cell width, so a long text cannot force the table
  // wider.
  return QSize(m.left() + m.right() + spacing() * (kColumns - 1), h + m.top() + m.bottom());
}

QSize ReportsColumnsLayout::minimumSize() const {
  const QMargins m = contentsMargins();
  int h = 0;
  for (QLayoutItem *item : m_items) h = std::max(h, item->minimumSize().height());
  return QSize(m.left() + m.right() + spacing() * (kColumns - 1), h + m.top() + m.bottom());
}

bool ReportsColumnsLayout::hasHeightForWidth() const {
  return std::any_of(m_items.begin(), m_items.end(), [](QLayoutItem *item) { return item->hasHeightForWidth(); });
}

int ReportsColumnsLayout::heightOfCells(int outerWidth) const {
  const std::array<int, kColumns> widths = widthsFor(outerWidth);
  int h = 0;
  for (int i = 0; i < m_items.size() && i < kColumns; ++i) {
    QLayoutItem *item = m_items[i];
    // A hidden cell adds no height but keeps its column, since widths go by index.
    if (item->isEmpty()) continue;
    const int cell = item->hasHeightForWidth() ? item->heightForWidth(widths[i]) : item->sizeHint().height();
    h = std::max(h, cell);
  }
  return h;
}

int ReportsColumnsLayout::heightForWidth(int width) const {
  if (width != m_cachedWidth) {
    const QMargins m = contentsMargins();
    m_cachedHeight = heightOfCells(width) + m.top() + m.bottom();
    m_cachedWidth = width;
  }
  return m_cachedHeight;
}

void ReportsColumnsLayout::invalidate() {
  // No real width is -1, so the next heightForWidth measures afresh.
  m_cachedWidth = -1;
  QLayout::invalidate();
}

void ReportsColumnsLayout::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  const QRect inner = rect.marginsRemoved(contentsMargins());
  const std::array<int, kColumns> widths = widthsFor(rect.width());
  int x = inner.left();
  for (int i = 0; i < m_items.size() && i < kColumns; ++i) {
    // An item places its widget in the cell by its alignment and size policy.
    m_items[i]->setGeometry(QRect(x, inner.top(), widths[i], inner.height()));
    x += widths[i] + spacing();
  }
}
