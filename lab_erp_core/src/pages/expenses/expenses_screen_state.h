#pragma once
// ExpensesScreenState: the Income & Expense page's tab and search, and every
// text it shows computed from the store's lists and finance summary (the
// server adds up; the page only writes the figures).
#include "models/money_records.h"
#include "models/summary_records.h"

#include <QList>
#include <QString>

// The meaning of a figure's colour; the widgets pick the colour.
enum class MoneyTone { revenue, otherIncome, expense, surplus, deficit, neutral };

struct ExpenseRow {
  qint64 id = 0;
  QString date;
  QString title;
  QString category;
  QString payee;
  QString mode;
  QString amount;
  bool operator==(const ExpenseRow &) const = default;
};

struct IncomeRow {
  qint64 id = 0;
  QString date;
  QString title;
  QString head;
  QString mode;
  QString amount;
  bool operator==(const IncomeRow &) const = default;
};

struct FinanceTile {
  QString label;
  QString value;
  MoneyTone tone = MoneyTone::neutral;
  bool operator==(const FinanceTile &) const = default;
};

// One line of the profit-and-loss statement.
struct PnlLine {
  QString label;
  QString value;
  MoneyTone tone = MoneyTone::neutral;
  bool emphasised = false;
  bool operator==(const PnlLine &) const = default;
};

struct ExpensesScreenState {
  static inline const QString kExpensesTab = QStringLiteral("expenses");
  static inline const QString kIncomesTab = QStringLiteral("incomes");
  static inline const QString kPnlTab = QStringLiteral("pnl");

  QString tab = kExpensesTab;
  QString search;

  // Entries passing the search, in the store's order: an expense by title,
  // category or payee; an income by title or head.
  QList<ExpenseModel> passingExpenses(const QList<ExpenseModel> &expenses) const;
  QList<IncomeModel> passingIncomes(const QList<IncomeModel> &incomes) const;
  QList<ExpenseRow> expenseRows(const QList<ExpenseModel> &expenses, const QString &currency) const;
  QList<IncomeRow> incomeRows(const QList<IncomeModel> &incomes, const QString &currency) const;
  bool searchShown() const { return tab != kPnlTab; }

  // The four tiles, whole amounts.
  static QList<FinanceTile> tiles(const FinanceSummary &summary, const QString &currency);
  // The five statement lines, 2 decimals.
  static QList<PnlLine> statement(const FinanceSummary &summary, const QString &currency);

  bool operator==(const ExpensesScreenState &) const = default;
};

void PrintTo(const PnlLine &line, std::ostream *os);
void PrintTo(const ExpenseRow &row, std::ostream *os);
