// Expenses and other income: the change rows and their applies. Offline, the
// totals are recomputed from whatever the lists hold.
#include "services/store/changes/store_changes.h"

#include "services/store/store_operations.h"

namespace StoreChanges {

namespace {

// An expense change keeps the gross revenue and recomputes only the expenses
// and the net profit.
void recountExpenses(StoreLists &lists) {
  // Summed afresh from the list instead of adjusted by one amount, so running it twice gives the
  // same figures and an empty list gives 0.
  double spent = 0.0;
  // std::as_const makes the loop use const iterators, so a Qt list that shares its data is not
  // copied just to be read.
  for (const ExpenseModel &e : std::as_const(lists.expenses)) spent += e.amount;
  lists.financeSummary.totalExpenses = spent;
  // Gross is read, never written here: with 1000 gross and expenses of 200 and 50, spent is 250
  // and the net profit 750.
  lists.financeSummary.netProfit = lists.financeSummary.grossRevenue - spent;
}

// An income change rebuilds the gross revenue from the patient revenue and
// the other income, and the net profit with the expenses.
void recountIncomes(StoreLists &lists) {
  double other = 0.0;
  for (const IncomeModel &i : std::as_const(lists.incomes)) other += i.amount;
  FinanceSummary &s = lists.financeSummary;
  s.totalOtherIncome = other;
  // Gross has to be set before the net below, which reads it. Patient revenue 900 and other income
  // 100 give 1000 gross; with 250 already in totalExpenses the net is 750. The expenses are taken
  // as they stand, not summed again.
  s.grossRevenue = s.totalPatientRevenue + other;
  s.netProfit = s.grossRevenue - s.totalExpenses;
}

} // namespace

// Builds the row from the form with fallbacks for category, date and payment mode, puts it at the
// front of the list and then recounts.
OfflineResult addExpenseOffline(StoreLists &lists, const Json &form, const OfflineContext &context) {
  ExpenseModel e;
  e.id = context.localId;
  e.category = asStr(jsonAt(form, "category"), QStringLiteral("Operational"));
  e.title = asStr(jsonAt(form, "title"));
  e.amount = asDouble(jsonAt(form, "amount"));
  // With no date in the form, the first ten characters of the stamp are used, the length of a
  // yyyy-mm-dd date.
  e.expenseDate = asStr(jsonAt(form, "expense_date"), context.stamp().left(10));
  e.paymentMode = asStr(jsonAt(form, "payment_mode"), QStringLiteral("Cash"));
  e.payeeName = asNullableStr(jsonAt(form, "payee_name"));
  e.voucherNumber = asNullableStr(jsonAt(form, "voucher_number"));
  e.notes = asNullableStr(jsonAt(form, "notes"));
  lists.expenses.prepend(e);
  // Has to follow the prepend: the recount reads only the list and would otherwise miss the new
  // amount.
  recountExpenses(lists);
  return {};
}

OfflineResult deleteExpenseOffline(StoreLists &lists, const Json &payload, const OfflineContext &) {
  const qint64 id = idIn(payload, "expense_id");
  // Takes off each row with this id. If none matches, the list stays as it was and the recount
  // still runs over it.
  lists.expenses.removeIf([id](const ExpenseModel &e) { return e.id == id; });
  recountExpenses(lists);
  return {};
}

// Works as addExpenseOffline does, but the recount here moves the gross revenue as well as the net
// profit, and the payment mode falls back to a bank transfer instead of cash.
OfflineResult addIncomeOffline(StoreLists &lists, const Json &form, const OfflineContext &context) {
  IncomeModel i;
  i.id = context.localId;
  i.category = asStr(jsonAt(form, "category"), QStringLiteral("Other Income"));
  i.title = asStr(jsonAt(form, "title"));
  i.amount = asDouble(jsonAt(form, "amount"));
  i.incomeDate = asStr(jsonAt(form, "income_date"), context.stamp().left(10));
  i.paymentMode = asStr(jsonAt(form, "payment_mode"), QStringLiteral("Bank Transfer"));
  i.notes = asNullableStr(jsonAt(form, "notes"));
  lists.incomes.prepend(i);
  recountIncomes(lists);
  return {};
}

OfflineResult deleteIncomeOffline(StoreLists &lists, const Json &payload, const OfflineContext &) {
  const qint64 id = idIn(payload, "income_id");
  lists.incomes.removeIf([id](const IncomeModel &i) { return i.id == id; });
  // Run after the removal, so the deleted amount leaves other income, gross revenue and net profit
  // together.
  recountIncomes(lists);
  return {};
}

// clang-format off
const Change addExpense{.type = StoreOps::Type::saveExpense, .success = "Expense Recorded", .answered = "Expense saved.",
    .failure = "Save Failed", .offline = "Expense Recorded (Offline)", .offlineText = Said::savedLocally,
    .refetch = Refetch::expenses, .offlineApply = addExpenseOffline};
// No answerApply is set in these rows; they name a refetch instead.
const Change deleteExpense{.type = StoreOps::Type::deleteExpense, .success = "Expense Deleted",
    .answered = "Expense deleted.", .failure = "Delete Failed", .offline = "Expense Deleted (Offline)",
    .offlineText = Said::deletedLocally, .refetch = Refetch::expenses, .offlineApply = deleteExpenseOffline};
// Both income rows name the same refetch as the expense rows.
const Change addIncome{.type = StoreOps::Type::saveIncome, .success = "Income Recorded", .answered = "Income saved.",
    .failure = "Save Failed", .offline = "Income Recorded (Offline)", .offlineText = Said::savedLocally,
    .refetch = Refetch::expenses, .offlineApply = addIncomeOffline};
const Change deleteIncome{.type = StoreOps::Type::deleteIncome, .success = "Income Deleted",
    .answered = "Income entry deleted.", .failure = "Delete Failed", .offline = "Income Deleted (Offline)",
    .offlineText = Said::deletedLocally, .refetch = Refetch::expenses, .offlineApply = deleteIncomeOffline};
// clang-format on

} // namespace StoreChanges
