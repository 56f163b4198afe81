// The test catalogue and its categories: the two fetches (records made
// offline kept on top), saving, toggling and deleting tests, and saving and
// deleting categories, each with its offline path.
#include "services/store/erp_store.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"

#include "services/async_util.h"
#include "services/store/store_merge.h"

namespace {

using StoreMerge::listOf;

// A test as the server would make it from the form, under a local id.
TestCatalogItem newLocalTest(const Json &form, qint64 localId) {
  TestCatalogItem t;
  t.id = localId;
  t.code = asStr(jsonAt(form, "code"), QStringLiteral("T") + QString::number(localId));
  t.name = asStr(jsonAt(form, "name"));
  t.description = asNullableStr(jsonAt(form, "description"));
  t.lowDescription = asNullableStr(jsonAt(form, "low_description"));
  t.highDescription = asNullableStr(jsonAt(form, "high_description"));
  t.category = asStr(jsonAt(form, "category"), QStringLiteral("General"));
  t.subCategory = asNullableStr(jsonAt(form, "sub_category"));
  t.price = asDouble(jsonAt(form, "price"));
  t.sampleType = asNullableStr(jsonAt(form, "sample_type"));
  t.method = asNullableStr(jsonAt(form, "method"));
  t.units = asNullableStr(jsonAt(form, "units"));
  t.normalRange = asNullableStr(jsonAt(form, "normal_range"));
  t.isActive = true;
  t.isWidal = false;
  return t;
}

// A cached test with an offline edit applied. Three kinds of field:
//  - code, name, category: a present text replaces (also an empty one);
//  - the three report descriptions: a key that is present replaces, so an
//    empty text clears the description;
//  - sub-category, specimen, method, units, range: only a non-empty text
//    replaces.
// The id, the active flag and the Widal flag stay as cached.
TestCatalogItem editedTest(const TestCatalogItem &cached, const Json &form) {
  TestCatalogItem t = cached;
  t.code = asStr(jsonAt(form, "code"), cached.code);
  t.name = asStr(jsonAt(form, "name"), cached.name);
  t.category = asStr(jsonAt(form, "category"), cached.category);
  auto cleared = [&form](const char *key, const std::optional<QString> &old) {
    return form.contains(key) ? asNullableStr(jsonAt(form, key)) : old;
  };
  t.description = cleared("description", cached.description);
  t.lowDescription = cleared("low_description", cached.lowDescription);
  t.highDescription = cleared("high_description", cached.highDescription);
  auto kept = [&form](const char *key, const std::optional<QString> &old) {
    const auto given = asNullableStr(jsonAt(form, key));
    return given ? given : old;
  };
  t.subCategory = kept("sub_category", cached.subCategory);
  t.sampleType = kept("sample_type", cached.sampleType);
  t.method = kept("method", cached.method);
  t.units = kept("units", cached.units);
  t.normalRange = kept("normal_range", cached.normalRange);
  t.price = asDouble(jsonAt(form, "price"), cached.price);
  return t;
}

// Every cached test with the returned test's id, replaced where it stands.
QList<TestCatalogItem> withReturnedTest(const QList<TestCatalogItem> &cached, const TestCatalogItem &returned) {
  QList<TestCatalogItem> out = cached;
  for (TestCatalogItem &t : out)
    if (t.id == returned.id) t = returned;
  return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Fetches

QCoro::Task<> ErpStore::fetchTests() {
  const FetchTurn asked = fetchTurn(ListFetch::tests);
  QCoro::Task<Json> request =
      m_api->get(QStringLiteral("/tests"), QueryParams{{QStringLiteral("all"), QStringLiteral("1")}}, m_limits.shortRequest);
  ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(r, {"tests"});
  if (r.answered()) {
    setOnline();
    m_lists.tests = StoreMerge::localOnTop(listOf<TestCatalogItem>(jsonAt(r.answer, "tests")), m_lists.tests);
    Async::startDetached(persistLocalDatabase());
  } else if (r.unreachable()) {
    setOffline();
  }
  // A rejection changes nothing here.
  notify();
}

QCoro::Task<> ErpStore::fetchTestMaster() {
  const FetchTurn asked = fetchTurn(ListFetch::testMaster);
  QCoro::Task<Json> request = m_api->get(QStringLiteral("/test-master"), {}, m_limits.shortRequest);
  ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(r, {"categories"});
  if (r.answered()) {
    setOnline();
    m_lists.testMasterCategories = StoreMerge::localOnTop(
        listOf<TestMasterCategoryModel>(jsonAt(r.answer, "categories")), m_lists.testMasterCategories);
    Async::startDetached(persistLocalDatabase());
  } else if (r.unreachable()) {
    setOffline();
  } else {
    m_errorMessage = r.message;
  }
  notify();
}

// ---------------------------------------------------------------------------
// Tests

QCoro::Task<bool> ErpStore::saveTest(Json form, std::optional<qint64> testId) {
  m_isBusy = true;
  m_errorMessage.reset();
  notify();
  if (!form.is_object()) form = Json::object();

  const bool editing = testId.has_value();
  const Json payload = editing ? StoreOps::withIdFirst(*testId, form) : form;
  QCoro::Task<Json> request = sendOnline(QStringLiteral("save_test"), payload);
  ServerOutcome r = co_await attempt(std::move(request));
  requireRecord(r, "test", QStringLiteral("test"));

  if (r.answered()) {
    setOnline();
    const TestCatalogItem saved = TestCatalogItem::fromJson(asMap(jsonAt(r.answer, "test")));
    if (editing)
      m_lists.tests = withReturnedTest(m_lists.tests, saved);
    else
      m_lists.tests.prepend(saved);
    recordSuccess(editing ? QStringLiteral("Test Updated") : QStringLiteral("Test Created"),
                  answerMessage(r.answer, QStringLiteral("Test catalog updated.")));
    Async::startDetached(persistLocalDatabase());
    m_isBusy = false;
    notify();
    co_return true;
  }
  if (endedBusyByRejection(r, QStringLiteral("Save Failed"))) co_return false;

  // Unreachable: queue the change, then keep it here.
  setOffline();
  bool kept = false;
  std::exception_ptr error;
  try {
    if (!editing) {
      const TestCatalogItem t = newLocalTest(form, newLocalId());
      // The local id lets the replay send later changes to the server's id.
      QCoro::Task<bool> queue = queueOfflineAction(r, QStringLiteral("Save Failed"), QStringLiteral("save_test"), form, t.id);
      kept = co_await std::move(queue);
      if (kept) m_lists.tests.prepend(t);
    } else {
      QCoro::Task<bool> queue = queueOfflineAction(r, QStringLiteral("Save Failed"), QStringLiteral("save_test"), payload);
      kept = co_await std::move(queue);
      if (kept) {
        for (TestCatalogItem &cached : m_lists.tests) {
          if (cached.id != *testId) continue;
          cached = editedTest(cached, form);
          break;
        }
      }
    }
    if (kept) {
      QCoro::Task<> finish =
          finishOffline(editing ? QStringLiteral("Test Updated (Offline)") : QStringLiteral("Test Created (Offline)"),
                        QStringLiteral("Saved locally on computer. Queued for sync."), true);
      co_await std::move(finish);
    }
  } catch (...) {
    error = std::current_exception();
  }
  m_isBusy = false;
  notify();
  if (error) std::rethrow_exception(error);
  co_return kept;
}

QCoro::Task<bool> ErpStore::toggleTestActive(qint64 testId) {
  const Json toggle{{"id", testId}, {"toggle_active", true}};
  QCoro::Task<Json> request = sendOnline(QStringLiteral("save_test"), toggle);
  ServerOutcome r = co_await attempt(std::move(request));
  requireRecord(r, "test", QStringLiteral("test"));
  if (r.answered()) {
    setOnline();
    m_lists.tests = withReturnedTest(m_lists.tests, TestCatalogItem::fromJson(asMap(jsonAt(r.answer, "test"))));
    recordSuccess(QStringLiteral("Test Updated"), answerMessage(r.answer, QStringLiteral("Test status updated.")));
    Async::startDetached(persistLocalDatabase());
    notify();
    co_return true;
  }
  if (endedByRejection(r, QStringLiteral("Update Failed"))) co_return false;

  setOffline();
  QCoro::Task<bool> queue = queueOfflineAction(r, QStringLiteral("Update Failed"), QStringLiteral("save_test"), toggle);
  if (!co_await std::move(queue)) co_return false;
  for (TestCatalogItem &cached : m_lists.tests) {
    if (cached.id != testId) continue;
    TestCatalogItem t = cached;
    t.isActive = !cached.isActive;
    cached = t;
    break;
  }
  QCoro::Task<> finish = finishOffline(QStringLiteral("Test Status Updated (Offline)"),
                                       QStringLiteral("Saved locally. Queued for sync."), true);
  co_await std::move(finish);
  co_return true;
}

QCoro::Task<bool> ErpStore::deleteTest(qint64 testId) {
  QCoro::Task<bool> deleted = deleteCached(
      {QStringLiteral("Test Deleted"), QStringLiteral("Test deleted."), QStringLiteral("delete_test"),
       Json{{"test_id", testId}}},
      [this, testId] { m_lists.tests.removeIf([testId](const TestCatalogItem &t) { return t.id == testId; }); });
  co_return co_await std::move(deleted);
}

// ---------------------------------------------------------------------------
// Categories

QCoro::Task<bool> ErpStore::saveTestMaster(Json form, std::optional<qint64> categoryId) {
  if (!form.is_object()) form = Json::object();
  const bool editing = categoryId.has_value();
  const Json payload = editing ? StoreOps::withIdFirst(*categoryId, form) : form;
  QCoro::Task<Json> request = sendOnline(QStringLiteral("save_test_master"), payload);
  const ServerOutcome r = co_await attempt(std::move(request));
  if (r.answered()) {
    QCoro::Task<bool> done = endAnswered(
        editing ? QStringLiteral("Category Updated") : QStringLiteral("Category Created"),
        answerMessage(r.answer, QStringLiteral("Category saved.")),
        [this] { return fetchTestMaster(); });
    co_return co_await std::move(done);
  }
  if (endedByRejection(r, QStringLiteral("Save Failed"))) co_return false;

  setOffline();
  if (!editing) {
    TestMasterCategoryModel c;
    c.id = newLocalId();
    if (m_session) c.labId = m_session->lab.id;
    c.name = asStr(jsonAt(form, "name"));
    c.slug = asNullableStr(jsonAt(form, "slug"));
    c.description = asNullableStr(jsonAt(form, "description"));
    c.isActive = true;
    c.testsCount = 0;
    QCoro::Task<bool> queue =
        queueOfflineAction(r, QStringLiteral("Save Failed"), QStringLiteral("save_test_master"), form, c.id);
    if (!co_await std::move(queue)) co_return false;
    m_lists.testMasterCategories.prepend(c);
  } else {
    QCoro::Task<bool> queue =
        queueOfflineAction(r, QStringLiteral("Save Failed"), QStringLiteral("save_test_master"), payload);
    if (!co_await std::move(queue)) co_return false;
    for (TestMasterCategoryModel &cached : m_lists.testMasterCategories) {
      if (cached.id != *categoryId) continue;
      // Unset slug or description keep the cached ones.
      cached = cached.copyWith(asStr(jsonAt(form, "name"), cached.name), asNullableStr(jsonAt(form, "slug")),
                               asNullableStr(jsonAt(form, "description")));
      break;
    }
  }
  QCoro::Task<> finish =
      finishOffline(editing ? QStringLiteral("Category Updated (Offline)") : QStringLiteral("Category Created (Offline)"),
                    QStringLiteral("Saved locally on computer. Queued for sync."), true);
  co_await std::move(finish);
  co_return true;
}

QCoro::Task<bool> ErpStore::deleteTestMaster(qint64 categoryId) {
  QCoro::Task<bool> deleted =
      deleteCached({QStringLiteral("Category Deleted"), QStringLiteral("Category deleted."),
                    QStringLiteral("delete_test_master"), Json{{"category_id", categoryId}}},
                   [this, categoryId] {
                     m_lists.testMasterCategories.removeIf(
                         [categoryId](const TestMasterCategoryModel &c) { return c.id == categoryId; });
                   });
  co_return co_await std::move(deleted);
}
