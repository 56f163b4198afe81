/*
 * Lays widgets out in a box layout that resizeEvent turns between row and column as the width
 * crosses the breakpoint. The original stretches are kept in layout order so the row can be
 * restored.
 */
#include "theme/erp_responsive_band.h"

#include <QBoxLayout>
#include <QResizeEvent>

ErpResponsiveBand::ErpResponsiveBand(int breakpoint, const QList<std::pair<QWidget *, int>> &parts, int spacing,
                                     QWidget *parent)
    : QWidget(parent), m_breakpoint(breakpoint) {
  m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(spacing);
  for (const auto &[widget, stretch] : parts) {
    // Ignoring the size hint lets the stretch alone set the width: stretches 2 and 1 share 900 as
    // 600 and 300.
    if (stretch > 0) widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Maximum);
    m_layout->addWidget(widget, stretch, Qt::AlignTop);
    m_stretches.append(stretch);
  }
}

bool ErpResponsiveBand::isRow() const { return m_layout->direction() == QBoxLayout::LeftToRight; }

void ErpResponsiveBand::resizeEvent(QResizeEvent *event) {
  const bool row = event->size().width() >= m_breakpoint;
  if (row != isRow()) {
    m_layout->setDirection(row ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    for (int i = 0; i < m_layout->count(); ++i) {
      // In a column a stretch would share out height, so it is cleared there.
      m_layout->setStretch(i, row ? m_stretches[i] : 0);
      m_layout->setAlignment(m_layout->itemAt(i)->widget(), row ? Qt::AlignTop : Qt::Alignment());
    }
  }
  QWidget::resizeEvent(event);
}
