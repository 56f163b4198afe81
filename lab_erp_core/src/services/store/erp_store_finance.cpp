// Expenses and other income: the page's fetch with the profit-and-loss
// totals, and the four changes with their offline paths, which recompute the
// totals from whatever the caches hold.
#include "services/store/erp_store.h"
#include "services/store/changes/store_changes.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"

#include "services/async_util.h"
#include "services/store/store_merge.h"

namespace {

using StoreMerge::listOf;

} // namespace

// ---------------------------------------------------------------------------
// The page's fetch

QCoro::Task<> ErpStore::fetchExpenses() {
  const FetchTurn asked = fetchTurn(ListFetch::expenses);
  QCoro::Task<Json> request = m_api->get(StoreOps::pathOf(StoreOps::Reads::expenses), {}, m_limits.shortRequest);
  // The networkLike policy leaves room for failures that are neither unreachable nor rejected;
  // those end in the last branch below and do not switch the store offline.
  ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::networkLike);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  // Both lists are required, so expenses are not replaced when the incomes are unusable, or the
  // other way round.
  requireLists(r, {"expenses", "incomes"});
  if (r.answered()) {
    setOnline();
    // localFirst takes the cached list first and the server's second, the reverse of localOnTop in
    // the catalogue fetches.
    QList<ExpenseModel> expenses =
        StoreMerge::localFirst(m_lists.expenses, listOf<ExpenseModel>(jsonAt(r.answer, "expenses")));
    QList<IncomeModel> incomes =
        StoreMerge::localFirst(m_lists.incomes, listOf<IncomeModel>(jsonAt(r.answer, "incomes")));
    // Each list gets its own kind, and both are finished before either cached list is replaced.
    keepChangesIn(expenses, &StoreLists::expenses, asked, StoreOps::Kind::expense);
    keepChangesIn(incomes, &StoreLists::incomes, asked, StoreOps::Kind::income);
    m_lists.expenses = std::move(expenses);
    m_lists.incomes = std::move(incomes);
    // The totals are taken from the server's summary as sent; they are not computed here from the
    // merged lists.
    m_lists.financeSummary = FinanceSummary::fromJson(asMap(jsonAt(r.answer, "summary")));
    Async::startDetached(persistLocalDatabase());
  } else if (r.unreachable()) {
    setOffline();
  } else if (r.rejected()) {
    m_errorMessage = r.message;
  } else {
    // The prefix sets an unexpected failure apart from a refusal, whose message is shown as the
    // server wrote it.
    m_errorMessage = QStringLiteral("Fetch expenses error: ") + r.message;
  }
  notify();
}

// ---------------------------------------------------------------------------
// Expenses

QCoro::Task<bool> ErpStore::createExpense(Json form) {
  // The form needs no check here, since runChange turns anything that is not an object into an
  // empty one.
  QCoro::Task<bool> run = change(StoreChanges::addExpense, std::move(form));
  co_return co_await std::move(run);
}

QCoro::Task<bool> ErpStore::deleteExpense(qint64 expenseId) {
  // Only the id travels, under the key "expense_id"; deleteIncome uses "income_id".
  QCoro::Task<bool> run = change(StoreChanges::deleteExpense, Json{{"expense_id", expenseId}});
  co_return co_await std::move(run);
}

// ---------------------------------------------------------------------------
// Other income

QCoro::Task<bool> ErpStore::createIncome(Json form) {
  // Follows the same path as createExpense, with addIncome deciding how the change is sent and
  // applied offline.
  QCoro::Task<bool> run = change(StoreChanges::addIncome, std::move(form));
  co_return co_await std::move(run);
}

QCoro::Task<bool> ErpStore::deleteIncome(qint64 incomeId) {
  QCoro::Task<bool> run = change(StoreChanges::deleteIncome, Json{{"income_id", incomeId}});
  co_return co_await std::move(run);
}
