// The Income & Expense page against the loopback server: the two dialogs'
// maps, searches and tab counts, deletes, tiles and the statement.
#include "ui/page_fixture.h"
#include "support/refused_writes.h"
#include "pages/shell/shell_page.h"
#include "ui/shell_fixture.h"
#include "theme/erp_components.h"
#include "ui/expenses/entry_table.h"
#include "ui/expenses/expenses_screen.h"
#include "ui/expenses/pnl_row_view.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
Json financeAnswer(double net = 4250.5) {
  return {{"expenses",
           Json::array({{{"id", 5}, {"title", "Power bill"}, {"category", "Rent & Utilities"}, {"amount", 1200},
                         {"expense_date", "2026-12-01"}, {"payment_mode", "Bank Transfer"}},
                        {{"id", 6}, {"title", "Reagent kits"}, {"category", "Reagents & Lab Consumables"},
                         {"payee_name", "Parent Co"}, {"amount", 3499.5}, {"expense_date", "2026-12-03"},
                         {"payment_mode", "UPI"}},
                        {{"id", 7}, {"title", "Technician salary"}, {"category", "Staff Salaries"}, {"amount", 18000},
                         {"expense_date", "2026-12-05"}}})},
          {"incomes", Json::array({{{"id", 8}, {"title", "Corporate camp"}, {"category", "Camp / Corporate Screening"},
                                    {"amount", 12000}, {"income_date", "2026-12-02"}},
                                   {{"id", 9}, {"title", "Kit refund"}, {"category", "Scrap / Kit Refund"},
                                    {"amount", 750}, {"income_date", "2026-12-04"}, {"payment_mode", "Cash"}}})},
          {"summary",
           {{"total_patient_revenue", 14200}, {"total_other_income", 12750}, {"gross_revenue", 26950},
            {"total_expenses", 22699.5}, {"net_profit", net}}}};
}
} // namespace

class ExpensesScreenTest : public PageFixture {
protected:
  void SetUp() override {
    PageFixture::SetUp();
    server.on("GET", "/api/v1/expenses", TestServer::json(200, financeAnswer()));
  }
  ExpensesScreen &open() {
    ExpensesScreen &page = showPage(new ExpensesScreen(*store), QSize(1366, 768));
    EXPECT_TRUE(testenv::waitUntil([&] { return store->expenses().size() == 3; }));
    settle();
    return page;
  }
  void typeInto(const char *objectName, const QString &text) {
    auto *edit = find<QLineEdit>(QString::fromUtf8(objectName));
    ASSERT_NE(edit, nullptr) << objectName;
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
    else QTest::keyClicks(edit, text);
    settle();
  }
  QString tabCount(const char *key) const { return find<WebTabStrip>("expensesTabs")->tab(key)->countText(); }
  QList<qint64> shownIds(const char *table) const {
    QList<qint64> ids;
    for (const EntryTableRow &r : find<EntryTable>(QString::fromUtf8(table))->rows()) ids << r.id;
    return ids;
  }
};

TEST_F(ExpensesScreenTest, RecordExpenseSendsTheMapAndABlankTitleSendsNothing) {
  server.on("POST", "/api/v1/expenses", TestServer::json(201, {{"message", "Expense saved."}}));
  open();
  server.clearRequests();
  click("expensesAddExpense");
  ASSERT_NE(find<QWidget>("expenseDialog"), nullptr);
  EXPECT_EQ(find<QLineEdit>("expenseDateEdit")->text(), "2026-12-14");
  typeInto("expenseTitleEdit", QStringLiteral("  Generator diesel  "));
  typeInto("expenseAmountEdit", QStringLiteral(" 1250.75 "));
  typeInto("expensePayeeEdit", QStringLiteral(" HP Fuels "));
  find<ErpDropdown<QString>>("expenseCategory")->activate(3);
  find<ErpDropdown<QString>>("expenseMode")->activate(1);
  click("expenseSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("POST", "/api/v1/expenses").empty(); }));
  const Json expected{{"title", "Generator diesel"}, {"category", "Equipment Maintenance"}, {"amount", 1250.75},
                      {"payment_mode", "UPI"}, {"payee_name", "HP Fuels"}, {"expense_date", "2026-12-14"}};
  EXPECT_EQ(server.requests("POST", "/api/v1/expenses")[0].body, expected.dump());

  // An empty amount records 0; a blank title closes the dialog and sends nothing.
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("expenseDialog") == nullptr; }));
  click("expensesAddExpense");
  typeInto("expenseTitleEdit", QStringLiteral("Tea"));
  click("expenseSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("POST", "/api/v1/expenses").size() == 2; }));
  EXPECT_EQ(server.requests("POST", "/api/v1/expenses")[1].json()["amount"].dump(), "0.0");
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("expenseDialog") == nullptr; }));
  click("expensesAddExpense");
  typeInto("expenseTitleEdit", QStringLiteral("   "));
  typeInto("expenseAmountEdit", QStringLiteral("50"));
  click("expenseSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("expenseDialog") == nullptr; }));
  click("expensesAddExpense");
  typeInto("expenseTitleEdit", QStringLiteral("Cancelled"));
  click("expenseCancel");
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("expenseDialog") == nullptr; }));
  settle();
  EXPECT_EQ(server.requests("POST", "/api/v1/expenses").size(), 2u);
}

// Offline, with a data folder that refuses the queue's writes: "Save
// Expense" reports that the expense could not be kept, the dialog stays open
// with what was typed and nothing new is listed; once the folder takes
// writes again the same dialog saves it.
TEST_F(ExpensesScreenTest, AnOfflineExpenseThatCannotBeKeptLeavesTheDialogOpen) {
  server.on("POST", "/api/v1/expenses", TestServer::dropped());
  open();
  click("expensesAddExpense");
  typeInto("expenseTitleEdit", QStringLiteral("Generator diesel"));
  typeInto("expenseAmountEdit", QStringLiteral("1250"));
  const qint64 alerts = store->alertSequence();
  {
    RefusedQueueWrites refused(QFileInfo(localFile(QStringLiteral("offline_queue.json"))).absolutePath());
    click("expenseSave");
    ASSERT_TRUE(testenv::waitUntil([&] { return store->alertSequence() > alerts; }));
    settle();
  }
  ASSERT_TRUE(store->lastAlert());
  EXPECT_TRUE(store->lastAlert()->isError);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Save Failed"));
  EXPECT_TRUE(store->lastAlert()->message.startsWith(QStringLiteral("This computer could not keep the change: ")));
  auto *dialog = find<QWidget>("expenseDialog");
  ASSERT_NE(dialog, nullptr) << "the dialog stays open";
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(find<QLineEdit>("expenseTitleEdit")->text(), QStringLiteral("Generator diesel"));
  EXPECT_EQ(find<QLineEdit>("expenseAmountEdit")->text(), QStringLiteral("1250"));
  EXPECT_EQ(shownIds("expensesTable"), (QList<qint64>{5, 6, 7}));
  EXPECT_EQ(store->pendingQueueCount(), 0);

  click("expenseSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("expenseDialog") == nullptr; }));
  settle();
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Expense Recorded (Offline)"));
  EXPECT_EQ(store->pendingQueueCount(), 1);
  EXPECT_EQ(shownIds("expensesTable").size(), 4);
  EXPECT_EQ(store->expenses()[0].title, QStringLiteral("Generator diesel"));
}

TEST_F(ExpensesScreenTest, AddOtherRevenueSendsTheIncomeMap) {
  server.on("POST", "/api/v1/incomes", TestServer::json(201, {{"message", "Income saved."}}));
  open();
  click("expensesAddIncome");
  ASSERT_NE(find<QWidget>("incomeDialog"), nullptr);
  typeInto("incomeTitleEdit", QStringLiteral("Hospital tie-up"));
  typeInto("incomeAmountEdit", QStringLiteral("abc"));
  find<ErpDropdown<QString>>("incomeMode")->activate(2);
  click("incomeSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("POST", "/api/v1/incomes").empty(); }));
  const Json expected{{"title", "Hospital tie-up"}, {"category", "B2B Hospital Tie-up"}, {"amount", 0.0},
                      {"payment_mode", "Cash"}, {"income_date", "2026-12-14"}};
  EXPECT_EQ(server.requests("POST", "/api/v1/incomes")[0].body, expected.dump());
}

TEST_F(ExpensesScreenTest, SearchFiltersBothTablesAndTheirCountsAndSurvivesTheStatementTab) {
  ExpensesScreen &page = open();
  EXPECT_EQ(tabCount("expenses"), "3");
  EXPECT_EQ(tabCount("incomes"), "2");
  EXPECT_FALSE(find<WebTabStrip>("expensesTabs")->tab("pnl")->hasCountPill());
  typeInto("expensesSearch", QStringLiteral("RENT"));
  EXPECT_EQ(shownIds("expensesTable"), (QList<qint64>{5, 6})) << "category, and a payee merely containing it";
  EXPECT_EQ(tabCount("expenses"), "2");
  EXPECT_EQ(tabCount("incomes"), "0");

  page.setTab(QStringLiteral("incomes"));
  settle();
  EXPECT_TRUE(find<QWidget>("incomesEmpty")->isVisible());
  typeInto("expensesSearch", QStringLiteral("kit"));
  EXPECT_EQ(shownIds("incomesTable"), QList<qint64>{9});

  page.setTab(QStringLiteral("pnl"));
  settle();
  EXPECT_FALSE(find<QWidget>("expensesSearch")->isVisible());
  page.setTab(QStringLiteral("expenses"));
  settle();
  EXPECT_TRUE(find<QLineEdit>("expensesSearch")->isVisible());
  EXPECT_EQ(find<QLineEdit>("expensesSearch")->text(), "kit");
  EXPECT_EQ(shownIds("expensesTable"), QList<qint64>{6});
  EXPECT_EQ(server.requests("GET", "/api/v1/expenses").size(), 1u);
}

TEST_F(ExpensesScreenTest, DeletesGoAtOnceWithoutAConfirmation) {
  server.on("DELETE", "/api/v1/expenses/6", TestServer::json(200, {{"message", "Expense deleted."}}));
  server.on("DELETE", "/api/v1/incomes/9", TestServer::json(200, {{"message", "Income entry deleted."}}));
  ExpensesScreen &page = open();
  server.clearRequests();
  auto deleteRow = [&](const char *table, qint64 id) {
    for (QWidget *row : find<EntryTable>(QString::fromUtf8(table))->findChildren<QWidget *>("entryRow"))
      if (row->property("entryId").toLongLong() == id) row->findChild<QAbstractButton *>("entryDelete")->click();
  };
  deleteRow("expensesTable", 6);
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("DELETE", "/api/v1/expenses/6").size() == 1; }));
  EXPECT_EQ(find<QWidget>("confirmDialog"), nullptr);
  page.setTab(QStringLiteral("incomes"));
  settle();
  deleteRow("incomesTable", 9);
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("DELETE", "/api/v1/incomes/9").size() == 1; }));
}

TEST_F(ExpensesScreenTest, TilesAndStatementShowALossWithTheMinusAfterTheSymbol) {
  server.on("GET", "/api/v1/expenses", TestServer::json(200, financeAnswer(-1200)));
  ExpensesScreen &page = open();
  EXPECT_EQ(find<WebIconKpiCard>("expensesTileRevenue")->value(), "₹14200");
  EXPECT_EQ(find<WebIconKpiCard>("expensesTileOverheads")->value(), "₹22700");
  auto *net = find<WebIconKpiCard>("expensesTileNet");
  EXPECT_EQ(net->value(), "₹-1200");
  EXPECT_EQ(net->label(), "NET OPERATIONAL DEFICIT");
  EXPECT_EQ(net->valueColor(), erpColor(ErpColor::error));
  page.setTab(QStringLiteral("pnl"));
  settle();
  const QStringList values{"₹14200.00", "₹12750.00", "₹26950.00", "- ₹22699.50", "₹-1200.00"};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(find<PnlRowView>(QStringLiteral("pnlRow%1").arg(i))->value(), values[i]) << i;
  EXPECT_EQ(find<PnlRowView>("pnlRow4")->label(), "Net Operational Loss (Deficit)");

  // The next load turns it into a profit: the same widgets show it.
  server.on("GET", "/api/v1/expenses", TestServer::json(200, financeAnswer(0)));
  testenv::run(store->fetchExpenses());
  settle();
  EXPECT_EQ(net->label(), "NET OPERATIONAL SURPLUS");
  EXPECT_EQ(find<PnlRowView>("pnlRow4")->label(), "Net Operational Profit (Surplus)");
  EXPECT_EQ(find<PnlRowView>("pnlRow4")->valueColor(), erpColor(ErpColor::success));
}

class ExpensesScreenshots : public ShellFixture {};

TEST_F(ExpensesScreenshots, PageInTheShell) {
  server.on("GET", "/api/v1/expenses", TestServer::json(200, financeAnswer()));
  ErpShellScreen &s = openShell();
  s.navigateTo(ShellPage::incomeExpense);
  ASSERT_TRUE(testenv::waitUntil([&] { return store->expenses().size() == 3; }));
  for (int i = 0; i < 6; ++i) QApplication::processEvents();
  const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  EXPECT_TRUE(s.grab().save(dir + QStringLiteral("/income_expense.png")));
}
