// The Income & Expense page against the loopback server: the two dialogs'
// maps, searches and tab counts, deletes, tiles and the statement.
#include "ui/page_fixture.h"
#include "support/refused_writes.h"
#include "pages/shell/shell_page.h"
#include "ui/shell_fixture.h"
#include "theme/erp_components.h"
#include "theme/erp_text_label.h"
#include "ui/expenses/entry_table.h"
#include "ui/expenses/expenses_screen.h"
#include "ui/expenses/pnl_row_view.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Drives the page through its widgets, found by object name, and checks the requests that reach
// the server as well as what is shown. The answer must be registered before open(), which loads
// it; a test that wants other figures registers its own first. Saves and deletes are asynchronous,
// so tests wait for the request, the alert or the closed dialog. The canned figures agree:
// expenses 1200 + 3499.5 + 18000 = 22699.5, incomes 12000 + 750 = 12750, net 26950 - 22699.5 =
// 4250.5. The parameter changes net_profit alone.
Json financeAnswer(double net = 4250.5) {
  return {{"expenses", Json::array({{{"id", 5},
                                     {"title", "Power bill"},
                                     {"category", "Rent & Utilities"},
                                     {"amount", 1200},
                                     {"expense_date", "2026-12-01"},
                                     {"payment_mode", "Bank Transfer"}},
                                    {{"id", 6},
                                     {"title", "Reagent kits"},
                                     {"category", "Reagents & Lab Consumables"},
                                     {"payee_name", "Parent Co"},
                                     {"amount", 3499.5},
                                     {"expense_date", "2026-12-03"},
                                     {"payment_mode", "UPI"}},
                                    {{"id", 7},
                                     {"title", "Technician salary"},
                                     {"category", "Staff Salaries"},
                                     {"amount", 18000},
                                     {"expense_date", "2026-12-05"}}})},
          {"incomes", Json::array({{{"id", 8},
                                    {"title", "Corporate camp"},
                                    {"category", "Camp / Corporate Screening"},
                                    {"amount", 12000},
                                    {"income_date", "2026-12-02"}},
                                   {{"id", 9},
                                    {"title", "Kit refund"},
                                    {"category", "Scrap / Kit Refund"},
                                    {"amount", 750},
                                    {"income_date", "2026-12-04"},
                                    {"payment_mode", "Cash"}}})},
          {"summary",
           {{"total_patient_revenue", 14200},
            {"total_other_income", 12750},
            {"gross_revenue", 26950},
            {"total_expenses", 22699.5},
            {"net_profit", net}}}};
}
} // namespace

class ExpensesScreenTest : public PageFixture {
protected:
  void SetUp() override {
    PageFixture::SetUp();
    // Later registrations for the same path replace this one, which is how a test swaps in a loss.
    server.on("GET", "/api/v1/expenses", TestServer::json(200, financeAnswer()));
  }
  ExpensesScreen &open() {
    ExpensesScreen &page = showPage(new ExpensesScreen(*store), QSize(1366, 768));
    // Three is the number of expenses in financeAnswer, so reaching it means the load has been
    // applied. EXPECT is used because ASSERT cannot return from a function that yields a value.
    EXPECT_TRUE(testenv::waitUntil([&] { return store->expenses().size() == 3; }));
    settle();
    return page;
  }
  // The ASSERT leaves only this helper, so after a missing field the calling test still runs on.
  void typeInto(const char *objectName, const QString &text) {
    auto *edit = find<QLineEdit>(QString::fromUtf8(objectName));
    ASSERT_NE(edit, nullptr) << objectName;
    edit->setFocus();
    // Selecting everything makes the keys replace the old text. Empty text needs a real Delete
    // key, since keyClicks with an empty string presses nothing.
    edit->selectAll();
    if (text.isEmpty())
      QTest::keyClick(edit, Qt::Key_Delete);
    else
      QTest::keyClicks(edit, text);
    settle();
  }
  QString tabCount(const char *key) const { return find<WebTabStrip>("expensesTabs")->tab(key)->countText(); }
  // Ids come back in row order, so comparing with a list checks the order as well as which rows
  // are left.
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
  // The date is never typed: the dialog opens with it filled in, and the same value must come back
  // as expense_date in the body.
  EXPECT_EQ(find<QLineEdit>("expenseDateEdit")->text(), "2026-12-14");
  // The spaces around title, amount and payee are deliberate; the expected body has all three
  // trimmed, with " 1250.75 " read as 1250.75.
  typeInto("expenseTitleEdit", QStringLiteral("  Generator diesel  "));
  typeInto("expenseAmountEdit", QStringLiteral(" 1250.75 "));
  typeInto("expensePayeeEdit", QStringLiteral(" HP Fuels "));
  // Entries are picked by position: 3 must be "Equipment Maintenance" and 1 must be "UPI", so
  // reordering either list changes the expected body.
  find<ErpDropdown<QString>>("expenseCategory")->activate(3);
  find<ErpDropdown<QString>>("expenseMode")->activate(1);
  click("expenseSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("POST", "/api/v1/expenses").empty(); }));
  const Json expected{{"title", "Generator diesel"}, {"category", "Equipment Maintenance"},
                      {"amount", 1250.75},           {"payment_mode", "UPI"},
                      {"payee_name", "HP Fuels"},    {"expense_date", "2026-12-14"}};
  // Comparing the raw text also catches an extra key or an amount sent as a string.
  EXPECT_EQ(server.requests("POST", "/api/v1/expenses")[0].body, expected.dump());

  // An empty amount records 0; a blank title closes the dialog and sends nothing.
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("expenseDialog") == nullptr; }));
  click("expensesAddExpense");
  typeInto("expenseTitleEdit", QStringLiteral("Tea"));
  click("expenseSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("POST", "/api/v1/expenses").size() == 2; }));
  // The dumped text tells 0.0 from an integer 0, which a numeric comparison would treat as equal.
  EXPECT_EQ(server.requests("POST", "/api/v1/expenses")[1].json()["amount"].dump(), "0.0");
  // The old dialog must be gone before the next one opens, or the lookups by name could find its
  // fields instead.
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("expenseDialog") == nullptr; }));
  click("expensesAddExpense");
  typeInto("expenseTitleEdit", QStringLiteral("   "));
  // A valid amount leaves the blank title as the only reason for sending nothing.
  typeInto("expenseAmountEdit", QStringLiteral("50"));
  click("expenseSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("expenseDialog") == nullptr; }));
  click("expensesAddExpense");
  typeInto("expenseTitleEdit", QStringLiteral("Cancelled"));
  click("expenseCancel");
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("expenseDialog") == nullptr; }));
  // Gives a stray request time to arrive; the count must still be 2, which covers both the blank
  // title and the cancelled dialog.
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
  // Remembered before saving, so the wait below ends on a new alert and not on one raised earlier.
  const qint64 alerts = store->alertSequence();
  {
    // Writes to the queue's folder are refused for as long as this object lives; the closing brace
    // lifts that before the second save.
    RefusedQueueWrites refused(QFileInfo(localFile(QStringLiteral("offline_queue.json"))).absolutePath());
    click("expenseSave");
    ASSERT_TRUE(testenv::waitUntil([&] { return store->alertSequence() > alerts; }));
    settle();
  }
  ASSERT_TRUE(store->lastAlert());
  EXPECT_TRUE(store->lastAlert()->isError);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Save Failed"));
  EXPECT_TRUE(store->lastAlert()->message.startsWith(QStringLiteral("This computer could not keep the change. ")));
  auto *dialog = find<QWidget>("expenseDialog");
  ASSERT_NE(dialog, nullptr) << "the dialog stays open";
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(find<QLineEdit>("expenseTitleEdit")->text(), QStringLiteral("Generator diesel"));
  EXPECT_EQ(find<QLineEdit>("expenseAmountEdit")->text(), QStringLiteral("1250"));
  // Only the three loaded rows may show: an expense that could not be queued must not be listed or
  // counted as pending.
  EXPECT_EQ(shownIds("expensesTable"), (QList<qint64>{5, 6, 7}));
  EXPECT_EQ(store->pendingQueueCount(), 0);

  // Nothing is retyped, so this save depends on the dialog having kept its text. The POST is still
  // dropped, so the expense goes to the queue.
  click("expenseSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("expenseDialog") == nullptr; }));
  settle();
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Expense Recorded (Offline)"));
  EXPECT_EQ(store->pendingQueueCount(), 1);
  // Three loaded rows plus the queued one make 4, and the new entry stands first in the store.
  EXPECT_EQ(shownIds("expensesTable").size(), 4);
  EXPECT_EQ(store->expenses()[0].title, QStringLiteral("Generator diesel"));
}

TEST_F(ExpensesScreenTest, AddOtherRevenueSendsTheIncomeMap) {
  server.on("POST", "/api/v1/incomes", TestServer::json(201, {{"message", "Income saved."}}));
  open();
  click("expensesAddIncome");
  ASSERT_NE(find<QWidget>("incomeDialog"), nullptr);
  typeInto("incomeTitleEdit", QStringLiteral("Hospital tie-up"));
  typeInto("incomeAmountEdit", QStringLiteral("2500"));
  // Position 2 must be "Cash". The category is left alone, so the expected "B2B Hospital Tie-up"
  // is the dialog's own preselection.
  find<ErpDropdown<QString>>("incomeMode")->activate(2);
  click("incomeSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("POST", "/api/v1/incomes").empty(); }));
  // Income uses income_date and has no payee_name. The amount is written 2500.0 because the bodies
  // are compared as text, where 2500 would differ.
  const Json expected{{"title", "Hospital tie-up"},
                      {"category", "B2B Hospital Tie-up"},
                      {"amount", 2500.0},
                      {"payment_mode", "Cash"},
                      {"income_date", "2026-12-14"}};
  EXPECT_EQ(server.requests("POST", "/api/v1/incomes")[0].body, expected.dump());
  ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>("incomeDialog") == nullptr; }));
}

// Mend, both dialogs: "1,000" was recorded as 0 with "Expense Recorded";
// grouping commas now read as the number they mean, and text that is no
// number is said in the dialog and sends nothing. The income dialog closed
// before it saved, so a refusal (422) threw away what was typed; it now
// closes only once the store has kept the entry, as the expense dialog does.
TEST_F(ExpensesScreenTest, BothDialogsReadGroupedAmountsRefuseNoNumberAndCloseOnlyOnceSaved) {
  // Holds the object names and path that differ between the dialogs, so both go through identical
  // steps.
  struct Dialog {
    const char *open, *dialog, *title, *amount, *problem, *save, *path;
  };
  const Dialog dialogs[] = {
      {"expensesAddExpense", "expenseDialog", "expenseTitleEdit", "expenseAmountEdit", "expenseAmountProblem",
       "expenseSave", "/api/v1/expenses"},
      {"expensesAddIncome", "incomeDialog", "incomeTitleEdit", "incomeAmountEdit", "incomeAmountProblem", "incomeSave",
       "/api/v1/incomes"},
  };
  open();
  for (const Dialog &d : dialogs) {
    // Adds the dialog's name to any failure inside the loop, which would otherwise look the same
    // for both.
    SCOPED_TRACE(d.dialog);
    server.clearRequests();
    server.on("POST", d.path, TestServer::json(422, {{"message", "The date is closed for entries."}}));
    click(d.open);
    typeInto(d.title, QStringLiteral("Camp Revenue 7731"));
    // The last two characters are the letter O, not zeros, so this looks like 4,500 but is no
    // number.
    typeInto(d.amount, QStringLiteral("4,5OO"));
    click(d.save);
    settle();
    EXPECT_TRUE(server.requests("POST", d.path).empty()) << "no number, nothing sent";
    ASSERT_NE(find<ErpTextLabel>(d.problem), nullptr);
    EXPECT_TRUE(find<ErpTextLabel>(d.problem)->isVisible());
    EXPECT_TRUE(find<ErpTextLabel>(d.problem)->text().startsWith(QStringLiteral("Enter the amount as a number")));

    typeInto(d.amount, QStringLiteral("4,500"));
    click(d.save);
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("POST", d.path).empty(); }));
    // The request reaching the server does not mean its answer has been handled; the save button
    // being enabled again marks that point.
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QPushButton>(d.save)->isEnabled(); }));
    settle();
    EXPECT_EQ(server.requests("POST", d.path)[0].json()["amount"], 4500.0);
    // The message from the first attempt must go once the amount reads as a number, even though
    // the server then refuses the entry.
    EXPECT_FALSE(find<ErpTextLabel>(d.problem)->isVisible());
    EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Save Failed"));
    ASSERT_NE(find<QWidget>(d.dialog), nullptr) << "refused: the dialog stays open";
    EXPECT_EQ(find<QLineEdit>(d.title)->text(), QStringLiteral("Camp Revenue 7731"));
    EXPECT_EQ(find<QLineEdit>(d.amount)->text(), QStringLiteral("4,500"));

    server.on("POST", d.path, TestServer::json(201, {{"message", "Saved."}}));
    click(d.save);
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(d.dialog) == nullptr; }));
    // One refused and one accepted request make 2; the attempt with letters in the amount adds
    // none.
    EXPECT_EQ(server.requests("POST", d.path).size(), 2u);
  }
}

TEST_F(ExpensesScreenTest, SearchFiltersBothTablesAndTheirCountsAndSurvivesTheStatementTab) {
  ExpensesScreen &page = open();
  EXPECT_EQ(tabCount("expenses"), "3");
  EXPECT_EQ(tabCount("incomes"), "2");
  EXPECT_FALSE(find<WebTabStrip>("expensesTabs")->tab("pnl")->hasCountPill());
  // Capitals show that case is ignored: expense 5 matches through "Rent & Utilities" and 6 through
  // "Parent Co". Neither income contains the text, so the hidden tab's count drops to 0 as well.
  typeInto("expensesSearch", QStringLiteral("RENT"));
  EXPECT_EQ(shownIds("expensesTable"), (QList<qint64>{5, 6})) << "category, and a payee merely containing it";
  EXPECT_EQ(tabCount("expenses"), "2");
  EXPECT_EQ(tabCount("incomes"), "0");

  page.setTab(QStringLiteral("incomes"));
  settle();
  EXPECT_TRUE(find<QWidget>("incomesEmpty")->isVisible());
  // Typed while incomes are shown, yet it also filters expenses: income 9 matches here, and
  // expense 6, "Reagent kits", further down without retyping.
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
  // The log was not cleared, so this one request is the opening load; searching and switching tabs
  // work on rows already held.
  EXPECT_EQ(server.requests("GET", "/api/v1/expenses").size(), 1u);
}

TEST_F(ExpensesScreenTest, DeletesGoAtOnceWithoutAConfirmation) {
  server.on("DELETE", "/api/v1/expenses/6", TestServer::json(200, {{"message", "Expense deleted."}}));
  server.on("DELETE", "/api/v1/incomes/9", TestServer::json(200, {{"message", "Income entry deleted."}}));
  ExpensesScreen &page = open();
  server.clearRequests();
  // Finds the row by its entryId property and clicks its own delete button. If no row has the id
  // nothing is clicked, and the wait for the DELETE then fails.
  auto deleteRow = [&](const char *table, qint64 id) {
    for (QWidget *row : find<EntryTable>(QString::fromUtf8(table))->findChildren<QWidget *>("entryRow"))
      if (row->property("entryId").toLongLong() == id) row->findChild<QAbstractButton *>("entryDelete")->click();
  };
  deleteRow("expensesTable", 6);
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("DELETE", "/api/v1/expenses/6").size() == 1; }));
  // Checked after the request has arrived, with no other click in between, so the delete cannot
  // have waited for an answer.
  EXPECT_EQ(find<QWidget>("confirmDialog"), nullptr);
  page.setTab(QStringLiteral("incomes"));
  settle();
  deleteRow("incomesTable", 9);
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("DELETE", "/api/v1/incomes/9").size() == 1; }));
}

TEST_F(ExpensesScreenTest, ACategoryIsABluePillBesideTheRedAmountAndAnIncomeHeadAGreenOne) {
  ExpensesScreen &page = open();
  // Reads the first row only and returns the pill colour, then the amount colour. A missing widget
  // gives 0, so the comparison fails instead of dereferencing null.
  const auto colours = [&](const char *table) {
    QWidget *row = find<EntryTable>(QString::fromUtf8(table))->findChild<QWidget *>("entryRow");
    EXPECT_NE(row, nullptr) << table;
    auto *pill = row ? row->findChild<StatusPill *>() : nullptr;
    // The amount is cell 5 in the expenses table and cell 4 in the incomes table. Wrapping one
    // side in std::string compares the text, not the pointers.
    auto *amount = row ? qobject_cast<ErpTextLabel *>(row->findChild<QWidget *>(
                             table == std::string("expensesTable") ? "entryCell5" : "entryCell4"))
                       : nullptr;
    EXPECT_TRUE(pill && amount) << table;
    return std::pair(pill ? pill->pillColor().rgba() : 0u, amount ? amount->color().rgba() : 0u);
  };
  EXPECT_EQ(colours("expensesTable"), std::pair(ErpColor::primary, ErpColor::error));
  page.setTab(QStringLiteral("incomes"));
  settle();
  EXPECT_EQ(colours("incomesTable"), std::pair(ErpColor::success, ErpColor::success));
}

TEST_F(ExpensesScreenTest, TilesAndStatementShowALossWithTheMinusAfterTheSymbol) {
  // Replaces the answer from SetUp before open(), so the very first load already shows the loss.
  server.on("GET", "/api/v1/expenses", TestServer::json(200, financeAnswer(-1200)));
  ExpensesScreen &page = open();
  EXPECT_EQ(find<WebIconKpiCard>("expensesTileRevenue")->value(), "₹14200");
  // Tiles show whole rupees, so 22699.5 is rounded up to 22700, while the statement below keeps
  // two decimals.
  EXPECT_EQ(find<WebIconKpiCard>("expensesTileOverheads")->value(), "₹22700");
  // This pointer is used again after the second load, which proves the tile is updated in place
  // and not rebuilt.
  auto *net = find<WebIconKpiCard>("expensesTileNet");
  EXPECT_EQ(net->value(), "₹-1200");
  EXPECT_EQ(net->label(), "NET OPERATIONAL DEFICIT");
  EXPECT_EQ(net->valueColor(), erpColor(ErpColor::error));
  page.setTab(QStringLiteral("pnl"));
  settle();
  // In statement order. The expenses line is a deduction, with its minus and a space before the
  // symbol; a negative net has the minus after it.
  const QStringList values{"₹14200.00", "₹12750.00", "₹26950.00", "- ₹22699.50", "₹-1200.00"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(find<PnlRowView>(QStringLiteral("pnlRow%1").arg(i))->value(), values[i]) << i;
  EXPECT_EQ(find<PnlRowView>("pnlRow4")->label(), "Net Operational Loss (Deficit)");

  // The next load turns it into a profit: the same widgets show it.
  server.on("GET", "/api/v1/expenses", TestServer::json(200, financeAnswer(0)));
  testenv::run(store->fetchExpenses());
  settle();
  EXPECT_EQ(net->label(), "NET OPERATIONAL SURPLUS");
  EXPECT_EQ(find<PnlRowView>("pnlRow4")->label(), "Net Operational Profit (Surplus)");
  EXPECT_EQ(find<PnlRowView>("pnlRow4")->valueColor(), erpColor(ErpColor::success));
}

// Uses the shell fixture to picture the page inside its frame, so the finance answer has to be
// registered again in the test.
class ExpensesScreenshots : public ShellFixture {};

TEST_F(ExpensesScreenshots, PageInTheShell) {
  server.on("GET", "/api/v1/expenses", TestServer::json(200, financeAnswer()));
  ErpShellScreen &s = openShell();
  s.navigateTo(ShellPage::incomeExpense);
  ASSERT_TRUE(testenv::waitUntil([&] { return store->expenses().size() == 3; }));
  // Several rounds, because handling one batch of events can post further layout and paint work
  // that the picture needs.
  for (int i = 0; i < 6; ++i) QApplication::processEvents();
  const QString dir = testenv::buildDir() + QStringLiteral("/screenshots");
  // Saving does not create folders, so this comes first; it also succeeds when the folder already
  // exists.
  QDir().mkpath(dir);
  // Passes when the picture could be written; its content is not compared with anything.
  EXPECT_TRUE(s.grab().save(dir + QStringLiteral("/income_expense.png")));
}
