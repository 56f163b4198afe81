#pragma once
// Reagent and consumable stock with its movements.
#include "models/json.h"
#include "models/record_print.h"

#include <QString>
#include <optional>

struct InventoryItemModel {
  qint64 id = 0;
  QString name;
  std::optional<QString> itemCode;
  QString category = QStringLiteral("Reagents");
  QString unit = QStringLiteral("Packs");
  std::optional<QString> packSize;
  double currentStock = 0.0;  // in units
  double minAlertStock = 5.0; // low-stock alert level
  std::optional<QString> storageTemperature;
  std::optional<QString> supplierName;
  bool isActive = true;

  static InventoryItemModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static InventoryItemModel read(const V &value);
  Json toJson() const;
  bool operator==(const InventoryItemModel &) const = default;
};

// One stock movement in or out.
struct InventoryStockLogModel {
  qint64 id = 0;
  qint64 inventoryItemId = 0;
  std::optional<QString> itemName;           // item.name
  std::optional<QString> itemUnit;           // item.unit
  QString type = QStringLiteral("stock_in"); // "stock_in" or "stock_out"
  double quantity = 0.0;
  std::optional<QString> batchNumber;
  std::optional<QString> expiryDate;
  std::optional<QString> reasonOrNotes;
  std::optional<QString> userName; // user.name: who recorded it
  std::optional<QString> createdAt;

  static InventoryStockLogModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static InventoryStockLogModel read(const V &value);
  Json toJson() const;
  bool operator==(const InventoryStockLogModel &) const = default;
};

void PrintTo(const InventoryItemModel &r, std::ostream *os);
void PrintTo(const InventoryStockLogModel &r, std::ostream *os);
