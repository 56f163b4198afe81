// The Inventory page against the loopback server: the empty page, tiles and
// stock texts, the item and movement dialogs with their maps and refusals,
// the header buttons, and changes made offline then replayed.
#include "ui/page_fixture.h"

#include "theme/erp_components.h"
#include "theme/erp_record_dialog.h"
#include "ui/inventory/inventory_items_table.h"
#include "ui/inventory/inventory_screen.h"
#include "ui/inventory/stock_log_table.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Item 11 sits exactly on its alert level, item 12 has no code or temperature, and item 13 has no
// unit and a stock too large for plain digits. The second log has no type and no item object. The
// tests rely on these gaps and on item 11 coming first.
Json inventoryAnswer() {
  return {{"items", Json::array({{{"id", 11},
                                  {"name", "CBC Reagent"},
                                  {"item_code", "CBC-01"},
                                  {"category", "Reagents"},
                                  {"unit", "Kits"},
                                  {"current_stock", 5},
                                  {"min_alert_stock", 5},
                                  {"storage_temperature", "2-8°C"}},
                                 {{"id", 12},
                                  {"name", "Glucose Strips"},
                                  {"category", "reagents"},
                                  {"unit", "Boxes"},
                                  {"current_stock", 10},
                                  {"min_alert_stock", 3}},
                                 {{"id", 13},
                                  {"name", "Vacutainer EDTA"},
                                  {"category", "Consumables"},
                                  {"current_stock", 1e21},
                                  {"min_alert_stock", 20}}})},
          {"stock_logs",
           Json::array({{{"id", 1},
                         {"inventory_item_id", 11},
                         {"item", {{"name", "CBC Reagent"}, {"unit", "Kits"}}},
                         {"type", "stock_out"},
                         {"quantity", 2.5},
                         {"reason_or_notes", "Daily run"}},
                        {{"id", 2}, {"inventory_item_id", 12}, {"quantity", 20}, {"batch_number", "LOT-4"}}})}};
}
} // namespace

// A test registers its answers, calls open(), then drives the page by object name. Helpers that
// look widgets up do so afresh on each call, so they see what is on the page at that moment.
class InventoryScreenTest : public PageFixture {
protected:
  // Call it before open(), which waits for this GET to reach the server.
  void answer(const Json &body = inventoryAnswer()) {
    server.on("GET", "/api/v1/inventory", TestServer::json(200, body));
  }
  // The count must match the registered answer; 3 fits inventoryAnswer(). With 0 the size check
  // can hold before anything arrives, so the wait for the request is what shows that the page
  // asked.
  InventoryScreen &open(qsizetype items = 3) {
    InventoryScreen &page = showPage(new InventoryScreen(*store), QSize(1366, 768));
    EXPECT_TRUE(testenv::waitUntil([&] { return !server.requests("GET", "/api/v1/inventory").empty(); }));
    EXPECT_TRUE(testenv::waitUntil([&] { return store->inventoryItems().size() == items; }));
    settle();
    return page;
  }
  // Sends real key events over a full selection, so the new text replaces the old. A missing field
  // ends only this helper, and the calling test runs on.
  void typeInto(const QString &objectName, const QString &text) {
    auto *edit = find<QLineEdit>(objectName);
    ASSERT_NE(edit, nullptr) << objectName.toStdString();
    edit->setFocus();
    edit->selectAll();
    // An empty string would send no keys and leave the old text selected but in place, so Delete
    // clears it.
    if (text.isEmpty())
      QTest::keyClick(edit, Qt::Key_Delete);
    else
      QTest::keyClicks(edit, text);
    settle();
  }
  QString tile(const char *name) const { return find<WebIconKpiCard>(QString::fromUtf8(name))->value(); }
  // Matches on the itemId property, so the result does not depend on sorting. It gives nullptr
  // when no row has the id, and callers that dereference it need an item that is on display.
  QWidget *rowOf(qint64 id) const {
    for (QWidget *row : find<InventoryItemsTable>("inventoryItemsTable")->findChildren<QWidget *>("inventoryItemRow"))
      if (row->property("itemId").toLongLong() == id) return row;
    return nullptr;
  }
  // Without a dialog this is an empty string, so a title check fails as a plain mismatch.
  QString titleOfDialog() const {
    auto *dialog = find<ErpRecordDialog>("stockMoveDialog");
    return dialog ? dialog->title() : QString();
  }
  // The path is given without the /api/v1 prefix. Requests add up over a test until
  // clearRequests(), so a second save is seen as a size of 2.
  std::vector<TestServer::Request> posts(const char *path) const {
    return server.requests("POST", std::string("/api/v1") + path);
  }
};

TEST_F(InventoryScreenTest, AnEmptyStoreShowsZerosTheFallbacksAndOnlyTheAddButton) {
  answer({{"items", Json::array()}, {"stock_logs", Json::array()}});
  open(0);
  // There is no item whose stock could be moved, so only adding is offered.
  EXPECT_FALSE(find<QPushButton>("inventoryStockIn")->isVisible());
  EXPECT_FALSE(find<QPushButton>("inventoryStockOut")->isVisible());
  EXPECT_TRUE(find<QPushButton>("inventoryAddItem")->isVisible());
  for (const char *name : {"inventoryTileItems", "inventoryTileLow", "inventoryTileHealthy", "inventoryTileCategories",
                           "inventoryTileMovements"})
    EXPECT_EQ(tile(name), "0") << name;
  EXPECT_EQ(find<ErpChoiceChip>("inventoryLowOnly")->text(), "Low Stock Only (0)");
  EXPECT_TRUE(find<QLabel>("inventoryItemsEmpty")->isVisible());
  EXPECT_EQ(find<QLabel>("inventoryItemsEmpty")->text(), "No inventory items match the selected filters.");
  // isVisible() is true only when the parents are shown too, so the log text is checked after its
  // tab is opened.
  find<WebTabStrip>("inventoryTabs")->tab("logs")->click();
  settle();
  EXPECT_TRUE(find<QLabel>("stockLogsEmpty")->isVisible());
  EXPECT_EQ(find<QLabel>("stockLogsEmpty")->text(), "No stock movements recorded yet.");
}

TEST_F(InventoryScreenTest, TilesStockTextsFiltersAndTheAuditTrail) {
  answer();
  InventoryScreen &page = open();
  EXPECT_EQ(tile("inventoryTileItems"), "3");
  EXPECT_EQ(tile("inventoryTileLow"), "1"); // 5 of 5 is low
  // Healthy is the rest: 10 against 3 and 1e21 against 20.
  EXPECT_EQ(tile("inventoryTileHealthy"), "2");
  EXPECT_EQ(tile("inventoryTileCategories"), "3"); // "Reagents" and "reagents" are two
  EXPECT_EQ(tile("inventoryTileMovements"), "2");
  EXPECT_EQ(find<WebIconKpiCard>("inventoryTileLow")->valueColor(), erpColor(ErpColor::error));

  // Stock is shown with one decimal and the unit, so the whole number 5 reads "5.0 Kits".
  EXPECT_EQ(rowOf(11)->findChild<QLabel *>("inventoryStock")->text(), "5.0 Kits");
  EXPECT_EQ(rowOf(11)->findChild<QLabel *>("inventoryStatus")->text(), "LOW STOCK");
  EXPECT_EQ(rowOf(12)->findChild<QLabel *>("inventoryStock")->text(), "10.0 Boxes");
  // With no item_code the id stands in, and with no storage_temperature the cell reads "Ambient".
  EXPECT_EQ(rowOf(12)->findChild<QLabel *>("inventoryCode")->text(), "#12");
  EXPECT_EQ(rowOf(12)->findChild<QLabel *>("inventoryTemp")->text(), "Ambient");
  // A stock of 1e21 goes over to exponent form without the added decimal, and the missing unit
  // reads as "Packs".
  EXPECT_EQ(rowOf(13)->findChild<QLabel *>("inventoryStock")->text(), "1e+21 Packs");

  // The chip leaves item 11 alone, and "cbc" still finds it although the name is in capitals.
  click("inventoryLowOnly");
  typeInto("inventorySearch", QStringLiteral("cbc"));
  EXPECT_EQ(find<InventoryItemsTable>("inventoryItemsTable")->rows().size(), 1);
  // The tab counts all the items, not the one row left by the filters.
  EXPECT_EQ(find<WebTabStrip>("inventoryTabs")->tab("items")->countText(), "3");
  // "glucose" matches item 12, but 10 is above its level of 3. The table is empty because a row
  // has to pass both the search and the chip.
  typeInto("inventorySearch", QStringLiteral("glucose"));
  EXPECT_TRUE(find<QLabel>("inventoryItemsEmpty")->isVisible());

  // Search and chip survive the other tab.
  find<WebTabStrip>("inventoryTabs")->tab("logs")->click();
  settle();
  const QList<StockLogRow> &logs = find<StockLogTable>("stockLogTable")->rows();
  ASSERT_EQ(logs.size(), 2);
  // The missing batch number becomes a dash, and the unit comes from the item object inside the
  // log.
  EXPECT_EQ(logs[0], (StockLogRow{"CBC Reagent", false, "STOCK OUT", "2.5 Kits", "—", "Daily run"}));
  // The log has no item object, so its name is built from inventory_item_id. It is not looked up
  // among the items, where 12 is "Glucose Strips".
  EXPECT_EQ(logs[1].item, "Item #12");
  find<WebTabStrip>("inventoryTabs")->tab("items")->click();
  settle();
  EXPECT_EQ(page.state().search, "glucose");
  EXPECT_TRUE(page.state().lowStockOnly);
  EXPECT_TRUE(find<ErpChoiceChip>("inventoryLowOnly")->isSelected());

  // The header acts on the store's first item even while the search hides it.
  typeInto("inventorySearch", QStringLiteral("vacutainer"));
  // The chip is still on and item 13 is not low, so no row is left at all, yet the dialog opens
  // for item 11.
  click("inventoryStockOut");
  EXPECT_EQ(titleOfDialog(), "Stock Out (Usage) — CBC Reagent");
}

TEST_F(InventoryScreenTest, AddItemSendsTheMapWithFallbacksAndABlankNameSendsNothing) {
  answer();
  server.on("POST", "/api/v1/inventory/items", TestServer::json(201, {{"message", "Inventory item added."}}));
  open();
  click("inventoryAddItem");
  ASSERT_NE(find<QWidget>("inventoryItemDialog"), nullptr);
  EXPECT_EQ(find<QLineEdit>("inventoryItemStockEdit")->text(), "10");
  EXPECT_EQ(find<QLineEdit>("inventoryItemTempEdit")->text(), "2-8°C");
  // No name has been entered yet, so this save must leave the dialog open and send nothing.
  click("inventoryItemSave");
  settle();
  EXPECT_NE(find<QWidget>("inventoryItemDialog"), nullptr);
  EXPECT_TRUE(posts("/inventory/items").empty());

  typeInto("inventoryItemNameEdit", QStringLiteral("  Lipid Profile Kit "));
  typeInto("inventoryItemCodeEdit", QStringLiteral(" LP-2 "));
  // Text that is no number is sent as 0.0, not as the 10 the field started with, while the emptied
  // alert level below falls back to 5.0.
  typeInto("inventoryItemStockEdit", QStringLiteral("abc"));
  typeInto("inventoryItemMinAlertEdit", QString());
  typeInto("inventoryItemSupplierEdit", QStringLiteral(" Biomed "));
  click("inventoryItemSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return !posts("/inventory/items").empty(); }));
  // The typed texts lose their outer spaces; category, unit and temperature are the dialog's own
  // defaults.
  const Json expected{{"name", "Lipid Profile Kit"},    {"item_code", "LP-2"},
                      {"category", "Reagents"},         {"unit", "Packs"},
                      {"current_stock", 0.0},           {"min_alert_stock", 5.0},
                      {"storage_temperature", "2-8°C"}, {"supplier_name", "Biomed"}};
  // Comparing the dumped text also checks the number type: 0.0 is written "0.0", so a whole-number
  // 0 would not match.
  EXPECT_EQ(posts("/inventory/items")[0].body, expected.dump());
  // The dialog has to be gone before the next one opens, or a lookup by name could find the old
  // one.
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("inventoryItemDialog") == nullptr; }));

  // A refusal keeps the dialog open with what was typed.
  server.on("POST", "/api/v1/inventory/items", TestServer::json(422, {{"message", "Name taken"}}));
  click("inventoryAddItem");
  typeInto("inventoryItemNameEdit", QStringLiteral("Duplicate"));
  click("inventoryItemSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return posts("/inventory/items").size() == 2; }));
  // The alert shows that the refusal has been handled. Without this wait the dialog could be found
  // open merely because no answer had come yet.
  ASSERT_TRUE(testenv::waitUntil([&] { return store->lastAlert() && store->lastAlert()->title == "Save Failed"; }));
  settle();
  ASSERT_NE(find<QWidget>("inventoryItemDialog"), nullptr);
  EXPECT_EQ(find<QLineEdit>("inventoryItemNameEdit")->text(), "Duplicate");
}

TEST_F(InventoryScreenTest, StockInWithDefaultsStockOutOfAFractionAndRefusedQuantities) {
  answer();
  server.on("POST", "/api/v1/inventory/stock-in", TestServer::json(200, {{"message", "Stock updated."}}));
  server.on("POST", "/api/v1/inventory/stock-out", TestServer::json(200, {{"message", "Stock updated."}}));
  open();
  click("inventoryStockIn");
  EXPECT_EQ(titleOfDialog(), "Stock In (Receipt) — CBC Reagent");
  EXPECT_EQ(find<ErpTextField>("stockMoveQuantity")->label(), "Quantity (Kits)");
  EXPECT_EQ(find<QPushButton>("stockMoveRecord")->text(), "Record Receipt");
  click("stockMoveRecord");
  ASSERT_TRUE(testenv::waitUntil([&] { return !posts("/inventory/stock-in").empty(); }));
  // Nothing was edited, so these are the defaults. An empty batch is sent as an empty string and
  // not left out.
  const Json in{
      {"inventory_item_id", 11}, {"quantity", 1.0}, {"batch_number", ""}, {"reason_or_notes", "Purchase Stock In"}};
  EXPECT_EQ(posts("/inventory/stock-in")[0].body, in.dump());
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("stockMoveDialog") == nullptr; }));

  // The row's button works on its own item 12, unlike the header button, which took item 11.
  rowOf(12)->findChild<WebSquareActionButton *>("inventoryRowStockOut")->click();
  settle();
  EXPECT_EQ(titleOfDialog(), "Stock Out (Usage) — Glucose Strips");
  EXPECT_EQ(find<QLineEdit>("stockMoveReasonEdit")->text(), "Daily Analyzer Consumption");
  // "nan" is in the list because Qt can parse it as a number, and NaN compares false with
  // everything, so a bare test for zero or less would let it through.
  for (const char *refused : {"0", "nan", "", "-2"}) {
    typeInto("stockMoveQuantityEdit", QString::fromUtf8(refused));
    click("stockMoveRecord");
    settle();
    EXPECT_NE(find<QWidget>("stockMoveDialog"), nullptr) << refused;
  }
  EXPECT_TRUE(posts("/inventory/stock-out").empty());
  // The refusals left the dialog usable, so the same one now records a valid fraction.
  typeInto("stockMoveQuantityEdit", QStringLiteral("2.5"));
  typeInto("stockMoveBatchEdit", QStringLiteral(" LOT-7 "));
  click("stockMoveRecord");
  ASSERT_TRUE(testenv::waitUntil([&] { return !posts("/inventory/stock-out").empty(); }));
  const Json out{{"inventory_item_id", 12},
                 {"quantity", 2.5},
                 {"batch_number", "LOT-7"},
                 {"reason_or_notes", "Daily Analyzer Consumption"}};
  EXPECT_EQ(posts("/inventory/stock-out")[0].body, out.dump());
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("stockMoveDialog") == nullptr; }));
  // The count is still the one receipt from above, so the usage did not go to the stock-in path as
  // well.
  EXPECT_TRUE(posts("/inventory/stock-in").size() == 1);
}

TEST_F(InventoryScreenTest, OfflineItemAndMovementShowAtOnceAndAreReplayed) {
  answer();
  open();
  // The items had to load first. From here each request is dropped, because no registered answer
  // is left to come before the fallback.
  server.clearAnswers();
  server.setFallback([](const TestServer::Request &) { return TestServer::dropped(); });
  click("inventoryAddItem");
  typeInto("inventoryItemNameEdit", QStringLiteral("Urine Cups"));
  typeInto("inventoryItemStockEdit", QStringLiteral("4"));
  click("inventoryItemSave");
  // The dialog closes although the request fails, since the item is kept locally.
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("inventoryItemDialog") == nullptr; }));
  ASSERT_TRUE(testenv::waitUntil([&] { return find<InventoryItemsTable>("inventoryItemsTable")->rows().size() == 4; }));
  const QList<InventoryItemRow> &rows = find<InventoryItemsTable>("inventoryItemsTable")->rows();
  ASSERT_EQ(rows.size(), 4);
  // An item without a code shows "#" and its id, so "#-" means the local item carries a negative
  // id until the server gives it one.
  EXPECT_TRUE(rows[0].code.startsWith("#-")) << rows[0].code.toStdString();
  EXPECT_EQ(rows[0].stock, "4.0 Packs");
  // The stock of 4 is not above the alert level that the dialog filled in by itself.
  EXPECT_TRUE(rows[0].low);
  EXPECT_EQ(store->lastAlert()->title, "Inventory Item Saved (Offline)");

  click("inventoryStockIn"); // the new item is now the first of the list
  EXPECT_EQ(titleOfDialog(), "Stock In (Receipt) — Urine Cups");
  typeInto("stockMoveQuantityEdit", QStringLiteral("2.5"));
  click("stockMoveRecord");
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("stockMoveDialog") == nullptr; }));
  // Two logs came from the server and the offline receipt makes three.
  ASSERT_TRUE(testenv::waitUntil([&] { return tile("inventoryTileMovements") == "3"; }));
  // The receipt is added to the local stock at once: 4.0 + 2.5 = 6.5.
  EXPECT_EQ(find<InventoryItemsTable>("inventoryItemsTable")->rows()[0].stock, "6.5 Packs");
  EXPECT_EQ(tile("inventoryTileMovements"), "3");
  // One entry for the item and one for its receipt.
  EXPECT_EQ(store->pendingQueueCount(), 2);

  server.setFallback({});
  server.on("POST", "/api/v1/inventory/items", TestServer::json(201, {{"item", {{"id", 40}}}}));
  server.on("POST", "/api/v1/inventory/stock-in", TestServer::json(200, Json::object()));
  server.on("GET", "/api/v1/**", TestServer::json(200, Json::object()));
  // Drops what was recorded up to now, so the counts below are of the replay alone.
  server.clearRequests();
  testenv::run(store->syncPendingQueue());
  ASSERT_EQ(posts("/inventory/items").size(), 1u);
  EXPECT_EQ(posts("/inventory/items")[0].json()["name"], "Urine Cups");
  // The item is replayed with the 4.0 it was created with, not the 6.5 on display; the receipt
  // brings the other 2.5, which would otherwise count twice.
  EXPECT_EQ(posts("/inventory/items")[0].json()["current_stock"], 4.0);
  ASSERT_EQ(posts("/inventory/stock-in").size(), 1u);
  EXPECT_EQ(posts("/inventory/stock-in")[0].json()["quantity"], 2.5);
  EXPECT_EQ(store->pendingQueueCount(), 0);
}

// The pictures are not compared with anything; a step fails only when a widget is missing or
// disabled, a wait runs out or a file cannot be written.
TEST_F(InventoryScreenTest, Screenshot) {
  answer();
  open();
  screenshot(QStringLiteral("inventory_page_1366x768"));
  find<WebTabStrip>("inventoryTabs")->tab("logs")->click();
  // screenshot() settles the page itself, so the tab click needs no settle() of its own.
  screenshot(QStringLiteral("inventory_logs_1366x768"));
  click("inventoryAddItem");
  screenshot(QStringLiteral("inventory_item_dialog_1366x768"));
  click("inventoryItemCancel");
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("inventoryItemDialog") == nullptr; }));
  click("inventoryStockIn");
  screenshot(QStringLiteral("inventory_stock_dialog_1366x768"));
}
