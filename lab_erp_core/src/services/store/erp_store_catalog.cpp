// The test catalogue and its categories: the two fetches (records made
// offline kept on top), saving, toggling and deleting tests, and saving and
// deleting categories, each with its offline path.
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
// Fetches

QCoro::Task<> ErpStore::fetchTests() {
  // The turn is taken before the request goes out and checked once it returns. A fetch whose turn
  // is no longer current leaves without merging, changing the online state or notifying.
  const FetchTurn asked = fetchTurn(ListFetch::tests);
  QCoro::Task<Json> request = m_api->get(StoreOps::pathOf(StoreOps::Reads::tests),
                                         StoreOps::queryOf(StoreOps::Reads::tests), m_limits.shortRequest);
  ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  // Checked before answered() is asked, so an answer without a list under "tests" never reaches
  // the merge and cannot replace the cached catalogue.
  requireLists(r, {"tests"});
  if (r.answered()) {
    setOnline();
    // The merge must read m_lists.tests while it still holds the old catalogue, so the new list is
    // built aside and moved in last. No co_await stands between the turn check and the move, so no
    // other coroutine can change the list in between.
    QList<TestCatalogItem> tests =
        StoreMerge::localOnTop(listOf<TestCatalogItem>(jsonAt(r.answer, "tests")), m_lists.tests);
    keepChangesIn(tests, &StoreLists::tests, asked, StoreOps::Kind::test);
    m_lists.tests = std::move(tests);
    // Writing to disk is detached: the screen is notified without waiting for it.
    Async::startDetached(persistLocalDatabase());
  } else if (r.unreachable()) {
    setOffline();
  }
  // A rejection changes nothing here.
  notify();
}

QCoro::Task<> ErpStore::fetchTestMaster() {
  const FetchTurn asked = fetchTurn(ListFetch::testMaster);
  QCoro::Task<Json> request = m_api->get(StoreOps::pathOf(StoreOps::Reads::testMaster), {}, m_limits.shortRequest);
  ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(r, {"categories"});
  if (r.answered()) {
    setOnline();
    // Same order as in fetchTests: merge with the old list, put back changes through
    // keepChangesIn, then replace.
    QList<TestMasterCategoryModel> categories = StoreMerge::localOnTop(
        listOf<TestMasterCategoryModel>(jsonAt(r.answer, "categories")), m_lists.testMasterCategories);
    keepChangesIn(categories, &StoreLists::testMasterCategories, asked, StoreOps::Kind::testMaster);
    m_lists.testMasterCategories = std::move(categories);
    Async::startDetached(persistLocalDatabase());
  } else if (r.unreachable()) {
    setOffline();
  } else {
    // Unlike fetchTests, a rejection leaves its message for the screen. The cached categories stay
    // as they were.
    m_errorMessage = r.message;
  }
  notify();
}

// ---------------------------------------------------------------------------
// Tests

QCoro::Task<bool> ErpStore::saveTest(Json form, std::optional<qint64> testId) {
  // A form that is null, an array or plain text becomes an empty object, because the id is added
  // to it as a key.
  if (!form.is_object()) form = Json::object();
  // The presence of an id picks both the change and the payload: testId 7 gives updateTest with
  // that id put into the form, no id gives addTest with the form as it is.
  QCoro::Task<bool> run = change(testId ? StoreChanges::updateTest : StoreChanges::addTest,
                                 testId ? StoreOps::withIdFirst(*testId, form) : form);
  co_return co_await std::move(run);
}

QCoro::Task<bool> ErpStore::toggleTestActive(qint64 testId) {
  // The payload asks for a flip and does not carry the wanted state: toggle_active is true whether
  // the test is being switched on or off. The id goes under "id" here, but under "test_id" in
  // deleteTest.
  QCoro::Task<bool> run = change(StoreChanges::toggleTest, Json{{"id", testId}, {"toggle_active", true}});
  co_return co_await std::move(run);
}

QCoro::Task<bool> ErpStore::deleteTest(qint64 testId) {
  QCoro::Task<bool> run = change(StoreChanges::deleteTest, Json{{"test_id", testId}});
  co_return co_await std::move(run);
}

// ---------------------------------------------------------------------------
// Categories

QCoro::Task<bool> ErpStore::saveTestMaster(Json form, std::optional<qint64> categoryId) {
  if (!form.is_object()) form = Json::object();
  // As in saveTest, the id decides between update and add; runChange then handles the server call,
  // the queue and the lists.
  QCoro::Task<bool> run = change(categoryId ? StoreChanges::updateCategory : StoreChanges::addCategory,
                                 categoryId ? StoreOps::withIdFirst(*categoryId, form) : form);
  co_return co_await std::move(run);
}

QCoro::Task<bool> ErpStore::deleteTestMaster(qint64 categoryId) {
  QCoro::Task<bool> run = change(StoreChanges::deleteCategory, Json{{"category_id", categoryId}});
  co_return co_await std::move(run);
}
