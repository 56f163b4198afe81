/*
 * Places items left to right and starts a new run when the next one would pass the right edge.
 * Measuring and placing share doLayout(), so the height promised by heightForWidth() matches what
 * setGeometry() does at the same width. Empty items, such as hidden widgets, take neither room nor
 * spacing.
 */
#include "theme/erp_flow_layout.h"

#include <QWidget>
#include <cmath>

ErpFlowLayout::ErpFlowLayout(double spacing, double runSpacing, QWidget *parent)
    : QLayout(parent), m_spacing(int(std::lround(spacing))), m_runSpacing(int(std::lround(runSpacing))) {
  setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items but not the widgets in them; those belong to their parent widget.
ErpFlowLayout::~ErpFlowLayout() {
  while (QLayoutItem *item = takeAt(0)) delete item;
}

void ErpFlowLayout::setAlignRight(bool right) {
  m_alignRight = right;
  invalidate();
}

void ErpFlowLayout::setSpacings(double spacing, double runSpacing) {
  m_spacing = int(std::lround(spacing));
  m_runSpacing = int(std::lround(runSpacing));
  invalidate();
}

void ErpFlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *ErpFlowLayout::itemAt(int index) const {
  return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *ErpFlowLayout::takeAt(int index) {
  return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int ErpFlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

// Only the widest item counts, as the others can wrap below it; heightForWidth() gives the height
// that the wrapping needs.
QSize ErpFlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem *item : m_items)
    if (!item->isEmpty()) size = size.expandedTo(item->minimumSize());
  QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize ErpFlowLayout::sizeHint() const {
  // One run holding everything.
  int w = 0, h = 0, n = 0;
  for (QLayoutItem *item : m_items) {
    if (item->isEmpty()) continue;
    QSize s = item->sizeHint();
    // The first item adds no spacing, so widths 50 and 70 with spacing 8 make 128.
    w += s.width() + (n++ ? m_spacing : 0);
    h = qMax(h, s.height());
  }
  QMargins m = contentsMargins();
  return QSize(w + m.left() + m.right(), h + m.top() + m.bottom());
}

void ErpFlowLayout::setGeometry(const QRect &rect) {
  QLayout::setGeometry(rect);
  doLayout(rect, true);
}

// An item at its preferred size, no wider than a run; one that wraps its
// text takes the height of the narrower width.
QSize ErpFlowLayout::fitted(QLayoutItem *item, int width) {
  const QSize hint = item->sizeHint();
  // A width below 1, as when the margins use up the space, is raised to 1 so the size stays valid.
  if (hint.width() <= width || width < 1) return hint.boundedTo(QSize(qMax(width, 1), QWIDGETSIZE_MAX));
  return QSize(width, item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height());
}

int ErpFlowLayout::doLayout(const QRect &rect, bool apply) const {
  QMargins m = contentsMargins();
  QRect area = rect.marginsRemoved(m);
  struct Run {
    QList<QLayoutItem *> items;
    int width = 0;
    int height = 0;
  };
  QList<Run> runs;
  Run current;
  for (QLayoutItem *item : m_items) {
    if (item->isEmpty()) continue;
    const QSize s = fitted(item, area.width());
    int needed = current.items.isEmpty() ? s.width() : current.width + m_spacing + s.width();
    // With spacing 8 and three items 100 wide in an area of 220, two items need 208 and fit; the
    // third would need 316 and opens a new run. An item alone in its run is never pushed on, so no
    // run is empty.
    if (!current.items.isEmpty() && needed > area.width()) {
      runs.append(current);
      current = Run();
      needed = s.width();
    }
    current.items.append(item);
    current.width = needed;
    current.height = qMax(current.height, s.height());
  }
  if (!current.items.isEmpty()) runs.append(current);

  int y = area.y();
  for (int r = 0; r < runs.size(); ++r) {
    const Run &run = runs[r];
    if (apply) {
      // QRect::right() is the last pixel inside the area, so the edge itself is one further.
      int x = m_alignRight ? area.right() + 1 - run.width : area.x();
      for (QLayoutItem *item : run.items) {
        const QSize s = fitted(item, area.width());
        // Items are centred in their run's height.
        item->setGeometry(QRect(QPoint(x, y + (run.height - s.height()) / 2), s));
        x += s.width() + m_spacing;
      }
    }
    y += run.height + (r + 1 < runs.size() ? m_runSpacing : 0);
  }
  m_runs = int(runs.size());
  return y - area.y() + m.top() + m.bottom();
}
