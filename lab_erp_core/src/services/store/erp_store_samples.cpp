// Sample tracking and the reagent inventory: the two fetches, logging a
// sample and moving it along its pipeline, adding a stock item and recording
// a movement of stock in or out, each with its offline path.
#include "services/store/erp_store.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"

#include "models/clock.h"
#include "services/async_util.h"
#include "services/store/store_merge.h"

#include <cmath>

namespace {

using StoreMerge::listOf;

} // namespace

// ---------------------------------------------------------------------------
// Samples

QCoro::Task<> ErpStore::fetchSamples() {
  const FetchTurn asked = fetchTurn(ListFetch::samples);
  QCoro::Task<Json> request =
      m_api->get(QStringLiteral("/samples"), QueryParams{{QStringLiteral("per_page"), QStringLiteral("60")}},
                 m_limits.shortRequest);
  ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(r, {"samples"});
  if (r.answered()) {
    setOnline();
    m_lists.samples = StoreMerge::localOnTop(listOf<SampleTrackingModel>(jsonAt(r.answer, "samples")), m_lists.samples);
    Async::startDetached(persistLocalDatabase());
  } else if (r.unreachable()) {
    setOffline();
  }
  // A rejection changes nothing here, not even the error message.
  notify();
}

QCoro::Task<bool> ErpStore::createSample(Json form) {
  if (!form.is_object()) form = Json::object();
  QCoro::Task<Json> request = sendOnline(QStringLiteral("create_sample"), form);
  ServerOutcome r = co_await attempt(std::move(request));
  requireRecord(r, "sample", QStringLiteral("sample"));
  if (r.answered()) {
    setOnline();
    QList<SampleTrackingModel> samples = m_lists.samples;
    samples.prepend(SampleTrackingModel::fromJson(asMap(jsonAt(r.answer, "sample"))));
    m_lists.samples = std::move(samples);
    recordSuccess(QStringLiteral("Sample Logged"), answerMessage(r.answer, QStringLiteral("Sample logged.")));
    Async::startDetached(persistLocalDatabase());
    notify();
    co_return true;
  }
  if (endedByRejection(r, QStringLiteral("Save Failed"))) co_return false;
  setOffline();
  SampleTrackingModel s;
  s.id = newLocalId();
  // The offline code keeps the id's minus sign: "SMP--1765...".
  s.barcode = asStr(jsonAt(form, "barcode"), QStringLiteral("SMP-") + QString::number(s.id));
  s.patientId = asNullableInt(jsonAt(form, "patient_id"));
  s.diagnosticReportId = asNullableInt(jsonAt(form, "diagnostic_report_id"));
  s.sampleType = asStr(jsonAt(form, "sample_type"), QStringLiteral("Blood EDTA"));
  s.containerType = asNullableStr(jsonAt(form, "container_type"));
  s.notes = asNullableStr(jsonAt(form, "notes"));
  s.collectedAt = Clock::nowIso();
  s.collectedBy = recorderName();
  s.status = QStringLiteral("collected");
  QCoro::Task<bool> queue =
      queueOfflineAction(r, QStringLiteral("Save Failed"), QStringLiteral("create_sample"), form, s.id);
  if (!co_await std::move(queue)) co_return false;
  QList<SampleTrackingModel> samples = m_lists.samples;
  samples.prepend(s);
  m_lists.samples = std::move(samples);
  QCoro::Task<> finish = finishOffline(QStringLiteral("Sample Logged (Offline)"),
                                       QStringLiteral("Logged locally on computer. Queued for sync."), false);
  co_await std::move(finish);
  co_return true;
}

QCoro::Task<bool> ErpStore::updateSampleStatus(qint64 sampleId, QString status) {
  // A sample made offline is named by its local id; the replay maps it to
  // the server's id once its create has gone.
  Json payload = Json::object();
  payload["sample_id"] = sampleId;
  payload["status"] = jsonText(status);
  QCoro::Task<Json> request = sendOnline(QStringLiteral("update_sample_status"), payload);
  ServerOutcome r = co_await attempt(std::move(request));
  requireRecord(r, "sample", QStringLiteral("sample"));
  if (r.answered()) {
    setOnline();
    const SampleTrackingModel updated = SampleTrackingModel::fromJson(asMap(jsonAt(r.answer, "sample")));
    QList<SampleTrackingModel> samples = m_lists.samples;
    for (SampleTrackingModel &s : samples)
      if (s.id == updated.id) s = updated;
    m_lists.samples = std::move(samples);
    recordSuccess(QStringLiteral("Sample Updated"), answerMessage(r.answer, QStringLiteral("Sample updated.")));
    Async::startDetached(persistLocalDatabase());
    notify();
    co_return true;
  }
  if (endedByRejection(r, QStringLiteral("Update Failed"))) co_return false;
  setOffline();
  QCoro::Task<bool> queue =
      queueOfflineAction(r, QStringLiteral("Update Failed"), QStringLiteral("update_sample_status"), std::move(payload));
  if (!co_await std::move(queue)) co_return false;
  QList<SampleTrackingModel> samples = m_lists.samples;
  for (SampleTrackingModel &s : samples)
    if (s.id == sampleId) s = s.copyWith(status);
  m_lists.samples = std::move(samples);
  QCoro::Task<> finish = finishOffline(QStringLiteral("Sample Updated (Offline)"),
                                       QStringLiteral("Updated locally on computer. Queued for sync."), false);
  co_await std::move(finish);
  co_return true;
}

// ---------------------------------------------------------------------------
// Inventory

QCoro::Task<> ErpStore::fetchInventory() {
  const FetchTurn asked = fetchTurn(ListFetch::inventory);
  QCoro::Task<Json> request = m_api->get(QStringLiteral("/inventory"), {}, m_limits.shortRequest);
  ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(r, {"items", "stock_logs"});
  if (r.answered()) {
    setOnline();
    m_lists.inventoryItems =
        StoreMerge::localOnTop(listOf<InventoryItemModel>(jsonAt(r.answer, "items")), m_lists.inventoryItems);
    m_lists.stockLogs =
        StoreMerge::localOnTop(listOf<InventoryStockLogModel>(jsonAt(r.answer, "stock_logs")), m_lists.stockLogs);
    Async::startDetached(persistLocalDatabase());
  } else if (r.unreachable()) {
    setOffline();
  } else {
    m_errorMessage = r.message;
  }
  notify();
}

QCoro::Task<bool> ErpStore::createInventoryItem(Json form) {
  if (!form.is_object()) form = Json::object();
  QCoro::Task<Json> request = sendOnline(QStringLiteral("create_inventory_item"), form);
  const ServerOutcome r = co_await attempt(std::move(request));
  if (r.answered()) {
    QCoro::Task<bool> done = endAnswered(
        QStringLiteral("Inventory Item Saved"), answerMessage(r.answer, QStringLiteral("Inventory item added.")),
        [this] { return fetchInventory(); });
    co_return co_await std::move(done);
  }
  if (endedByRejection(r, QStringLiteral("Save Failed"))) co_return false;
  setOffline();
  InventoryItemModel item;
  item.id = newLocalId();
  item.name = asStr(jsonAt(form, "name"));
  item.itemCode = asNullableStr(jsonAt(form, "item_code"));
  item.category = asStr(jsonAt(form, "category"), QStringLiteral("Reagents"));
  item.unit = asStr(jsonAt(form, "unit"), QStringLiteral("Packs"));
  item.packSize = asNullableStr(jsonAt(form, "pack_size"));
  const double stock = asDouble(jsonAt(form, "current_stock"));
  const double alert = asDouble(jsonAt(form, "min_alert_stock"), 5.0);
  item.currentStock = std::isfinite(stock) ? stock : 0.0;
  item.minAlertStock = std::isfinite(alert) ? alert : 5.0;
  item.storageTemperature = asNullableStr(jsonAt(form, "storage_temperature"));
  item.supplierName = asNullableStr(jsonAt(form, "supplier_name"));
  item.isActive = true;
  QCoro::Task<bool> queue =
      queueOfflineAction(r, QStringLiteral("Save Failed"), QStringLiteral("create_inventory_item"), form, item.id);
  if (!co_await std::move(queue)) co_return false;
  m_lists.inventoryItems.prepend(item);
  QCoro::Task<> finish = finishOffline(QStringLiteral("Inventory Item Saved (Offline)"),
                                       QStringLiteral("Saved locally on computer. Queued for sync."), true);
  co_await std::move(finish);
  co_return true;
}

QCoro::Task<bool> ErpStore::recordStockMovement(Json form, bool stockIn) {
  if (!form.is_object()) form = Json::object();
  // The direction is queued beside the form's entries.
  Json payload = Json::object();
  payload["is_stock_in"] = stockIn;
  for (const auto &[key, value] : form.items())
    if (key != "is_stock_in") payload[key] = value;
  QCoro::Task<Json> request = sendOnline(QStringLiteral("stock_movement"), payload);
  const ServerOutcome r = co_await attempt(std::move(request));
  if (r.answered()) {
    QCoro::Task<bool> done = endAnswered(
        QStringLiteral("Stock Updated"), answerMessage(r.answer, QStringLiteral("Stock updated.")),
        [this] { return fetchInventory(); });
    co_return co_await std::move(done);
  }
  if (endedByRejection(r, QStringLiteral("Update Failed"))) co_return false;
  setOffline();
  QCoro::Task<bool> queue =
      queueOfflineAction(r, QStringLiteral("Update Failed"), QStringLiteral("stock_movement"), std::move(payload));
  if (!co_await std::move(queue)) co_return false;

  const qint64 itemId = asInt(jsonAt(form, "inventory_item_id"));
  // Only a finite quantity moves the cached stock.
  const double rawQuantity = asDouble(jsonAt(form, "quantity"));
  const double quantity = std::isfinite(rawQuantity) ? rawQuantity : 0.0;

  InventoryStockLogModel log;
  log.id = newLocalId();
  log.inventoryItemId = itemId;
  for (InventoryItemModel &item : m_lists.inventoryItems) {
    if (item.id != itemId) continue;
    // The cached level never goes below nothing; the server's figure
    // replaces it at the next fetch.
    // A sum past the largest number keeps the level it had.
    const double level = stockIn ? item.currentStock + quantity : item.currentStock - quantity;
    InventoryItemModel moved = item;
    moved.currentStock = !std::isfinite(level) ? item.currentStock : level > 0 ? level : 0.0;
    log.itemName = item.name;
    log.itemUnit = item.unit;
    item = moved;
    break;
  }
  log.type = stockIn ? QStringLiteral("stock_in") : QStringLiteral("stock_out");
  log.quantity = quantity;
  log.batchNumber = asNullableStr(jsonAt(form, "batch_number"));
  log.expiryDate = asNullableStr(jsonAt(form, "expiry_date"));
  log.reasonOrNotes = asNullableStr(jsonAt(form, "reason_or_notes"));
  log.userName = recorderName();
  log.createdAt = Clock::nowIso();
  m_lists.stockLogs.prepend(log);
  QCoro::Task<> finish = finishOffline(QStringLiteral("Stock Updated (Offline)"),
                                       QStringLiteral("Saved locally on computer. Queued for sync."), true);
  co_await std::move(finish);
  co_return true;
}
