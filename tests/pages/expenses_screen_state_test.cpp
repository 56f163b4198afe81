// The Income & Expense page's searches, rows, tiles, statement and form maps.
#include "pages/expenses/expense_form_state.h"
#include "pages/expenses/expenses_screen_state.h"
#include "pages/expenses/income_form_state.h"

#include <gtest/gtest.h>

namespace {
// Pins what the finance page shows and what its two entry forms send. The fixture lists go through
// the screen state's searches and row builders, a summary goes through its tiles and statement,
// and the forms turn typed text into JSON. Expected labels, tones and amounts are written out in
// full, so a changed wording, default or rounding fails here. Some fixture records lack fields,
// and the row checks rely on that to reach the defaults.
QList<ExpenseModel> expenses() {
  return {ExpenseModel::fromJson({{"id", 1},
                                  {"title", "Power bill"},
                                  {"category", "Rent & Utilities"},
                                  {"amount", 1200},
                                  {"expense_date", "2026-12-01"}}),
          ExpenseModel::fromJson({{"id", 2},
                                  {"title", "Kits"},
                                  {"category", "Reagents & Lab Consumables"},
                                  {"payee_name", "Parent Co"},
                                  {"amount", 99.5},
                                  {"payment_mode", "UPI"}}),
          ExpenseModel::fromJson({{"id", 3}, {"title", "Salary"}, {"category", "Staff Salaries"}})};
}
// "Rent" stands in the first title and "Kit" only in the second category, so the searches must
// read both fields of an income.
QList<IncomeModel> incomes() {
  return {
      IncomeModel::fromJson(
          {{"id", 8}, {"title", "Camp at Rent Park"}, {"category", "Camp / Corporate Screening"}, {"amount", 5000}}),
      IncomeModel::fromJson({{"id", 9}, {"title", "Scrap"}, {"category", "Scrap / Kit Refund"}})};
}
} // namespace

TEST(ExpensesScreenState, SearchesCountOnlyMatchingEntries) {
  struct Case {
    const char *search;
    QList<qint64> expenseIds;
    QList<qint64> incomeIds;
  };
  // An empty search passes everything. "RENT" ignores case and matches inside words: expense 1 by
  // its category, expense 2 by the payee "Parent Co", income 8 by its title. "  kit " must be
  // trimmed, or nothing would match. "salar" is in both the title and the category of expense 3,
  // which is still listed once.
  const Case cases[] = {
      {"", {1, 2, 3}, {8, 9}}, {"RENT", {1, 2}, {8}}, {"  kit ", {2}, {9}},
      {"parent", {2}, {}},     {"zzz", {}, {}},       {"salar", {3}, {}},
  };
  for (const Case &c : cases) {
    ExpensesScreenState s;
    s.search = QString::fromUtf8(c.search);
    QList<qint64> e, i;
    for (const auto &x : s.passingExpenses(expenses())) e << x.id;
    for (const auto &x : s.passingIncomes(incomes())) i << x.id;
    EXPECT_EQ(e, c.expenseIds) << c.search;
    EXPECT_EQ(i, c.incomeIds) << c.search;
  }
  ExpensesScreenState s;
  // The search is empty here, so row indexes follow the fixture order.
  const QList<ExpenseRow> rows = s.expenseRows(expenses(), QStringLiteral("₹"));
  // Expense 1 has neither payee nor payment mode, so its row falls back to a dash and Cash.
  EXPECT_EQ(rows[0], (ExpenseRow{1, "2026-12-01", "Power bill", "Rent & Utilities", "—", "Cash", "₹1200.00"}));
  EXPECT_EQ(rows[1].payee, "Parent Co");
  EXPECT_EQ(rows[1].amount, "₹99.50");
  EXPECT_EQ(s.incomeRows(incomes(), QStringLiteral("₹"))[0].amount, "₹5000.00");
  s.tab = ExpensesScreenState::kPnlTab;
  EXPECT_FALSE(s.searchShown());
}

TEST(ExpensesScreenState, TilesAndStatementForProfitZeroAndLoss) {
  // The figures agree with each other: 1000 + 300.5 = 1300.5, and 1300.5 - 2500.5 = -1200.
  const FinanceSummary loss{1000, 300.5, 1300.5, 2500.5, -1200};
  const QList<FinanceTile> tiles = ExpensesScreenState::tiles(loss, QStringLiteral("₹"));
  // Ends the test on a wrong count, since the checks below index up to tiles[3].
  ASSERT_EQ(tiles.size(), 4);
  // Tiles show whole units with halves going up: 300.5 gives 301 and 2500.5 gives 2501, where
  // rounding to even would give 300 and 2500.
  EXPECT_EQ(tiles[1], (FinanceTile{"Other Lab Incomes", "₹301", MoneyTone::otherIncome}));
  EXPECT_EQ(tiles[2].value, "₹2501");
  EXPECT_EQ(tiles[3], (FinanceTile{"Net Operational Deficit", "₹-1200", MoneyTone::deficit}));
  const QList<PnlLine> lossLines = ExpensesScreenState::statement(loss, QStringLiteral("₹"));
  // The statement keeps two decimals. The minus stands before the symbol on the expense line but
  // after it in a negative net. The last flag is true only for the two totals.
  const QList<PnlLine> expected{
      {"Patient Diagnostic Billing Revenue", "₹1000.00", MoneyTone::revenue, false},
      {"Other Laboratory & Corporate Incomes", "₹300.50", MoneyTone::otherIncome, false},
      {"Total Gross Operating Revenue", "₹1300.50", MoneyTone::neutral, true},
      {"Less: Total Operating Expenses & Overheads", "- ₹2500.50", MoneyTone::expense, false},
      {"Net Operational Loss (Deficit)", "₹-1200.00", MoneyTone::deficit, true},
  };
  EXPECT_EQ(lossLines, expected);

  // Exactly 0 is a surplus; an empty summary shows zeros with the symbol.
  const FinanceSummary zero{};
  EXPECT_EQ(ExpensesScreenState::tiles(zero, QStringLiteral("₹"))[3],
            (FinanceTile{"Net Operational Surplus", "₹0", MoneyTone::surplus}));
  // At zero the statement's last line takes the revenue tone, while the tile above has a surplus
  // tone.
  const PnlLine last = ExpensesScreenState::statement(zero, QStringLiteral("₹"))[4];
  EXPECT_EQ(last, (PnlLine{"Net Operational Profit (Surplus)", "₹0.00", MoneyTone::revenue, true}));
}

TEST(ExpenseForms, MapsInOrderWithBlankTitlesSendingNothing) {
  const QDate today(2026, 3, 5);
  ExpenseFormState expense = ExpenseFormState::startingOn(today);
  EXPECT_EQ(expense.date, "2026-03-05");
  EXPECT_EQ(expense.category, ExpenseFormState::categories().first());
  EXPECT_EQ(ExpenseFormState::categories().size(), 6);
  EXPECT_EQ(expense.paymentMode, "Cash");
  EXPECT_EQ(expense.body(), std::nullopt);
  expense.title = "  Power  ";
  // An amount nobody filled in goes out as 0.0 and a missing payee as an empty string. Comparing
  // the dumped text tells 0.0 from 0.
  const Json emptyAmount{{"title", "Power"}, {"category", "Reagents & Lab Consumables"},
                         {"amount", 0.0},    {"payment_mode", "Cash"},
                         {"payee_name", ""}, {"expense_date", "2026-03-05"}};
  EXPECT_EQ(expense.body()->dump(), emptyAmount.dump());
  expense.amount = " 1250.5 ";
  expense.payee = " TNEB ";
  // The date is trimmed but otherwise sent as typed, not turned into the year-first form.
  expense.date = " 05/03/2026 ";
  expense.category = "Rent & Utilities";
  expense.paymentMode = "UPI";
  const Json typed{{"title", "Power"},      {"category", "Rent & Utilities"}, {"amount", 1250.5},
                   {"payment_mode", "UPI"}, {"payee_name", "TNEB"},           {"expense_date", "05/03/2026"}};
  EXPECT_EQ(expense.body()->dump(), typed.dump());
  // Text that is no number is said by the dialog and never sent; grouped
  // digits read as the number they mean.
  for (const char *bad : {"NaN", "12 mg", "1e999"}) {
    expense.amount = bad;
    EXPECT_TRUE(expense.amountProblem()) << bad;
  }
  expense.amount = "1,000";
  EXPECT_FALSE(expense.amountProblem());
  EXPECT_EQ((*expense.body())["amount"].dump(), "1000.0");

  IncomeFormState income = IncomeFormState::startingOn(today);
  EXPECT_EQ(income.category, "B2B Hospital Tie-up");
  EXPECT_EQ(income.paymentMode, "Bank Transfer");
  income.title = "\t";
  EXPECT_EQ(income.body(), std::nullopt);
  income.title = " Camp ";
  income.amount = "5000";
  // An income body has no payee key, and its date is still the one startingOn() gave it.
  const Json incomeBody{{"title", "Camp"},
                        {"category", "B2B Hospital Tie-up"},
                        {"amount", 5000.0},
                        {"payment_mode", "Bank Transfer"},
                        {"income_date", "2026-03-05"}};
  EXPECT_EQ(income.body()->dump(), incomeBody.dump());
}
