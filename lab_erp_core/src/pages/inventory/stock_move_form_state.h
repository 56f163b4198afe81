#pragma once
// The stock movement form for one item, in (receipt) or out (usage): its
// texts, its defaults and the map handed to ErpStore::recordStockMovement.
#include "models/inventory_records.h"
#include "models/json.h"

#include <QString>
#include <optional>

struct StockMoveFormState {
  qint64 itemId = 0;
  QString itemName;
  QString unit;
  bool stockIn = true;
  QString quantity = QStringLiteral("1");
  QString batch;
  QString reason;

  // Fresh fields for `item`: quantity "1", no batch, the reason of the direction.
  static StockMoveFormState forItem(const InventoryItemModel &item, bool stockIn);

  QString title() const;         // "Stock In (Receipt) — <name>"
  QString quantityLabel() const; // "Quantity (<unit>)"
  QString recordText() const;    // "Record Receipt" or "Record Usage"

  // inventory_item_id, quantity, batch_number, reason_or_notes; none while
  // the quantity is not a finite number above 0.
  std::optional<Json> body() const;
  bool operator==(const StockMoveFormState &) const = default;
};
