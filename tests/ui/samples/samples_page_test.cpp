// The Sample Tracking and Inventory pages load their lists when opened.
#include "ui/shell_fixture.h"
#include "ui/inventory/inventory_screen.h"
#include "ui/samples/samples_screen.h"

// Opens the sample and inventory pages through the shell's navigation and checks that each sends
// one list request and that its answer reaches the store. Both routes are registered before the
// shell opens, so an answer is ready whenever a page asks.
TEST_F(ShellFixture, SamplesAndInventoryPagesFetchWhenOpened) {
  server.on("GET", "/api/v1/samples",
            TestServer::json(200, {{"samples", Json::array({{{"id", 5}, {"barcode", "SMP-5"}}})}}));
  server.on("GET", "/api/v1/inventory",
            TestServer::json(
                200, {{"items", Json::array({{{"id", 3}, {"name", "Saline"}}})}, {"stock_logs", Json::array()}}));
  ErpShellScreen &s = openShell();

  s.navigateTo(ShellPage::sampleTracking);
  ASSERT_NE(page<SamplesScreen>(), nullptr);
  EXPECT_EQ(page<SamplesScreen>()->statusView(), QStringLiteral("all"));
  // The answer arrives asynchronously, so the requests are counted after the store holds the
  // sample; counting them earlier could miss one.
  ASSERT_TRUE(testenv::waitUntil([this] { return store->samples().size() == 1; }));
  const auto samples = server.requests("GET", "/api/v1/samples");
  ASSERT_EQ(samples.size(), 1u);
  EXPECT_EQ(samples[0].rawQuery, "per_page=60");

  s.navigateTo(ShellPage::inventory);
  ASSERT_NE(page<InventoryScreen>(), nullptr);
  EXPECT_EQ(page<InventoryScreen>()->state().tab, QStringLiteral("items"));
  ASSERT_TRUE(testenv::waitUntil([this] { return store->inventoryItems().size() == 1; }));
  EXPECT_EQ(server.requests("GET", "/api/v1/inventory").size(), 1u);
  // A store notification keeps the page and fetches nothing more.
  EXPECT_EQ(server.requests("GET", "/api/v1/samples").size(), 1u);
}
