/*
 * Converts stock items and stock movements between records and JSON. One templated reader per
 * record serves both the program's own tree and simdjson values: it indexes the object's fields,
 * then turns each into a member by the shared conversion rules, with a default where the record
 * has one. fromJson() is that reader applied to the tree, and toJson() writes the same keys back.
 * A key added or renamed therefore has to change in both read() and toJson().
 */
#include "models/inventory_records.h"

#include "models/fast_json.h"
#include "models/json_view.h"

#include "models/record_io.h"

#include <cmath>

using recordio::nestedObject;

namespace {
// Stock levels, alert levels and quantities are counted things: a text that
// overflows ("1e999") reads as the field's default, never as an infinity
// that would turn every later sum and comparison into nonsense.
template <typename V> double finiteAmount(const V &value, double fallback) {
  // The fallback is used twice: asDouble() gets it for its own rules, and the next line applies it
  // again when the number that came back is infinite or NaN.
  const double v = asDouble(value, fallback);
  return std::isfinite(v) ? v : fallback;
}
} // namespace

template <typename V> InventoryItemModel InventoryItemModel::read(const V &value) {
  // The field view is built once and asked for every key. For a simdjson value it refers into the
  // parsed document, so that document must stay alive until the reader returns.
  const auto j = fieldsOf(value);
  InventoryItemModel i;
  i.id = asInt(jsonAt(j, "id"));
  i.name = asStr(jsonAt(j, "name"));
  i.itemCode = asNullableStr(jsonAt(j, "item_code"));
  // The fallbacks here and below repeat the member initialisers in the header. Change both
  // together, or a record read from an object without the key would differ from a freshly
  // constructed one.
  i.category = asStr(jsonAt(j, "category"), QStringLiteral("Reagents"));
  i.unit = asStr(jsonAt(j, "unit"), QStringLiteral("Packs"));
  i.packSize = asNullableStr(jsonAt(j, "pack_size"));
  i.currentStock = finiteAmount(jsonAt(j, "current_stock"), 0.0);
  i.minAlertStock = finiteAmount(jsonAt(j, "min_alert_stock"), 5.0);
  i.storageTemperature = asNullableStr(jsonAt(j, "storage_temperature"));
  i.supplierName = asNullableStr(jsonAt(j, "supplier_name"));
  i.isActive = asBool(jsonAt(j, "is_active"), true);
  return i;
}

InventoryItemModel InventoryItemModel::fromJson(const Json &j) { return read(JsonRef(j)); }

// Every key is written, including those whose optional member is empty, so the object has the same
// shape for each item.
Json InventoryItemModel::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["name"] = jsonText(name);
  j["item_code"] = jsonNullableText(itemCode);
  j["category"] = jsonText(category);
  j["unit"] = jsonText(unit);
  j["pack_size"] = jsonNullableText(packSize);
  j["current_stock"] = currentStock;
  j["min_alert_stock"] = minAlertStock;
  j["storage_temperature"] = jsonNullableText(storageTemperature);
  j["supplier_name"] = jsonNullableText(supplierName);
  j["is_active"] = isActive;
  return j;
}

template <typename V> InventoryStockLogModel InventoryStockLogModel::read(const V &value) {
  const auto j = fieldsOf(value);
  InventoryStockLogModel l;
  l.id = asInt(jsonAt(j, "id"));
  l.inventoryItemId = asInt(jsonAt(j, "inventory_item_id"));
  // The item's name and unit sit in a nested object but are kept as flat members of the movement.
  // The item's id is read from the outer object, not from this one.
  const auto item = nestedObject(j, "item");
  l.itemName = asNullableStr(jsonAt(item, "name"));
  l.itemUnit = asNullableStr(jsonAt(item, "unit"));
  l.type = asStr(jsonAt(j, "type"), QStringLiteral("stock_in"));
  l.quantity = finiteAmount(jsonAt(j, "quantity"), 0.0);
  l.batchNumber = asNullableStr(jsonAt(j, "batch_number"));
  l.expiryDate = asNullableStr(jsonAt(j, "expiry_date"));
  l.reasonOrNotes = asNullableStr(jsonAt(j, "reason_or_notes"));
  l.userName = asNullableStr(jsonAt(nestedObject(j, "user"), "name"));
  l.createdAt = asNullableStr(jsonAt(j, "created_at"));
  return l;
}

InventoryStockLogModel InventoryStockLogModel::fromJson(const Json &j) { return read(JsonRef(j)); }

Json InventoryStockLogModel::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["inventory_item_id"] = inventoryItemId;
  // Rebuilds the nesting that read() flattens. The object is written even when both members are
  // empty, and the same holds for "user" below.
  j["item"] = Json{{"name", jsonNullableText(itemName)}, {"unit", jsonNullableText(itemUnit)}};
  j["type"] = jsonText(type);
  j["quantity"] = quantity;
  j["batch_number"] = jsonNullableText(batchNumber);
  j["expiry_date"] = jsonNullableText(expiryDate);
  j["reason_or_notes"] = jsonNullableText(reasonOrNotes);
  j["user"] = Json{{"name", jsonNullableText(userName)}};
  j["created_at"] = jsonNullableText(createdAt);
  return j;
}

// GoogleTest looks for a function of this name and signature when it prints a value in a failed
// check. Going through toJson() shows the fields under their JSON keys.
void PrintTo(const InventoryItemModel &r, std::ostream *os) { printRecordJson(r.toJson(), os); }
void PrintTo(const InventoryStockLogModel &r, std::ostream *os) { printRecordJson(r.toJson(), os); }

// The readers exist for the program's own tree and for simdjson documents.
template InventoryItemModel InventoryItemModel::read(const JsonRef &);
// The template bodies live in this source file, so other files can link only to the value types
// instantiated here. A further value type needs a line for each of the two records.
template InventoryItemModel InventoryItemModel::read(const SimdValue &);
template InventoryStockLogModel InventoryStockLogModel::read(const JsonRef &);
template InventoryStockLogModel InventoryStockLogModel::read(const SimdValue &);
