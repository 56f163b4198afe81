/*
 * Stacks the heading above a nested layout that holds only the data rows, so clearing the rows
 * leaves the heading alone. showRows() empties that layout before it adds the new rows.
 */
#include "theme/erp_fixed_columns_table.h"

#include <QVBoxLayout>

ErpFixedColumnsTable::ErpFixedColumnsTable(const QList<ErpFixedColumn> &columns, const QString &headingName,
                                           QWidget *parent)
    : QWidget(parent) {
  auto *column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(0);
  column->addWidget(ErpFixedColumns::headingRow(columns, headingName));
  m_rowsColumn = new QVBoxLayout;
  m_rowsColumn->setSpacing(0);
  column->addLayout(m_rowsColumn);
  setMinimumWidth(ErpFixedColumns::tableWidth(columns));
}

void ErpFixedColumnsTable::clearRows() {
  ++m_rebuilds;
  while (QLayoutItem *item = m_rowsColumn->takeAt(0)) {
    // Deletion waits for the event loop, so a row may trigger the rebuild from its own signal
    // handler.
    if (QWidget *w = item->widget()) w->deleteLater();
    delete item;
  }
}

void ErpFixedColumnsTable::addRow(QWidget *row) {
  row->setParent(this);
  m_rowsColumn->addWidget(row);
}
