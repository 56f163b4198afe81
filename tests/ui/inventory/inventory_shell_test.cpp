// The Inventory page inside the shell: shot at the desk size, and left while
// a movement is still being recorded.
#include "support/test_env.h"
#include "ui/shell_fixture.h"

#include "pages/shell/shell_page.h"
#include "ui/inventory/inventory_screen.h"

#include <QAbstractButton>
#include <QDir>

TEST_F(ShellFixture, InventoryPageInTheShellAndLeftWhileAMovementIsRecorded) {
  server.on(
      "GET", "/api/v1/inventory",
      TestServer::json(
          200,
          {{"items",
            Json::array(
                {{{"id", 3}, {"name", "Saline"}, {"item_code", "SAL-1"}, {"unit", "Bottles"}, {"current_stock", 12.5}},
                 {{"id", 4}, {"name", "HbA1c Kit"}, {"current_stock", 2}, {"category", "Kits"}}})},
           {"stock_logs", Json::array({{{"inventory_item_id", 3},
                                        {"type", "stock_in"},
                                        {"quantity", 10},
                                        {"item", {{"name", "Saline"}, {"unit", "Bottles"}}}}})}}));
  server.on("GET", "/api/v1/staff", TestServer::json(200, Json::object()));
  // This request gets no answer, which keeps the movement unfinished while the page is left.
  server.on("POST", "/api/v1/inventory/stock-in", TestServer::hanging());
  ErpShellScreen &s = openShell();
  s.navigateTo(ShellPage::inventory);
  ASSERT_TRUE(testenv::waitUntil([this] { return store->inventoryItems().size() == 2; }));
  // A few turns of the event loop let the loaded items reach the widgets before the picture is
  // taken.
  for (int i = 0; i < 6; ++i) QApplication::processEvents();
  const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  EXPECT_TRUE(s.grab().save(dir + QStringLiteral("/inventory_shell_1366x768.png")));

  page<InventoryScreen>()->findChild<QAbstractButton *>("inventoryStockIn")->click();
  QApplication::processEvents();
  // Looked up from the shell, so it is found whether the dialog hangs under the page or elsewhere
  // in the window.
  auto *record = s.findChild<QAbstractButton *>("stockMoveRecord");
  ASSERT_NE(record, nullptr);
  record->click();
  // The page may be left only once the request has reached the server; earlier, the test would
  // cover a movement that was never sent.
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("POST", "/api/v1/inventory/stock-in").empty(); }));
  // Gone before the answer: the late outcome touches neither page nor dialog.
  s.navigateTo(ShellPage::usersPermission);
  // Going offline is the sign that the hanging request has ended in failure. The turns that follow
  // let its outcome run with the page already left, so a touch on a destroyed widget would show
  // here.
  ASSERT_TRUE(testenv::waitUntil([&] { return store->isOffline(); }));
  for (int i = 0; i < 6; ++i) QApplication::processEvents();
  EXPECT_EQ(s.findChild<QWidget *>("stockMoveDialog"), nullptr);
}
