// The Income & Expense page: opens on its expenses and loads them.
#include "ui/shell_fixture.h"
#include "ui/expenses/expenses_screen.h"

// Navigating the shell to the page must cause exactly one GET of /api/v1/expenses with no query,
// and its rows and summary must reach the store.
TEST_F(ShellFixture, IncomeAndExpensePageLoadsOnOpening) {
  server.on("GET", "/api/v1/expenses",
            TestServer::json(200, {{"expenses", Json::array({{{"id", 5}, {"title", "Power"}, {"amount", 90}}})},
                                   {"incomes", Json::array()},
                                   {"summary", {{"net_profit", 410}}}}));
  ErpShellScreen &s = openShell();
  // Drops what the shell requested while opening, so the count of one below covers only the
  // requests made by navigating.
  server.clearRequests();
  s.navigateTo(ShellPage::incomeExpense);
  ASSERT_NE(page<ExpensesScreen>(), nullptr);
  EXPECT_EQ(page<ExpensesScreen>()->state().tab, "expenses");
  ASSERT_TRUE(testenv::waitUntil([this] { return store->expenses().size() == 1; }, 3000));
  EXPECT_EQ(server.requests("GET", "/api/v1/expenses").size(), 1u);
  EXPECT_EQ(server.requests("GET", "/api/v1/expenses")[0].rawQuery, "");
  EXPECT_DOUBLE_EQ(store->financeSummary().netProfit, 410);
}
