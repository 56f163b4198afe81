// Sample tracking and the reagent inventory: the two fetches, logging a
// sample and moving it along its pipeline, adding a stock item and recording
// a movement of stock in or out, each with its offline path.
#include "services/store/erp_store.h"
#include "services/store/changes/store_changes.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"

#include "services/async_util.h"
#include "services/store/store_merge.h"

namespace {

using StoreMerge::listOf;

} // namespace

// ---------------------------------------------------------------------------
// Samples

QCoro::Task<> ErpStore::fetchSamples() {
  const FetchTurn asked = fetchTurn(ListFetch::samples);
  QCoro::Task<Json> request = m_api->get(StoreOps::pathOf(StoreOps::Reads::samples),
                                         StoreOps::queryOf(StoreOps::Reads::samples), m_limits.shortRequest);
  ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(r, {"samples"});
  if (r.answered()) {
    setOnline();
    QList<SampleTrackingModel> samples =
        StoreMerge::localOnTop(listOf<SampleTrackingModel>(jsonAt(r.answer, "samples")), m_lists.samples);
    keepChangesIn(samples, &StoreLists::samples, asked, StoreOps::Kind::sample);
    m_lists.samples = std::move(samples);
    Async::startDetached(persistLocalDatabase());
  } else if (r.unreachable()) {
    setOffline();
  }
  // A rejection changes nothing here, not even the error message.
  notify();
}

QCoro::Task<bool> ErpStore::createSample(Json form) {
  QCoro::Task<bool> run = change(StoreChanges::createSample, std::move(form));
  co_return co_await std::move(run);
}

QCoro::Task<bool> ErpStore::updateSampleStatus(qint64 sampleId, QString status) {
  // A sample made offline is named by its local id; the replay maps it to
  // the server's id once its create has gone.
  Json payload = Json::object();
  payload["sample_id"] = sampleId;
  payload["status"] = jsonText(status);
  QCoro::Task<bool> run = change(StoreChanges::updateSampleStatus, std::move(payload));
  co_return co_await std::move(run);
}

// ---------------------------------------------------------------------------
// Inventory

QCoro::Task<> ErpStore::fetchInventory() {
  const FetchTurn asked = fetchTurn(ListFetch::inventory);
  QCoro::Task<Json> request = m_api->get(StoreOps::pathOf(StoreOps::Reads::inventory), {}, m_limits.shortRequest);
  ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(r, {"items", "stock_logs"});
  if (r.answered()) {
    setOnline();
    QList<InventoryItemModel> items =
        StoreMerge::localOnTop(listOf<InventoryItemModel>(jsonAt(r.answer, "items")), m_lists.inventoryItems);
    QList<InventoryStockLogModel> logs =
        StoreMerge::localOnTop(listOf<InventoryStockLogModel>(jsonAt(r.answer, "stock_logs")), m_lists.stockLogs);
    keepChangesIn(items, &StoreLists::inventoryItems, asked, StoreOps::Kind::inventoryItem);
    keepChangesIn(logs, &StoreLists::stockLogs, asked);
    m_lists.inventoryItems = std::move(items);
    m_lists.stockLogs = std::move(logs);
    Async::startDetached(persistLocalDatabase());
  } else if (r.unreachable()) {
    setOffline();
  } else {
    m_errorMessage = r.message;
  }
  notify();
}

QCoro::Task<bool> ErpStore::createInventoryItem(Json form) {
  QCoro::Task<bool> run = change(StoreChanges::createInventoryItem, std::move(form));
  co_return co_await std::move(run);
}

QCoro::Task<bool> ErpStore::recordStockMovement(Json form, bool stockIn) {
  if (!form.is_object()) form = Json::object();
  // The direction is queued beside the form's entries.
  Json payload = Json::object();
  payload["is_stock_in"] = stockIn;
  for (const auto &[key, value] : form.items())
    if (key != "is_stock_in") payload[key] = value;
  QCoro::Task<bool> run = change(StoreChanges::stockMovement, std::move(payload));
  co_return co_await std::move(run);
}
