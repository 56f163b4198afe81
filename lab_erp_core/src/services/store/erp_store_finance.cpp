// Expenses and other income: the page's fetch with the profit-and-loss
// totals, and the four changes with their offline paths, which recompute the
// totals from whatever the caches hold.
#include "services/store/erp_store.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"

#include "models/clock.h"
#include "services/async_util.h"
#include "services/store/store_merge.h"

namespace {

using StoreMerge::listOf;

// The date of an entry saved without one: today's local date as yyyy-MM-dd.
QString todayText() { return Clock::nowIso().left(10); }

// An expense change keeps the cached gross revenue and recomputes only the
// expenses and the net profit.
FinanceSummary withExpenses(const FinanceSummary &cached, const QList<ExpenseModel> &expenses) {
  double spent = 0.0;
  for (const ExpenseModel &e : expenses) spent += e.amount;
  FinanceSummary s = cached;
  s.totalExpenses = spent;
  s.netProfit = cached.grossRevenue - spent;
  return s;
}

// An income change rebuilds the gross revenue from the patient revenue and
// the new other income, and the net profit with the cached expenses.
FinanceSummary withIncomes(const FinanceSummary &cached, const QList<IncomeModel> &incomes) {
  double other = 0.0;
  for (const IncomeModel &i : incomes) other += i.amount;
  FinanceSummary s = cached;
  s.totalOtherIncome = other;
  s.grossRevenue = cached.totalPatientRevenue + other;
  s.netProfit = s.grossRevenue - cached.totalExpenses;
  return s;
}

} // namespace

// ---------------------------------------------------------------------------
// The page's fetch

QCoro::Task<> ErpStore::fetchExpenses() {
  const FetchTurn asked = fetchTurn(ListFetch::expenses);
  QCoro::Task<Json> request = m_api->get(QStringLiteral("/expenses"), {}, m_limits.shortRequest);
  ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::networkLike);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(r, {"expenses", "incomes"});
  if (r.answered()) {
    setOnline();
    m_lists.expenses = StoreMerge::localFirst(m_lists.expenses, listOf<ExpenseModel>(jsonAt(r.answer, "expenses")));
    m_lists.incomes = StoreMerge::localFirst(m_lists.incomes, listOf<IncomeModel>(jsonAt(r.answer, "incomes")));
    m_lists.financeSummary = FinanceSummary::fromJson(asMap(jsonAt(r.answer, "summary")));
    Async::startDetached(persistLocalDatabase());
  } else if (r.unreachable()) {
    setOffline();
  } else if (r.rejected()) {
    m_errorMessage = r.message;
  } else {
    m_errorMessage = QStringLiteral("Fetch expenses error: ") + r.message;
  }
  notify();
}

// ---------------------------------------------------------------------------
// Expenses

QCoro::Task<bool> ErpStore::createExpense(Json form) {
  QCoro::Task<Json> request = sendOnline(QStringLiteral("save_expense"), form);
  const ServerOutcome r = co_await attempt(std::move(request));
  if (r.answered()) {
    // The list comes from the fetch; the answer's record is not read.
    QCoro::Task<bool> done = endAnswered(QStringLiteral("Expense Recorded"),
                                         answerMessage(r.answer, QStringLiteral("Expense saved.")),
                                         [this] { return fetchExpenses(); });
    co_return co_await std::move(done);
  }
  if (endedByRejection(r, QStringLiteral("Save Failed"))) co_return false;
  setOffline();
  ExpenseModel e;
  e.id = newLocalId();
  e.category = asStr(jsonAt(form, "category"), QStringLiteral("Operational"));
  e.title = asStr(jsonAt(form, "title"));
  e.amount = asDouble(jsonAt(form, "amount"));
  e.expenseDate = asStr(jsonAt(form, "expense_date"), todayText());
  e.paymentMode = asStr(jsonAt(form, "payment_mode"), QStringLiteral("Cash"));
  e.payeeName = asNullableStr(jsonAt(form, "payee_name"));
  e.voucherNumber = asNullableStr(jsonAt(form, "voucher_number"));
  e.notes = asNullableStr(jsonAt(form, "notes"));
  // The local id lets the replay map later actions on this entry (a delete)
  // onto the id the server gives it. Queued first: an entry the queue file
  // cannot take is not shown.
  QCoro::Task<bool> queue =
      queueOfflineAction(r, QStringLiteral("Save Failed"), QStringLiteral("save_expense"), std::move(form), e.id);
  if (!co_await std::move(queue)) co_return false;
  m_lists.expenses.prepend(e);
  m_lists.financeSummary = withExpenses(m_lists.financeSummary, m_lists.expenses);
  QCoro::Task<> finish = finishOffline(QStringLiteral("Expense Recorded (Offline)"),
                                       QStringLiteral("Saved locally on computer. Queued for sync."), true);
  co_await std::move(finish);
  co_return true;
}

QCoro::Task<bool> ErpStore::deleteExpense(qint64 expenseId) {
  QCoro::Task<Json> request = sendOnline(QStringLiteral("delete_expense"), Json{{"expense_id", expenseId}});
  const ServerOutcome r = co_await attempt(std::move(request));
  if (r.answered()) {
    QCoro::Task<bool> done = endAnswered(QStringLiteral("Expense Deleted"),
                                         answerMessage(r.answer, QStringLiteral("Expense deleted.")),
                                         [this] { return fetchExpenses(); });
    co_return co_await std::move(done);
  }
  if (endedByRejection(r, QStringLiteral("Delete Failed"))) co_return false;
  setOffline();
  QCoro::Task<bool> queue = queueOfflineAction(r, QStringLiteral("Delete Failed"), QStringLiteral("delete_expense"),
                                               Json{{"expense_id", expenseId}});
  if (!co_await std::move(queue)) co_return false;
  m_lists.expenses.removeIf([expenseId](const ExpenseModel &e) { return e.id == expenseId; });
  m_lists.financeSummary = withExpenses(m_lists.financeSummary, m_lists.expenses);
  QCoro::Task<> finish = finishOffline(QStringLiteral("Expense Deleted (Offline)"),
                                       QStringLiteral("Deleted locally. Queued for sync."), true);
  co_await std::move(finish);
  co_return true;
}

// ---------------------------------------------------------------------------
// Other income

QCoro::Task<bool> ErpStore::createIncome(Json form) {
  QCoro::Task<Json> request = sendOnline(QStringLiteral("save_income"), form);
  const ServerOutcome r = co_await attempt(std::move(request));
  if (r.answered()) {
    QCoro::Task<bool> done = endAnswered(QStringLiteral("Income Recorded"),
                                         answerMessage(r.answer, QStringLiteral("Income saved.")),
                                         [this] { return fetchExpenses(); });
    co_return co_await std::move(done);
  }
  if (endedByRejection(r, QStringLiteral("Save Failed"))) co_return false;
  setOffline();
  IncomeModel i;
  i.id = newLocalId();
  i.category = asStr(jsonAt(form, "category"), QStringLiteral("Other Income"));
  i.title = asStr(jsonAt(form, "title"));
  i.amount = asDouble(jsonAt(form, "amount"));
  i.incomeDate = asStr(jsonAt(form, "income_date"), todayText());
  i.paymentMode = asStr(jsonAt(form, "payment_mode"), QStringLiteral("Bank Transfer"));
  i.notes = asNullableStr(jsonAt(form, "notes"));
  QCoro::Task<bool> queue =
      queueOfflineAction(r, QStringLiteral("Save Failed"), QStringLiteral("save_income"), std::move(form), i.id);
  if (!co_await std::move(queue)) co_return false;
  m_lists.incomes.prepend(i);
  m_lists.financeSummary = withIncomes(m_lists.financeSummary, m_lists.incomes);
  QCoro::Task<> finish = finishOffline(QStringLiteral("Income Recorded (Offline)"),
                                       QStringLiteral("Saved locally on computer. Queued for sync."), true);
  co_await std::move(finish);
  co_return true;
}

QCoro::Task<bool> ErpStore::deleteIncome(qint64 incomeId) {
  QCoro::Task<Json> request = sendOnline(QStringLiteral("delete_income"), Json{{"income_id", incomeId}});
  const ServerOutcome r = co_await attempt(std::move(request));
  if (r.answered()) {
    QCoro::Task<bool> done = endAnswered(QStringLiteral("Income Deleted"),
                                         answerMessage(r.answer, QStringLiteral("Income entry deleted.")),
                                         [this] { return fetchExpenses(); });
    co_return co_await std::move(done);
  }
  if (endedByRejection(r, QStringLiteral("Delete Failed"))) co_return false;
  setOffline();
  QCoro::Task<bool> queue = queueOfflineAction(r, QStringLiteral("Delete Failed"), QStringLiteral("delete_income"),
                                               Json{{"income_id", incomeId}});
  if (!co_await std::move(queue)) co_return false;
  m_lists.incomes.removeIf([incomeId](const IncomeModel &i) { return i.id == incomeId; });
  m_lists.financeSummary = withIncomes(m_lists.financeSummary, m_lists.incomes);
  QCoro::Task<> finish = finishOffline(QStringLiteral("Income Deleted (Offline)"),
                                       QStringLiteral("Deleted locally. Queued for sync."), true);
  co_await std::move(finish);
  co_return true;
}
