#pragma once
// The stock movement audit trail: item, direction, quantity, batch and notes
// of every movement in the store's order.
#include "pages/inventory/inventory_screen_state.h"
#include "theme/erp_fixed_columns_table.h"

#include <QList>

class StockLogTable final : public ErpFixedColumnsTable {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(StockLogTable)
public:
  explicit StockLogTable(QWidget *parent = nullptr);

  bool setRows(const QList<StockLogRow> &rows);
  const QList<StockLogRow> &rows() const { return m_rows; }

private:
  QWidget *buildRow(const StockLogRow &row);

  QList<StockLogRow> m_rows;
};
