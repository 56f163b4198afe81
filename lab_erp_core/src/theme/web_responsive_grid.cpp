/*
 * Implements a grid of equal-width columns as a Qt layout, with a widget that hosts it. Measuring
 * and placing share doLayout, so the height reported for a width is the height the rows take at
 * that width.
 */
#include "theme/web_responsive_grid.h"

#include <cmath>

// At least one column is enforced here and in setColumns, since doLayout divides by the count and
// steps by it.
ErpEqualGridLayout::ErpEqualGridLayout(int columns, double gap, QWidget *parent)
    : QLayout(parent), m_columns(qMax(1, columns)), m_gap(gap) {
  setContentsMargins(0, 0, 0, 0);
}

// takeAt returns null once the list is empty, which ends the loop. The layout owns its items, not
// the widgets they wrap.
ErpEqualGridLayout::~ErpEqualGridLayout() {
  while (QLayoutItem *item = takeAt(0)) delete item;
}

void ErpEqualGridLayout::setColumns(int columns) {
  m_columns = qMax(1, columns);
  invalidate();
}

void ErpEqualGridLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *ErpEqualGridLayout::itemAt(int index) const {
  return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *ErpEqualGridLayout::takeAt(int index) {
  return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int ErpEqualGridLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

// Each column asks for at most 40 px, so the grid can shrink below its children's minimum: three
// columns, a gap of 12 and a widest minimum of 120 give 40 * 3 + 24 = 144.
QSize ErpEqualGridLayout::minimumSize() const {
  int w = 0;
  for (QLayoutItem *item : m_items) w = qMax(w, item->minimumSize().width());
  int gaps = int(std::ceil(m_gap * (m_columns - 1)));
  return QSize(qMin(w, 40) * m_columns + gaps, 0);
}

// Every column gets the widest child's hint, and the height is measured at the resulting width.
QSize ErpEqualGridLayout::sizeHint() const {
  int w = 0;
  for (QLayoutItem *item : m_items) w = qMax(w, item->sizeHint().width());
  int width = w * m_columns + int(std::ceil(m_gap * (m_columns - 1)));
  return QSize(width, doLayout(QRect(0, 0, width, 0), false));
}

void ErpEqualGridLayout::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  doLayout(rect, true);
}

int ErpEqualGridLayout::doLayout(const QRect &rect, bool apply) const {
  // Clamped at zero for a rect narrower than its gaps.
  const double cellWidth = qMax(0.0, (rect.width() - m_gap * (m_columns - 1)) / m_columns);
  double y = rect.y();
  const int n = int(m_items.size());
  for (int start = 0; start < n; start += m_columns) {
    if (start > 0) y += m_gap;
    int rowHeight = 0;
    for (int i = start; i < qMin(n, start + m_columns); ++i) {
      QLayoutItem *item = m_items[i];
      // Heights are measured at the rounded-down width, the narrowest a cell can get. For 100 px,
      // three columns and a gap of 10, cells are 26.67 wide and come out as 27, 26 and 27.
      int w = int(std::floor(cellWidth));
      int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
      h = qMax(h, item->minimumSize().height());
      rowHeight = qMax(rowHeight, h);
      if (apply) {
        // Cell edges are placed on the exact fractional grid, then rounded.
        int col = i - start;
        int left = int(std::lround(rect.x() + col * (cellWidth + m_gap)));
        int right = int(std::lround(rect.x() + col * (cellWidth + m_gap) + cellWidth));
        // Each item keeps its own height, so shorter ones sit at the top of their row.
        item->setGeometry(QRect(left, int(std::lround(y)), right - left, h));
      }
    }
    y += rowHeight;
  }
  return int(std::ceil(y - rect.y()));
}

WebResponsiveGrid::WebResponsiveGrid(int columns, double gap, const QList<QWidget *> &children, QWidget *parent)
    : QWidget(parent) {
  auto *layout = new ErpEqualGridLayout(columns, gap, this);
  for (QWidget *child : children) layout->addWidget(child);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // Parent layouts consult heightForWidth only when this flag is set.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void WebResponsiveGrid::setColumns(int columns) { static_cast<ErpEqualGridLayout *>(layout())->setColumns(columns); }

int WebResponsiveGrid::columns() const { return static_cast<ErpEqualGridLayout *>(layout())->columns(); }

// Rounds up so a partly filled row counts: 7 children in 3 columns give 9 / 3 = 3, and no children
// give 0.
int WebResponsiveGrid::rowCount() const {
  int n = layout()->count();
  return (n + columns() - 1) / columns();
}
