#pragma once
// The "Add Reagent / Consumable Item" form: its fields with the defaults each
// opening starts from, and the map handed to ErpStore::createInventoryItem.
#include "models/json.h"

#include <QString>
#include <optional>

struct InventoryItemFormState {
  QString name;
  QString itemCode;
  QString category = QStringLiteral("Reagents");
  QString unit = QStringLiteral("Packs");
  QString openingStock = QStringLiteral("10");
  QString minAlertStock = QStringLiteral("5");
  QString storageTemperature = QStringLiteral("2-8°C");
  QString supplierName;

  // name, item_code, category, unit, current_stock, min_alert_stock,
  // storage_temperature, supplier_name, texts trimmed; none while the trimmed
  // name is blank. A stock that is not a finite number is sent as 0, an alert
  // level as 5.
  std::optional<Json> body() const;
  bool operator==(const InventoryItemFormState &) const = default;
};
