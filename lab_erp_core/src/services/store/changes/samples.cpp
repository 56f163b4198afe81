// Samples and the reagent inventory: the change rows and their applies.
#include "services/store/changes/store_changes.h"

#include "services/store/store_operations.h"

#include <cmath>

namespace StoreChanges {

namespace {

// Shared by both answer applies, so a created sample and an updated one are read from the answer's
// "sample" record in the same way.
SampleTrackingModel sampleOf(const Json &answer) {
  return SampleTrackingModel::fromJson(asMap(jsonAt(answer, "sample")));
}

} // namespace

// A new sample goes to the front, as the offline apply places it; the cached rows are not searched
// for its id.
void createSampleAnswered(StoreLists &lists, const Json &answer, const Json &) {
  lists.samples.prepend(sampleOf(answer));
}

OfflineResult createSampleOffline(StoreLists &lists, const Json &form, const OfflineContext &context) {
  SampleTrackingModel s;
  // Set before the barcode, whose fallback is built from this id.
  s.id = context.localId;
  // The offline code keeps the id's minus sign: "SMP--1765...".
  s.barcode = asStr(jsonAt(form, "barcode"), QStringLiteral("SMP-") + QString::number(s.id));
  // Patient and report are both nullable, so a sample can be logged without either.
  s.patientId = asNullableInt(jsonAt(form, "patient_id"));
  s.diagnosticReportId = asNullableInt(jsonAt(form, "diagnostic_report_id"));
  s.sampleType = asStr(jsonAt(form, "sample_type"), QStringLiteral("Blood EDTA"));
  s.containerType = asNullableStr(jsonAt(form, "container_type"));
  s.notes = asNullableStr(jsonAt(form, "notes"));
  // Time, collector and status come from the context and a fixed value, not from the form: a
  // sample logged offline starts as collected, whatever status the form may carry.
  s.collectedAt = context.stamp();
  s.collectedBy = context.recorder;
  s.status = QStringLiteral("collected");
  lists.samples.prepend(s);
  return {};
}

// Replaces the cached row whole, in its own place, so the list order holds. A sample the cache
// does not hold is not added.
void sampleStatusAnswered(StoreLists &lists, const Json &answer, const Json &) {
  const SampleTrackingModel updated = sampleOf(answer);
  for (qsizetype i = 0; i < lists.samples.size(); ++i)
    if (lists.samples.at(i).id == updated.id) lists.samples.replace(i, updated);
}

OfflineResult sampleStatusOffline(StoreLists &lists, const Json &payload, const OfflineContext &) {
  const qint64 id = idIn(payload, "sample_id");
  const QString status = asStr(jsonAt(payload, "status"));
  // Only the status is handed to copyWith, and the row keeps its position. With an unknown id the
  // loop changes nothing and the result is the same as after a match.
  for (qsizetype i = 0; i < lists.samples.size(); ++i)
    if (lists.samples.at(i).id == id) lists.samples.replace(i, lists.samples.at(i).copyWith(status));
  return {};
}

// Adds the item at the front of the cached list. Unlike a stock movement, it writes no stock log
// for the opening level.
OfflineResult createInventoryItemOffline(StoreLists &lists, const Json &form, const OfflineContext &context) {
  InventoryItemModel item;
  item.id = context.localId;
  item.name = asStr(jsonAt(form, "name"));
  item.itemCode = asNullableStr(jsonAt(form, "item_code"));
  item.category = asStr(jsonAt(form, "category"), QStringLiteral("Reagents"));
  item.unit = asStr(jsonAt(form, "unit"), QStringLiteral("Packs"));
  item.packSize = asNullableStr(jsonAt(form, "pack_size"));
  const double stock = asDouble(jsonAt(form, "current_stock"));
  // The 5.0 is needed twice: here for a form without an alert level, and below for a level that is
  // given but not finite.
  const double alert = asDouble(jsonAt(form, "min_alert_stock"), 5.0);
  // NaN or infinity must not enter the cache, since later movements add to and subtract from this
  // figure; such a stock starts at 0.
  item.currentStock = std::isfinite(stock) ? stock : 0.0;
  item.minAlertStock = std::isfinite(alert) ? alert : 5.0;
  item.storageTemperature = asNullableStr(jsonAt(form, "storage_temperature"));
  item.supplierName = asNullableStr(jsonAt(form, "supplier_name"));
  item.isActive = true;
  lists.inventoryItems.prepend(item);
  return {};
}

// Moves the cached level if the item is known and writes a log row in either case. For an item not
// in the cache the log keeps the item id, but its name and unit are left unset.
OfflineResult stockMovementOffline(StoreLists &lists, const Json &payload, const OfflineContext &context) {
  const bool stockIn = asBool(jsonAt(payload, "is_stock_in"));
  const qint64 itemId = asInt(jsonAt(payload, "inventory_item_id"));
  // Only a finite quantity moves the cached stock.
  const double rawQuantity = asDouble(jsonAt(payload, "quantity"));
  // A quantity that is not finite becomes 0, so the level stays put and the log row below records
  // 0 too.
  const double quantity = std::isfinite(rawQuantity) ? rawQuantity : 0.0;

  InventoryStockLogModel log;
  log.id = context.localId;
  log.inventoryItemId = itemId;
  if (const qsizetype i = indexOfId(lists.inventoryItems, itemId); i >= 0) {
    // A working copy: the level is changed on it and the whole item is then put back at the same
    // index.
    InventoryItemModel moved = lists.inventoryItems.at(i);
    // The cached level never goes below nothing, and a sum past the largest
    // number keeps the level it had; the server's figure replaces it at the
    // next fetch.
    const double level = stockIn ? moved.currentStock + quantity : moved.currentStock - quantity;
    // The finite test comes first because positive infinity would also pass level > 0. From a
    // stock of 3, taking out 5 gives -2 and is stored as 0, while putting in 5 gives 8.
    moved.currentStock = !std::isfinite(level) ? moved.currentStock : level > 0 ? level : 0.0;
    // Name and unit are copied into the log before the item is moved from in the replace below.
    log.itemName = moved.name;
    log.itemUnit = moved.unit;
    lists.inventoryItems.replace(i, std::move(moved));
  }
  log.type = stockIn ? QStringLiteral("stock_in") : QStringLiteral("stock_out");
  // The quantity asked for, not the change in level: taking 5 from a stock of 3 logs 5 although
  // the level falls by only 3.
  log.quantity = quantity;
  log.batchNumber = asNullableStr(jsonAt(payload, "batch_number"));
  log.expiryDate = asNullableStr(jsonAt(payload, "expiry_date"));
  log.reasonOrNotes = asNullableStr(jsonAt(payload, "reason_or_notes"));
  log.userName = context.recorder;
  log.createdAt = context.stamp();
  lists.stockLogs.prepend(log);
  return {};
}

// clang-format off
const Change createSample{.type = StoreOps::Type::createSample, .success = "Sample Logged", .answered = "Sample logged.",
    .failure = "Save Failed", .offline = "Sample Logged (Offline)",
    .offlineText = "Logged locally on computer. Queued for sync.", .answerRecord = "sample",
    .recountsDashboard = false, .answerApply = createSampleAnswered, .offlineApply = createSampleOffline};
// Both applies only touch rows already cached: online the answer's whole record replaces the row,
// offline just its status changes.
const Change updateSampleStatus{.type = StoreOps::Type::updateSampleStatus, .success = "Sample Updated",
    .answered = "Sample updated.", .failure = "Update Failed", .offline = "Sample Updated (Offline)",
    .offlineText = "Updated locally on computer. Queued for sync.", .answerRecord = "sample",
    .recountsDashboard = false, .answerApply = sampleStatusAnswered, .offlineApply = sampleStatusOffline};
// The inventory rows set no answerApply, unlike the sample rows above; they name the inventory
// refetch instead.
const Change createInventoryItem{.type = StoreOps::Type::createInventoryItem, .success = "Inventory Item Saved",
    .answered = "Inventory item added.", .failure = "Save Failed", .offline = "Inventory Item Saved (Offline)",
    .offlineText = Said::savedLocally, .refetch = Refetch::inventory, .offlineApply = createInventoryItemOffline};
const Change stockMovement{.type = StoreOps::Type::stockMovement, .success = "Stock Updated",
    .answered = "Stock updated.", .failure = "Update Failed", .offline = "Stock Updated (Offline)",
    .offlineText = Said::savedLocally, .refetch = Refetch::inventory, .offlineApply = stockMovementOffline};
// clang-format on

} // namespace StoreChanges
