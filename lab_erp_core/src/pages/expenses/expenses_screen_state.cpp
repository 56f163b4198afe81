/*
 * Turns the store's expenses, incomes and finance summary into the finished texts of the page. The
 * rows pass through the search filter first and are then formatted, while tiles and statement
 * ignore the search and read only the summary. No totals are added up here; the sign of the net
 * profit alone chooses labels and tones.
 */
#include "pages/expenses/expenses_screen_state.h"

#include "models/number_text.h"

#include <ostream>

namespace {
// Both sides of a comparison are lower-cased, so " RENT " finds "Rent & Utilities".
QString needleOf(const QString &search) { return search.trimmed().toLower(); }
QString expenseMoney(const QString &currency, double amount) { return NumberText::currency(currency, amount, 2); }
// For the tiles only; rows and statement lines keep two decimals.
QString wholeMoney(const QString &currency, double amount) { return NumberText::currency(currency, amount, 0); }
} // namespace

QList<ExpenseModel> ExpensesScreenState::passingExpenses(const QList<ExpenseModel> &expenses) const {
  const QString needle = needleOf(search);
  // A search of nothing but spaces counts as none and passes the whole list.
  if (needle.isEmpty()) return expenses;
  QList<ExpenseModel> out;
  for (const ExpenseModel &e : expenses) {
    // A missing payee is read as empty text, which cannot contain the needle, so such an expense
    // passes by title or category alone.
    if (e.title.toLower().contains(needle) || e.category.toLower().contains(needle) ||
        e.payeeName.value_or(QString()).toLower().contains(needle))
      out.append(e);
  }
  return out;
}

QList<IncomeModel> ExpensesScreenState::passingIncomes(const QList<IncomeModel> &incomes) const {
  const QString needle = needleOf(search);
  if (needle.isEmpty()) return incomes;
  QList<IncomeModel> out;
  for (const IncomeModel &i : incomes) {
    if (i.title.toLower().contains(needle) || i.category.toLower().contains(needle)) out.append(i);
  }
  return out;
}

QList<ExpenseRow> ExpensesScreenState::expenseRows(const QList<ExpenseModel> &expenses, const QString &currency) const {
  QList<ExpenseRow> rows;
  for (const ExpenseModel &e : passingExpenses(expenses)) {
    // The dash replaces only an absent payee; one stored as empty text stays empty.
    rows.append({e.id, e.expenseDate, e.title, e.category, e.payeeName.value_or(QStringLiteral("—")), e.paymentMode,
                 expenseMoney(currency, e.amount)});
  }
  return rows;
}

QList<IncomeRow> ExpensesScreenState::incomeRows(const QList<IncomeModel> &incomes, const QString &currency) const {
  QList<IncomeRow> rows;
  for (const IncomeModel &i : passingIncomes(incomes))
    rows.append({i.id, i.incomeDate, i.title, i.category, i.paymentMode, expenseMoney(currency, i.amount)});
  return rows;
}

QList<FinanceTile> ExpensesScreenState::tiles(const FinanceSummary &s, const QString &currency) {
  // Breaking even counts as a surplus: a net profit of 0 gets the surplus label and tone.
  const bool surplus = s.netProfit >= 0;
  return {
      {QStringLiteral("Patient Diagnostic Revenue"), wholeMoney(currency, s.totalPatientRevenue), MoneyTone::revenue},
      {QStringLiteral("Other Lab Incomes"), wholeMoney(currency, s.totalOtherIncome), MoneyTone::otherIncome},
      {QStringLiteral("Operating Overheads"), wholeMoney(currency, s.totalExpenses), MoneyTone::expense},
      {surplus ? QStringLiteral("Net Operational Surplus") : QStringLiteral("Net Operational Deficit"),
       wholeMoney(currency, s.netProfit), surplus ? MoneyTone::surplus : MoneyTone::deficit},
  };
}

// The gross line shows the summary's own grossRevenue rather than a sum of the two lines above it.
// The expenses get their minus as plain text in front of the formatted amount, whereas the net
// figure is formatted with whatever sign it has.
QList<PnlLine> ExpensesScreenState::statement(const FinanceSummary &s, const QString &currency) {
  // Zero is a profit here too, matching tiles, but a profit takes the revenue tone in the
  // statement and the surplus tone in the tiles.
  const bool profit = s.netProfit >= 0;
  return {
      {QStringLiteral("Patient Diagnostic Billing Revenue"), expenseMoney(currency, s.totalPatientRevenue),
       MoneyTone::revenue, false},
      {QStringLiteral("Other Laboratory & Corporate Incomes"), expenseMoney(currency, s.totalOtherIncome),
       MoneyTone::otherIncome, false},
      {QStringLiteral("Total Gross Operating Revenue"), expenseMoney(currency, s.grossRevenue), MoneyTone::neutral,
       true},
      {QStringLiteral("Less: Total Operating Expenses & Overheads"),
       QStringLiteral("- ") + expenseMoney(currency, s.totalExpenses), MoneyTone::expense, false},
      {profit ? QStringLiteral("Net Operational Profit (Surplus)") : QStringLiteral("Net Operational Loss (Deficit)"),
       expenseMoney(currency, s.netProfit), profit ? MoneyTone::revenue : MoneyTone::deficit, true},
  };
}

// GoogleTest finds PrintTo by the argument's type, so it must stay in the same namespace as that
// type. The tone is cast because a scoped enum has no stream output of its own.
void PrintTo(const PnlLine &l, std::ostream *os) {
  *os << "PnlLine{" << l.label.toStdString() << ", " << l.value.toStdString() << ", tone=" << int(l.tone)
      << ", emphasised=" << l.emphasised << "}";
}

void PrintTo(const ExpenseRow &r, std::ostream *os) {
  *os << "ExpenseRow{" << r.id << ", " << r.date.toStdString() << ", " << r.title.toStdString() << ", "
      << r.category.toStdString() << ", " << r.payee.toStdString() << ", " << r.mode.toStdString() << ", "
      << r.amount.toStdString() << "}";
}
