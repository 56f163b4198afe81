/*
 * Draws stock movements as fixed-width columns, one row widget for each StockLogRow. setRows hands
 * the held rows, the new rows and buildRow to the base table's showRows, so the look of a row is
 * decided in buildRow alone. Heading and cells take their widths from the same column list, which
 * keeps them lined up.
 */
#include "ui/inventory/stock_log_table.h"

#include "theme/erp_fixed_columns.h"
#include "theme/erp_text_label.h"
#include "theme/erp_colors.h"
#include "theme/status_pill.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
const QList<ErpFixedColumn> &logColumns() {
  static const QList<ErpFixedColumn> list{
      {QStringLiteral("Reagent / Item"), 240, Qt::AlignLeft},
      {QStringLiteral("Movement"), 110, Qt::AlignLeft},
      {QStringLiteral("Qty"), 120, Qt::AlignLeft},
      {QStringLiteral("Batch / Lot"), 150, Qt::AlignLeft},
      {QStringLiteral("Notes"), 260, Qt::AlignLeft},
  };
  return list;
}
// The values index logColumns(), so both must keep the same order: colBatch is 3 and picks the 150
// wide "Batch / Lot" column. A column inserted in only one of them would give the cells after it
// the wrong width.
enum LogColumn { colItem, colMovement, colQuantity, colBatch, colNotes };

ErpTextLabel *text(const QString &value, const ErpTextStyle &style, const QString &objectName) {
  auto *label = new ErpTextLabel(value, style);
  label->setObjectName(objectName);
  label->setToolTip(value);
  return label;
}
} // namespace

StockLogTable::StockLogTable(QWidget *parent)
    : ErpFixedColumnsTable(logColumns(), QStringLiteral("stockLogHeading"), parent) {
  setObjectName(QStringLiteral("stockLogTable"));
}

bool StockLogTable::setRows(const QList<StockLogRow> &rows) {
  return showRows(m_rows, rows, [this](const StockLogRow &r) { return buildRow(r); });
}

QWidget *StockLogTable::buildRow(const StockLogRow &r) {
  QHBoxLayout *line = nullptr;
  QWidget *row = ErpFixedColumns::row(QStringLiteral("stockLogRow"), 48, &line);
  const QList<ErpFixedColumn> &cols = logColumns();
  line->addWidget(
      ErpFixedColumns::cell(cols[colItem], text(r.item, ErpText::cellStrong, QStringLiteral("stockLogItem"))));
  // The colour follows the stockIn flag, not the wording in movement.
  auto *movement = new StatusPill(r.movement, erpColor(r.stockIn ? ErpColor::success : ErpColor::warning));
  movement->setObjectName(QStringLiteral("stockLogMovement"));
  line->addWidget(ErpFixedColumns::cell(cols[colMovement], movement));
  line->addWidget(
      ErpFixedColumns::cell(cols[colQuantity], text(r.quantity, ErpText::cell, QStringLiteral("stockLogQuantity"))));
  line->addWidget(
      ErpFixedColumns::cell(cols[colBatch], text(r.batch, ErpText::cellSecondary, QStringLiteral("stockLogBatch"))));
  line->addWidget(
      ErpFixedColumns::cell(cols[colNotes], text(r.notes, ErpText::cellSecondary, QStringLiteral("stockLogNotes"))));
  // Takes the width left over on the right, so a wide table does not spread the cells.
  line->addStretch(1);
  return row;
}
