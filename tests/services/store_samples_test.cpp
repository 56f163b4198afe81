// Samples and inventory: each operation's request, the answered, offline and
// rejected paths, the merge with records made offline, the stock floor and
// the replay of records made offline and then changed.
#include "support/store_fixture.h"

#include "models/clock.h"

#include <functional>

using A = ErpStoreTestAccess;

namespace {

// Fixed instant, down to the millisecond, for the tests that check ids and timestamps. It must
// stay above the next constant, which is computed from it.
const QDateTime kSamplesNow(QDate(2026, 3, 7), QTime(10, 15, 30, 123));
// The id a record made offline gets: the clock's milliseconds since the epoch, negated. Being
// negative, it cannot collide with the positive ids the stubbed server hands out.
const qint64 kLocalId = -kSamplesNow.toMSecsSinceEpoch();

// The status defaults to "collected", which several tests rely on when they check that a sample
// was left alone.
SampleTrackingModel sample(qint64 id, const char *barcode, const char *status = "collected") {
  return SampleTrackingModel::fromJson({{"id", id}, {"barcode", barcode}, {"status", status}});
}

// The unit is fixed at "ml"; the offline stock test expects to find it copied into the log entry.
InventoryItemModel item(qint64 id, const char *name, double stock) {
  return InventoryItemModel::fromJson({{"id", id}, {"name", name}, {"unit", "ml"}, {"current_stock", stock}});
}

// Starts from an explicit array so that an empty list becomes [] and not null, since a
// default-constructed Json would be null.
template <typename T> Json arrayOf(const QList<T> &list) {
  Json a = Json::array();
  for (const T &r : list) a.push_back(r.toJson());
  return a;
}

// Works on any record with an id; the tests also use it for inventory items and stock logs.
// Comparing the whole list checks order, size and duplicates at once.
template <typename T> QList<qint64> sampleIdsOf(const QList<T> &list) {
  QList<qint64> ids;
  for (const T &r : list) ids << r.id;
  return ids;
}

// "METHOD /path?query body" of each request, without the API prefix.
QStringList sentLines(const TestServer &server) {
  QStringList out;
  for (const TestServer::Request &r : server.requests()) {
    // Skips the seven characters of "/api/v1", so "/api/v1/samples" becomes "/samples".
    QString line = QString::fromStdString(r.method) + QLatin1Char(' ') + QString::fromStdString(r.path).mid(7);
    if (!r.rawQuery.empty()) line += QLatin1Char('?') + QString::fromStdString(r.rawQuery);
    // The body is kept as the raw text sent, so comparisons also pin the key order and the number
    // format, such as 0.0 against 0.
    if (!r.body.empty()) line += QLatin1Char(' ') + QString::fromStdString(r.body);
    out << line;
  }
  return out;
}

} // namespace

class StoreSamples : public StoreOpsFixture {
protected:
  // Loads the three lists through the store's bootstrap path. All three keys are always passed, so
  // a list left out is loaded as empty; tests that seed inside a loop depend on this to drop what
  // the previous pass left.
  void seed(const QList<SampleTrackingModel> &samples, const QList<InventoryItemModel> &items = {},
            const QList<InventoryStockLogModel> &logs = {}) {
    A::applyBootstrapMap(
        *store, {{"samples", arrayOf(samples)}, {"inventory_items", arrayOf(items)}, {"stock_logs", arrayOf(logs)}});
  }
};

// ---- Requests ------------------------------------------------------------------

TEST_F(StoreSamples, EachOperationSendsItsRequest) {
  signIn();
  // The fetches find empty lists.
  server.setFallback([](const TestServer::Request &r) {
    // One GET answer carries the keys of both fetches, so the same fallback serves samples and
    // inventory. Changes get an empty object, which still counts as accepted.
    return TestServer::json(
        200, r.method == "GET"
                 ? Json{{"samples", Json::array()}, {"items", Json::array()}, {"stock_logs", Json::array()}}
                 : Json::object());
  });
  struct Case {
    const char *name;
    std::function<void(ErpStore &)> run;
    // The full request list in order. Sample changes send a single request, while the inventory
    // changes are followed by a GET of the inventory.
    QStringList sent;
  };
  const std::vector<Case> cases = {
      {"fetch samples", [](ErpStore &s) { testenv::run(s.fetchSamples()); }, {"GET /samples?per_page=60"}},
      {"log a sample",
       [](ErpStore &s) {
         testenv::run(s.createSample({{"patient_id", 4}, {"sample_type", "Urine"}, {"notes", "fasting"}}));
       },
       {R"(POST /samples {"patient_id":4,"sample_type":"Urine","notes":"fasting"})"}},
      {"move a sample",
       [](ErpStore &s) { testenv::run(s.updateSampleStatus(12, "processing")); },
       {R"(PUT /samples/12/status {"status":"processing"})"}},
      {"fetch inventory", [](ErpStore &s) { testenv::run(s.fetchInventory()); }, {"GET /inventory"}},
      {"add an item",
       [](ErpStore &s) {
         testenv::run(s.createInventoryItem(
             {{"name", "CBC reagent"}, {"item_code", "R-1"}, {"current_stock", 0.0}, {"min_alert_stock", 5.0}}));
       },
       {R"(POST /inventory/items {"name":"CBC reagent","item_code":"R-1","current_stock":0.0,"min_alert_stock":5.0})",
        "GET /inventory"}},
      {"stock in",
       [](ErpStore &s) {
         // The second argument picks the path, stock-in or stock-out. Online it does not appear in
         // the body, unlike in the queued form, where is_stock_in has to be stored.
         testenv::run(
             s.recordStockMovement({{"inventory_item_id", 3}, {"quantity", 2.5}, {"batch_number", "B7"}}, true));
       },
       {R"(POST /inventory/stock-in {"inventory_item_id":3,"quantity":2.5,"batch_number":"B7"})", "GET /inventory"}},
      {"stock out",
       [](ErpStore &s) {
         testenv::run(
             s.recordStockMovement({{"inventory_item_id", 3}, {"quantity", 1}, {"reason_or_notes", "used"}}, false));
       },
       {R"(POST /inventory/stock-out {"inventory_item_id":3,"quantity":1,"reason_or_notes":"used"})",
        "GET /inventory"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the list would still hold the requests of sign-in or of the case before.
    server.clearRequests();
    c.run(*store);
    EXPECT_EQ(sentLines(server), c.sent);
    // An accepted change must leave no trace of the offline path: neither the flag nor a queued
    // action, which would send the change a second time.
    EXPECT_FALSE(store->isOffline());
    EXPECT_TRUE(store->pendingQueue().isEmpty());
  }
}

// ---- Answered changes ------------------------------------------------------------

TEST_F(StoreSamples, AnsweredSampleChangesUpdateTheListAndRaiseTheirAlerts) {
  signIn();
  seed({sample(5, "S-5"), sample(6, "S-6")});
  // A leftover message, so that the check after the create shows that a success clears it.
  A::setErrorMessage(*store, QStringLiteral("old"));
  // The answer brings its own message, which the alert must show. The status answer below has
  // none, so there the store's default text is expected.
  server.on("POST", "/api/v1/samples",
            TestServer::json(
                201, {{"message", "Sample logged on the server."}, {"sample", {{"id", 31}, {"barcode", "S-31"}}}}));
  server.on("PUT", "/api/v1/samples/6/status",
            TestServer::json(200, {{"sample", {{"id", 6}, {"barcode", "S-6"}, {"status", "received"}}}}));

  EXPECT_TRUE(testenv::run(store->createSample({{"patient_id", 4}})));
  // The new sample goes in front of the cached ones, which keep their order.
  EXPECT_EQ(sampleIdsOf(store->samples()), (QList<qint64>{31, 5, 6}));
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Sample Logged"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Sample logged on the server."));
  EXPECT_FALSE(store->errorMessage().has_value());

  // The create has already notified, so the count restarts to measure the status change alone.
  notifications = 0;
  EXPECT_TRUE(testenv::run(store->updateSampleStatus(6, "received")));
  // The updated sample is replaced in place: it stays last and does not move to the front.
  EXPECT_EQ(sampleIdsOf(store->samples()), (QList<qint64>{31, 5, 6}));
  EXPECT_EQ(store->samples()[2].status, QStringLiteral("received"));
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Sample Updated"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Sample updated."));
  // The list change and the alert reach listeners in a single notification.
  EXPECT_EQ(notifications, 1);
  EXPECT_TRUE(store->pendingQueue().isEmpty());
}

TEST_F(StoreSamples, AnsweredInventoryChangesRefetchAndNotifyThroughTheFetch) {
  signIn();
  // The cache starts at 10 with one item, so the 12 and the second item checked below can only
  // have come from the fetch.
  seed({}, {item(3, "Saline", 10)});
  server.on(
      "GET", "/api/v1/inventory",
      TestServer::json(200, {{"items", Json::array({item(3, "Saline", 12).toJson(), item(4, "Stain", 0).toJson()})},
                             {"stock_logs", Json::array({{{"id", 50}, {"inventory_item_id", 3}, {"quantity", 2}}})}}));
  // No message in this answer, so the alert falls back to the store's own text; the stock-in
  // answer supplies one and it is used.
  server.on("POST", "/api/v1/inventory/items", TestServer::json(201, {{"item", {{"id", 4}}}}));
  server.on("POST", "/api/v1/inventory/stock-in", TestServer::json(200, {{"message", "Stock added."}}));
  struct Case {
    const char *name;
    std::function<bool(ErpStore &)> run;
    const char *title, *message;
  };
  const std::vector<Case> cases = {
      {"add an item",
       [](ErpStore &s) {
         return testenv::run(s.createInventoryItem({{"name", "Stain"}}));
       },
       "Inventory Item Saved", "Inventory item added."},
      {"stock in",
       [](ErpStore &s) {
         return testenv::run(s.recordStockMovement({{"inventory_item_id", 3}, {"quantity", 2}}, true));
       },
       "Stock Updated", "Stock added."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    notifications = 0;
    EXPECT_TRUE(c.run(*store));
    // The alert belongs to the change and must still be the last one after the refetch that
    // follows it.
    EXPECT_EQ(store->lastAlert()->title, QString::fromUtf8(c.title));
    EXPECT_EQ(store->lastAlert()->message, QString::fromUtf8(c.message));
    EXPECT_FALSE(store->lastAlert()->isWarning);
    // The server's figures, not a local guess.
    EXPECT_EQ(sampleIdsOf(store->inventoryItems()), (QList<qint64>{3, 4}));
    // After the first case the cache already holds 12, so in the second a local addition of 2
    // would show 14 here.
    EXPECT_DOUBLE_EQ(store->inventoryItems()[0].currentStock, 12);
    EXPECT_EQ(sampleIdsOf(store->stockLogs()), (QList<qint64>{50}));
    // Two requests, the change and the refetch, but one notification.
    EXPECT_EQ(notifications, 1);
  }
}

// ---- Offline paths -------------------------------------------------------------

TEST_F(StoreSamples, OfflineSampleIsLoggedLocallyWithItsMadeUpBarcodeAndQueued) {
  // The clock has to be fixed before the sample is made, because its id, its made-up barcode and
  // its collection time all come from it.
  testenv::fixClock(kSamplesNow);
  goOffline();
  struct Case {
    const char *name;
    bool signedIn;
    Json form;
    QString barcode, collectedBy, sampleType;
  };
  // The two cases differ in who is signed in and in which fields the form fills. The made-up
  // barcode is "SMP-" followed by the negative id, hence the double dash before the milliseconds.
  // The second form gives patient_id as the text "4", which must be read as the number 4.
  const std::vector<Case> cases = {
      {"nobody signed in, no barcode",
       false,
       {{"patient_id", 4}, {"notes", "fasting"}},
       QStringLiteral("SMP--%1").arg(-kLocalId),
       QStringLiteral("Administrator"),
       QStringLiteral("Blood EDTA")},
      {"signed in, own barcode",
       true,
       {{"barcode", "BC-9"}, {"patient_id", "4"}, {"sample_type", "Urine"}},
       QStringLiteral("BC-9"),
       QStringLiteral("User 70"),
       QStringLiteral("Urine")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing signs out again between passes, so the case with nobody signed in has to come first.
    if (c.signedIn) signIn();
    // Queue and cache are reset so that the sizes checked below count this pass only.
    A::setQueue(*store, {});
    seed({sample(5, "S-5")});
    notifications = 0;
    EXPECT_TRUE(testenv::run(store->createSample(c.form)));
    EXPECT_TRUE(store->isOffline());
    ASSERT_EQ(store->samples().size(), 2);
    const SampleTrackingModel &s = store->samples()[0];
    EXPECT_EQ(s.id, kLocalId);
    EXPECT_EQ(s.barcode, c.barcode);
    EXPECT_EQ(s.patientId, 4);
    EXPECT_EQ(s.sampleType, c.sampleType);
    EXPECT_EQ(s.collectedBy, c.collectedBy);
    EXPECT_EQ(s.collectedAt, Clock::nowIso());
    EXPECT_EQ(s.status, QStringLiteral("collected"));
    EXPECT_FALSE(s.patient.has_value());
    EXPECT_FALSE(s.reportNumber.has_value());

    ASSERT_EQ(store->pendingQueue().size(), 1);
    const OfflineQueueAction &a = store->pendingQueue()[0];
    EXPECT_EQ(a.type, QStringLiteral("create_sample"));
    // The queue keeps the form as it was entered: no made-up barcode, no default sample type, and
    // "4" still as text.
    EXPECT_EQ(dumpJson(a.payload), dumpJson(c.form));
    // The local id ties the queued create to the cached record, so that later changes to the
    // record can be matched to it at replay.
    EXPECT_EQ(a.localId, kLocalId);
    // Queue and cache must both be on disk by now, or the sample would be lost if the program
    // closed before a sync.
    EXPECT_EQ(queueOnDisk().size(), 1);
    EXPECT_EQ(localJson("bootstrap_cache.json")["samples"][0]["barcode"], c.barcode.toStdString());

    EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Sample Logged (Offline)"));
    EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Logged locally on computer. Queued for sync."));
    EXPECT_TRUE(store->lastAlert()->isWarning);
    EXPECT_EQ(notifications, 1);
  }
}

// The offline counterpart of the answered status change: the edit is applied to the matching
// cached sample only, and counts as a success, so an older error message is cleared as well.
TEST_F(StoreSamples, OfflineStatusChangeMovesTheCachedSampleAndQueuesIt) {
  signIn();
  goOffline();
  seed({sample(5, "S-5"), sample(6, "S-6")});
  A::setErrorMessage(*store, QStringLiteral("old"));
  EXPECT_TRUE(testenv::run(store->updateSampleStatus(6, "processing")));
  EXPECT_EQ(store->samples()[0].status, QStringLiteral("collected"));
  EXPECT_EQ(store->samples()[1].status, QStringLiteral("processing"));
  EXPECT_EQ(store->samples()[1].barcode, QStringLiteral("S-6"));
  ASSERT_EQ(store->pendingQueue().size(), 1);
  EXPECT_EQ(store->pendingQueue()[0].type, QStringLiteral("update_sample_status"));
  // The payload must carry the sample id, because the request path can only be built from it at
  // replay; the body sent then holds just the status.
  EXPECT_EQ(dumpJson(store->pendingQueue()[0].payload), dumpJson(Json{{"sample_id", 6}, {"status", "processing"}}));
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Sample Updated (Offline)"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Updated locally on computer. Queued for sync."));
  EXPECT_FALSE(store->errorMessage().has_value());
}

TEST_F(StoreSamples, OfflineItemTakesItsDefaultsAndGoesFirst) {
  testenv::fixClock(kSamplesNow);
  signIn();
  goOffline();
  seed({}, {item(3, "Saline", 10)});
  // Leaves out category, unit and alert level to bring out their defaults, and gives the stock as
  // text, which must be read as 4.
  const Json form = {{"name", "Stain"}, {"current_stock", "4"}, {"supplier_name", "Acme"}};
  EXPECT_TRUE(testenv::run(store->createInventoryItem(form)));
  ASSERT_EQ(sampleIdsOf(store->inventoryItems()), (QList<qint64>{kLocalId, 3}));
  const InventoryItemModel &i = store->inventoryItems()[0];
  EXPECT_EQ(i.name, QStringLiteral("Stain"));
  EXPECT_EQ(i.category, QStringLiteral("Reagents"));
  EXPECT_EQ(i.unit, QStringLiteral("Packs"));
  EXPECT_DOUBLE_EQ(i.currentStock, 4);
  EXPECT_DOUBLE_EQ(i.minAlertStock, 5.0);
  // The item code has no default; it stays unset and is not turned into an empty string.
  EXPECT_FALSE(i.itemCode.has_value());
  EXPECT_EQ(i.supplierName, QStringLiteral("Acme"));
  EXPECT_TRUE(i.isActive);
  ASSERT_EQ(store->pendingQueue().size(), 1);
  EXPECT_EQ(store->pendingQueue()[0].type, QStringLiteral("create_inventory_item"));
  // The defaults filled in for the cached item are not added to the queued form.
  EXPECT_EQ(dumpJson(store->pendingQueue()[0].payload), dumpJson(form));
  EXPECT_EQ(store->pendingQueue()[0].localId, kLocalId);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Inventory Item Saved (Offline)"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Saved locally on computer. Queued for sync."));
  EXPECT_EQ(localJson("bootstrap_cache.json")["inventory_items"][0]["id"], kLocalId);
}

TEST_F(StoreSamples, OfflineStockMovementNeverTakesStockBelowZero) {
  testenv::fixClock(kSamplesNow);
  signIn();
  goOffline();
  struct Case {
    const char *name;
    double stock;
    qint64 itemId;
    double quantity;
    bool in;
    double after;
    std::optional<QString> itemName;
  };
  // Taking 8 from 5 would give -3, so the stock stops at 0; taking 1.5 leaves 3.5. Item 99 is not
  // cached, so Saline keeps its 5. Adding 1.7e308 to itself exceeds the largest double, about
  // 1.8e308, and would give infinity, so the stock stays at 1.7e308.
  const std::vector<Case> cases = {
      {"out more than there is", 5, 3, 8, false, 0, QStringLiteral("Saline")},
      {"out exactly what there is", 5, 3, 5, false, 0, QStringLiteral("Saline")},
      {"out part", 5, 3, 1.5, false, 3.5, QStringLiteral("Saline")},
      {"in to nothing", 0, 3, 2.5, true, 2.5, QStringLiteral("Saline")},
      {"an item not cached", 5, 99, 2, true, 5, std::nullopt},
      {"in past the largest number", 1.7e308, 3, 1.7e308, true, 1.7e308, QStringLiteral("Saline")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Stain is there to show that only the item named in the form moves, and that the order of the
    // list is kept.
    seed({}, {item(2, "Stain", 1), item(3, "Saline", c.stock)});
    A::setQueue(*store, {});
    const Json form = {{"inventory_item_id", c.itemId}, {"quantity", c.quantity}, {"batch_number", "B7"}};
    EXPECT_TRUE(testenv::run(store->recordStockMovement(form, c.in)));
    ASSERT_EQ(sampleIdsOf(store->inventoryItems()), (QList<qint64>{2, 3}));
    EXPECT_DOUBLE_EQ(store->inventoryItems()[1].currentStock, c.after);
    EXPECT_DOUBLE_EQ(store->inventoryItems()[0].currentStock, 1);
    EXPECT_EQ(store->inventoryItems()[1].name, QStringLiteral("Saline"));

    // The movement is logged even when no cached item matches; it then has the item id but neither
    // name nor unit.
    ASSERT_EQ(store->stockLogs().size(), 1);
    const InventoryStockLogModel &log = store->stockLogs()[0];
    EXPECT_EQ(log.id, kLocalId);
    EXPECT_EQ(log.inventoryItemId, c.itemId);
    EXPECT_EQ(log.itemName, c.itemName);
    EXPECT_EQ(log.itemUnit, c.itemName ? std::optional<QString>(QStringLiteral("ml")) : std::nullopt);
    EXPECT_EQ(log.type, c.in ? QStringLiteral("stock_in") : QStringLiteral("stock_out"));
    // The log holds the quantity asked for, not the amount the stock really moved: 8 in the first
    // case, although only 5 were there.
    EXPECT_DOUBLE_EQ(log.quantity, c.quantity);
    EXPECT_EQ(log.batchNumber, QStringLiteral("B7"));
    EXPECT_FALSE(log.expiryDate.has_value());
    EXPECT_EQ(log.userName, QStringLiteral("User 70"));
    EXPECT_EQ(log.createdAt, Clock::nowIso());

    ASSERT_EQ(store->pendingQueue().size(), 1);
    EXPECT_EQ(store->pendingQueue()[0].type, QStringLiteral("stock_movement"));
    // The flag goes in before the form's fields because the texts are compared and Json keeps keys
    // in insertion order.
    Json payload = {{"is_stock_in", c.in}};
    for (const auto &[k, v] : form.items()) payload[k] = v;
    EXPECT_EQ(dumpJson(store->pendingQueue()[0].payload), dumpJson(payload));
    EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Stock Updated (Offline)"));
    EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Saved locally on computer. Queued for sync."));
  }

  // A quantity that reads as an infinity moves nothing.
  seed({}, {item(3, "Saline", 5)});
  // The text "1e999" is beyond the range of a double. It is read as 0, so the movement still
  // succeeds, and is logged with quantity 0.
  EXPECT_TRUE(testenv::run(store->recordStockMovement({{"inventory_item_id", 3}, {"quantity", "1e999"}}, true)));
  EXPECT_DOUBLE_EQ(store->inventoryItems()[0].currentStock, 5);
  EXPECT_DOUBLE_EQ(store->stockLogs()[0].quantity, 0);
}

// ---- Rejections -------------------------------------------------------------------

TEST_F(StoreSamples, RejectedChangesChangeNothingAndSetTheMessage) {
  signIn();
  seed({sample(5, "S-5")}, {item(3, "Saline", 5)});
  // Every request is refused with an answer. That differs from an unreachable server: the store
  // must not apply the change locally, nor queue it for later.
  server.setFallback([](const TestServer::Request &) { return TestServer::json(422, {{"message", "Not allowed"}}); });
  struct Case {
    const char *name;
    std::function<bool(ErpStore &)> run;
    const char *title;
  };
  const std::vector<Case> cases = {
      {"log a sample",
       [](ErpStore &s) {
         return testenv::run(s.createSample({{"patient_id", 4}}));
       },
       "Save Failed"},
      {"move a sample", [](ErpStore &s) { return testenv::run(s.updateSampleStatus(5, "received")); }, "Update Failed"},
      {"add an item",
       [](ErpStore &s) {
         return testenv::run(s.createInventoryItem({{"name", "X"}}));
       },
       "Save Failed"},
      {"stock out",
       [](ErpStore &s) {
         return testenv::run(s.recordStockMovement({{"inventory_item_id", 3}, {"quantity", 9}}, false));
       },
       "Update Failed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared on each pass, since all the cases expect the same text and a leftover would hide a
    // case that fails to set it.
    A::setErrorMessage(*store, std::nullopt);
    server.clearRequests();
    notifications = 0;
    EXPECT_FALSE(c.run(*store));
    EXPECT_EQ(server.requestCount(), 1u); // no follow-up fetch
    EXPECT_EQ(store->lastAlert()->title, QString::fromUtf8(c.title));
    EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Not allowed"));
    EXPECT_TRUE(store->lastAlert()->isError);
    EXPECT_EQ(store->errorMessage(), QStringLiteral("Not allowed"));
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(sampleIdsOf(store->samples()), (QList<qint64>{5}));
    EXPECT_EQ(store->samples()[0].status, QStringLiteral("collected"));
    EXPECT_EQ(sampleIdsOf(store->inventoryItems()), (QList<qint64>{3}));
    EXPECT_DOUBLE_EQ(store->inventoryItems()[0].currentStock, 5);
    EXPECT_TRUE(store->stockLogs().isEmpty());
    // A refused change must not be queued, or it would be sent and refused again at the next sync.
    // The offline flag stays off too, because the server did answer.
    EXPECT_TRUE(store->pendingQueue().isEmpty());
    EXPECT_FALSE(store->isOffline());
  }
}

TEST_F(StoreSamples, FetchFailuresKeepTheCacheAndOnlyTheInventoryShowsARejection) {
  signIn();
  seed({sample(5, "S-5")}, {item(3, "Saline", 5)});
  struct Case {
    const char *name;
    TestServer::Response answer;
    bool offline;
    // The message expected after each fetch. "before" means the earlier message was left
    // untouched.
    std::optional<QString> samplesMessage, inventoryMessage;
  };
  // A rejection replaces the message for the inventory fetch only. A dropped connection and a
  // timeout both set the offline flag and leave the message alone. The slow answer holds empty
  // lists, so accepting it late would also wipe the cache and fail the checks after the loop.
  const std::vector<Case> cases = {
      {"rejected", TestServer::json(403, {{"message", "No access"}}), false, QStringLiteral("before"),
       QStringLiteral("No access")},
      {"unreachable", TestServer::dropped(), true, QStringLiteral("before"), QStringLiteral("before")},
      // Past the store's short limit.
      {"too slow",
       TestServer::json(200, {{"samples", Json::array()}, {"items", Json::array()}})
           .delayed(store->limits().shortRequest * 3),
       true, QStringLiteral("before"), QStringLiteral("before")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The handler owns a copy of the answer, because it stays installed on the server beyond this
    // pass and must not refer to the case list.
    server.setFallback([answer = c.answer](const TestServer::Request &) { return answer; });
    struct Fetch {
      std::function<void(ErpStore &)> run;
      std::optional<QString> message;
    };
    for (const Fetch &f : {Fetch{[](ErpStore &s) { testenv::run(s.fetchSamples()); }, c.samplesMessage},
                           Fetch{[](ErpStore &s) { testenv::run(s.fetchInventory()); }, c.inventoryMessage}}) {
      // Reset before each fetch, so that the flag checked below was set by this fetch and not by
      // the one before.
      A::setOffline(*store, false);
      A::setErrorMessage(*store, QStringLiteral("before"));
      const qint64 alerts = store->alertSequence();
      notifications = 0;
      f.run(*store);
      EXPECT_EQ(store->isOffline(), c.offline);
      EXPECT_EQ(store->errorMessage(), f.message);
      // An unchanged sequence number shows that no alert was raised, which comparing the last
      // alert's text could miss.
      EXPECT_EQ(store->alertSequence(), alerts);
      // Listeners are notified once even though the lists have not changed.
      EXPECT_EQ(notifications, 1);
    }
    EXPECT_EQ(sampleIdsOf(store->samples()), (QList<qint64>{5}));
    EXPECT_EQ(sampleIdsOf(store->inventoryItems()), (QList<qint64>{3}));
    EXPECT_TRUE(store->pendingQueue().isEmpty());
  }
}

// ---- Merge with records made offline ---------------------------------------------

TEST_F(StoreSamples, FetchesKeepLocalRecordsOnTopInReverseCachedOrder) {
  signIn();
  const SampleTrackingModel a = sample(-200, "A"), b = sample(-100, "B");
  InventoryStockLogModel logA, logB;
  logA.id = -20;
  logB.id = -10;
  // Negative ids mark the records made offline. Sample 7 has a server id and is missing from the
  // next answer, so it must disappear.
  seed({a, b, sample(7, "S-7")}, {item(-2, "LA", 1), item(-1, "LB", 1), item(3, "Saline", 5)}, {logA, logB});
  // The server already holds -100 (a record it was given under that id): kept once.
  server.on("GET", "/api/v1/samples",
            TestServer::json(
                200, {{"samples", Json::array({sample(-100, "B on server").toJson(), sample(8, "S-8").toJson()})}}));
  server.on(
      "GET", "/api/v1/inventory",
      TestServer::json(200, {{"items", Json::array({item(3, "Saline", 9).toJson()})}, {"stock_logs", Json::array()}}));

  testenv::run(store->fetchSamples());
  // Only -200 is carried over and put before the server's list. For -100 the server's version
  // wins, as the barcode below shows.
  EXPECT_EQ(sampleIdsOf(store->samples()), (QList<qint64>{-200, -100, 8}));
  EXPECT_EQ(store->samples()[1].barcode, QStringLiteral("B on server"));

  server.on("GET", "/api/v1/samples", TestServer::json(200, {{"samples", Json::array({sample(8, "S-8").toJson()})}}));
  testenv::run(store->fetchSamples());
  // Local records are put in front one at a time in cached order: -200 goes before 8, then -100
  // before both. Each fetch therefore reverses them, and the third brings back the first order.
  EXPECT_EQ(sampleIdsOf(store->samples()), (QList<qint64>{-100, -200, 8}));
  testenv::run(store->fetchSamples());
  EXPECT_EQ(sampleIdsOf(store->samples()), (QList<qint64>{-200, -100, 8}));

  testenv::run(store->fetchInventory());
  // The same reversal for items: -2 then -1 in the cache becomes -1 then -2, ahead of the server's
  // item with its new stock of 9.
  EXPECT_EQ(sampleIdsOf(store->inventoryItems()), (QList<qint64>{-1, -2, 3}));
  EXPECT_DOUBLE_EQ(store->inventoryItems()[2].currentStock, 9);
  // An empty list: the local movements stay.
  EXPECT_EQ(sampleIdsOf(store->stockLogs()), (QList<qint64>{-10, -20}));
  EXPECT_FALSE(store->isOffline());
}

// ---- Replay -------------------------------------------------------------------------

// Mend: a sample or item made offline and then changed offline reaches the
// server once, and the change goes to the server's record.
TEST_F(StoreSamples, ChangesToRecordsMadeOfflineReachTheServersRecords) {
  signIn();
  goOffline();
  testenv::fixClock(kSamplesNow);
  ASSERT_TRUE(testenv::run(store->createSample({{"patient_id", 4}, {"sample_type", "Urine"}})));
  const qint64 localSample = store->samples()[0].id;
  ASSERT_TRUE(testenv::run(store->updateSampleStatus(localSample, "received")));
  // Moves the clock by 7 ms so that the item gets another id than the sample; at the same instant
  // both would have the same one.
  testenv::fixClock(kSamplesNow.addMSecs(7));
  ASSERT_TRUE(testenv::run(store->createInventoryItem({{"name", "Stain"}, {"current_stock", 1}})));
  const qint64 localItem = store->inventoryItems()[0].id;
  ASSERT_NE(localItem, localSample);
  ASSERT_TRUE(testenv::run(store->recordStockMovement({{"inventory_item_id", localItem}, {"quantity", 3}}, true)));
  // The starting stock of 1 plus the 3 just moved in.
  EXPECT_DOUBLE_EQ(store->inventoryItems()[0].currentStock, 4);
  ASSERT_EQ(store->pendingQueueCount(), 4);

  // The two creates are answered with the ids 801 and 901, which the store has to put in place of
  // the local ids in the actions still waiting. Other requests, including fetches, get an empty
  // object.
  server.setFallback([](const TestServer::Request &r) {
    if (r.method == "POST" && r.path == "/api/v1/samples") return TestServer::json(201, {{"sample", {{"id", 801}}}});
    if (r.method == "POST" && r.path == "/api/v1/inventory/items")
      return TestServer::json(201, {{"item", {{"id", 901}}}});
    return TestServer::json(200, Json::object());
  });
  server.clearRequests();
  testenv::run(store->syncPendingQueue());
  QStringList changes = sentLines(server);
  // Fetches made around the sync are left out; only the changes and their order matter here.
  changes.removeIf([](const QString &l) { return l.startsWith(QLatin1String("GET ")); });
  // The creates go out before the changes that depend on their ids: 801 ends up in the path and
  // 901 in the body. The item is sent with its original stock of 1, not the local 4, because the
  // movement of 3 follows separately and would otherwise count twice.
  EXPECT_EQ(changes,
            (QStringList{R"(POST /samples {"patient_id":4,"sample_type":"Urine"})",
                         R"(PUT /samples/801/status {"status":"received"})",
                         R"(POST /inventory/items {"name":"Stain","current_stock":1})",
                         R"(POST /inventory/stock-in {"is_stock_in":true,"inventory_item_id":901,"quantity":3})"}));
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  // The file must be emptied too, or the same actions would be sent again after a restart.
  EXPECT_TRUE(queueOnDisk().isEmpty());
}
