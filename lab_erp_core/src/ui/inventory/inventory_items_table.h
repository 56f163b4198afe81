#pragma once
// The inventory's items table: code, name, category, stock (red when low),
// storage temperature, status and the two quick-movement buttons of each row.
// Rows are rebuilt only when their values change.
#include "pages/inventory/inventory_screen_state.h"
#include "theme/erp_fixed_columns_table.h"

#include <QList>
#include <functional>

class InventoryItemsTable final : public ErpFixedColumnsTable {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(InventoryItemsTable)
public:
  // `move` opens the movement dialog for the item with that id, in or out.
  explicit InventoryItemsTable(std::function<void(qint64 id, bool stockIn)> move, QWidget *parent = nullptr);

  bool setRows(const QList<InventoryItemRow> &rows);
  const QList<InventoryItemRow> &rows() const { return m_rows; }

private:
  QWidget *buildRow(const InventoryItemRow &row);

  std::function<void(qint64, bool)> m_move;
  QList<InventoryItemRow> m_rows;
};
