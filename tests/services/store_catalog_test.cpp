// The test catalogue and its categories: each operation's request, answered
// changes, the offline paths (the three kinds of field of an offline edit),
// the fetches' merge with records made offline, rejections, and the replay
// of changes to a test made offline.
#include "support/store_fixture.h"

#include "models/clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <functional>

using A = ErpStoreTestAccess;

namespace {

// Records made offline take their id from this clock, as minus its milliseconds since the epoch,
// so the tests can work out the exact id.
const QDateTime kCatalogNow(QDate(2026, 3, 7), QTime(10, 15, 30, 123));

// Each text field gets its own non-empty value and both flags are true, so an edit that wrongly
// clears, swaps or resets a field shows up in a comparison.
TestCatalogItem serverTest(qint64 id, const char *name) {
  return TestCatalogItem::fromJson({{"id", id},
                                    {"code", "CBC"},
                                    {"name", name},
                                    {"description", "General text"},
                                    {"low_description", "Low text"},
                                    {"high_description", "High text"},
                                    {"category", "Haematology"},
                                    {"sub_category", "Counts"},
                                    {"price", 250.5},
                                    {"sample_type", "Blood EDTA"},
                                    {"method", "Impedance"},
                                    {"units", "g/dL"},
                                    {"normal_range", "12-16"},
                                    {"is_active", true},
                                    {"is_widal", true}});
}

// The slug, description and count are filled in so that tests can tell a kept value from one that
// was replaced or reset.
Json category(qint64 id, const char *name) {
  return {{"id", id},          {"lab_id", 7},     {"name", name}, {"slug", "old-slug"}, {"description", "Old text"},
          {"is_active", true}, {"tests_count", 3}};
}

// Keeps the list order and any duplicates, so one comparison checks position, count and content
// together.
QStringList namesOf(const QList<TestCatalogItem> &list) {
  QStringList n;
  for (const TestCatalogItem &t : list) n << t.name;
  return n;
}

QStringList namesOf(const QList<TestMasterCategoryModel> &list) {
  QStringList n;
  for (const TestMasterCategoryModel &c : list) n << c.name;
  return n;
}

} // namespace

// Runs the catalogue operations against the fixture's store and test server with a fixed clock.
// Tests arrange state directly through the access class A, then look at the lists, the queue, the
// alert and the notifications.
class StoreCatalog : public StoreOpsFixture {
protected:
  void SetUp() override {
    StoreOpsFixture::SetUp();
    testenv::fixClock(kCatalogNow);
  }
  void seedCategories(const Json &list) { A::applyBootstrapMap(*store, {{"test_master_categories", list}}); }
  // isBusy as each notification saw it.
  void watchBusy() {
    // The list is shared between the fixture and the connected lambda, so it lives as long as
    // either needs it. A second call would start a new list, while the first connection went on
    // filling the old one.
    auto seen = std::make_shared<QList<bool>>();
    QObject::connect(store.get(), &ErpStore::changed, store.get(), [this, seen] { seen->append(store->isBusy()); });
    m_busySeen = seen;
  }
  // Returns a copy, which is empty when watchBusy was not called.
  QList<bool> busySeen() const { return m_busySeen ? *m_busySeen : QList<bool>{}; }

  std::shared_ptr<QList<bool>> m_busySeen;
};

// ---- Requests and answered changes -------------------------------------------

TEST_F(StoreCatalog, EachOperationSendsItsRequestAndRaisesItsSuccess) {
  signIn();
  // The fetches that follow a change find empty lists.
  server.setFallback([](const TestServer::Request &r) {
    // One body serves both fetches: the answer carries an empty list under each key, and each
    // fetch finds its own.
    if (r.method == "GET") return TestServer::json(200, Json{{"tests", Json::array()}, {"categories", Json::array()}});
    // A saved test comes back with the answer.
    if (r.method != "DELETE" && r.path.starts_with("/api/v1/tests"))
      return TestServer::json(200, {{"test", {{"id", 5}}}});
    // What is left, the deletes and the category changes, gets an empty object with no message, so
    // the alert texts expected below are the store's own defaults.
    return TestServer::json(200, Json::object());
  });
  // The key order matters here, since the request body is later compared as text.
  const Json testForm = {{"code", "LFT"}, {"name", "Liver Function"}, {"category", "Biochemistry"},
                         {"price", 400},  {"description", ""},        {"is_active", true}};
  const Json categoryForm = {{"name", "Serology"}, {"description", "Antibodies"}, {"is_active", true}};
  struct Case {
    const char *name;
    std::function<QCoro::Task<bool>(ErpStore &)> op;
    QStringList lines; // every request, the follow-up fetch included
    const char *query;
    Json body; // of the first request; null: none
    const char *title, *message;
  };
  // The table pairs each operation with its requests and its alert. In these cases a saved
  // category is followed by a fetch while a saved test is not, because the answer already holds
  // the test.
  const std::vector<Case> cases = {
      {"new test",
       [&](ErpStore &s) { return s.saveTest(testForm); },
       {"POST /tests"},
       "",
       testForm,
       "Test Created",
       "Test catalog updated."},
      {"edited test",
       [&](ErpStore &s) { return s.saveTest(testForm, 5); },
       {"PUT /tests/5"},
       "",
       testForm,
       "Test Updated",
       "Test catalog updated."},
      {"toggle",
       [](ErpStore &s) { return s.toggleTestActive(5); },
       {"PUT /tests/5"},
       "",
       Json{{"toggle_active", true}},
       "Test Updated",
       "Test status updated."},
      {"delete test",
       [](ErpStore &s) { return s.deleteTest(5); },
       {"DELETE /tests/5"},
       "",
       nullptr,
       "Test Deleted",
       "Test deleted."},
      {"new category",
       [&](ErpStore &s) { return s.saveTestMaster(categoryForm); },
       {"POST /test-master", "GET /test-master"},
       "",
       categoryForm,
       "Category Created",
       "Category saved."},
      {"edited category",
       [&](ErpStore &s) { return s.saveTestMaster(categoryForm, 3); },
       {"PUT /test-master/3", "GET /test-master"},
       "",
       categoryForm,
       "Category Updated",
       "Category saved."},
      {"delete category",
       [](ErpStore &s) { return s.deleteTestMaster(3); },
       {"DELETE /test-master/3"},
       "",
       nullptr,
       "Category Deleted",
       "Category deleted."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server.clearRequests();
    // Each case starts from a stale offline flag and an old banner, so the checks at the end prove
    // that an answered change clears both.
    A::setOffline(*store, true);
    A::setErrorMessage(*store, QStringLiteral("old banner"));
    QCoro::Task<bool> task = c.op(*store);
    EXPECT_TRUE(testenv::run(std::move(task)));
    EXPECT_EQ(requestLines(), c.lines);
    const auto reqs = server.requests();
    ASSERT_FALSE(reqs.empty());
    // The first request is the change itself; a follow-up fetch, where there is one, comes second.
    EXPECT_EQ(reqs[0].rawQuery, c.query);
    // The nullptr in the table becomes a null Json, which stands for a request with no body at
    // all, not for the text "null".
    if (c.body.is_null())
      EXPECT_TRUE(reqs[0].body.empty());
    else
      EXPECT_EQ(reqs[0].body, dumpJson(c.body).toStdString()) << "same keys in the same order";
    ASSERT_TRUE(store->lastAlert());
    EXPECT_EQ(store->lastAlert()->title, QString::fromUtf8(c.title));
    EXPECT_EQ(store->lastAlert()->message, QString::fromUtf8(c.message));
    EXPECT_FALSE(store->lastAlert()->isWarning);
    EXPECT_FALSE(store->errorMessage());
    EXPECT_FALSE(store->isOffline());
    EXPECT_TRUE(store->pendingQueue().isEmpty());
  }

  // The two fetches.
  server.clearRequests();
  testenv::run(store->fetchTests());
  testenv::run(store->fetchTestMaster());
  EXPECT_EQ(requestLines(), (QStringList{"GET /tests", "GET /test-master"}));
  EXPECT_EQ(server.requests()[0].rawQuery, "all=1");
  EXPECT_EQ(server.requests()[1].rawQuery, "");
}

TEST_F(StoreCatalog, AnsweredChangesUpdateTheCachedLists) {
  signIn();
  // Id 5 appears twice on purpose: it shows whether an answer reaches the first match or all of
  // them.
  A::setTests(*store, {serverTest(5, "CBC"), serverTest(6, "ESR"), serverTest(5, "CBC copy")});
  server.on(
      "POST", "/api/v1/tests",
      TestServer::json(201, {{"message", "Added to the catalogue"}, {"test", {{"id", 6}, {"name", "ESR again"}}}}));
  server.on("PUT", "/api/v1/tests/5", TestServer::json(200, {{"test", {{"id", 5}, {"name", "CBC v2"}}}}));
  // A toggle places the answer by the answer's id, not the argument's.
  server.on("PUT", "/api/v1/tests/9",
            TestServer::json(200, {{"test", {{"id", 6}, {"name", "ESR off"}, {"is_active", false}}}}));
  server.on("DELETE", "/api/v1/tests/5", TestServer::json(200, {{"message", "Gone"}}));

  EXPECT_TRUE(testenv::run(store->saveTest({{"name", "ESR again"}})));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Added to the catalogue"));
  // The created test goes to the front even though id 6 is already in the list, so two entries now
  // share that id.
  EXPECT_EQ(namesOf(store->tests()), (QStringList{"ESR again", "CBC", "ESR", "CBC copy"})) << "no duplicate check";
  EXPECT_TRUE(testenv::run(store->saveTest({{"name", "CBC v2"}}, 5)));
  // The answer for id 5 replaces both entries that carry it, each in its own place.
  EXPECT_EQ(namesOf(store->tests()), (QStringList{"ESR again", "CBC v2", "ESR", "CBC v2"}));
  EXPECT_TRUE(testenv::run(store->toggleTestActive(9)));
  // The request names 9, which is not cached, but the answer carries id 6, so both entries with id
  // 6 change and nothing is added.
  EXPECT_EQ(namesOf(store->tests()), (QStringList{"ESR off", "CBC v2", "ESR off", "CBC v2"}));
  EXPECT_TRUE(testenv::run(store->deleteTest(5)));
  // Deleting removes both entries with id 5, and the two with id 6 remain.
  EXPECT_EQ(namesOf(store->tests()), (QStringList{"ESR off", "ESR off"}));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Gone"));

  // A saved category is followed by a fetch of the categories, which notifies.
  seedCategories(Json::array({category(3, "Serology"), category(4, "Urine")}));
  server.on("PUT", "/api/v1/test-master/3", TestServer::json(200, {{"message", "Renamed"}}));
  server.on("GET", "/api/v1/test-master",
            TestServer::json(200, {{"categories", Json::array({category(3, "Serology II"), category(4, "Urine")})}}));
  server.on("DELETE", "/api/v1/test-master/4", TestServer::json(200, Json::object()));
  // Reset after the seeding, so that just the notifications of the save and its fetch are counted.
  notifications = 0;
  EXPECT_TRUE(testenv::run(store->saveTestMaster({{"name", "Serology II"}}, 3)));
  EXPECT_EQ(notifications, 1);
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Renamed"));
  EXPECT_EQ(namesOf(store->testMasterCategories()), (QStringList{"Serology II", "Urine"}));
  EXPECT_TRUE(testenv::run(store->deleteTestMaster(4)));
  // The server's list still answers with "Urine", so its absence shows that the delete edits the
  // cached list and does not fetch again.
  EXPECT_EQ(namesOf(store->testMasterCategories()), (QStringList{"Serology II"}));
}

TEST_F(StoreCatalog, SaveTestShowsBusyBeforeTheRequestAndClearsItAfterEveryOutcome) {
  signIn();
  A::setErrorMessage(*store, QStringLiteral("old"));
  // The starting values differ from the expected ones, so a test that never got to look cannot
  // pass by accident.
  bool busyWhenAsked = false;
  std::optional<QString> bannerWhenAsked;
  int notifiedWhenAsked = -1;
  watchBusy();
  // Hanging until the test has looked: the request is out, the store waits.
  server.once("POST", "/api/v1/tests",
              TestServer::json(201, {{"test", {{"id", 1}}}}).delayed(std::chrono::milliseconds(200)));
  // A QCoro task starts running when it is called, so the request goes out before the task is
  // handed to run. That leaves the time until the delayed answer for looking at the store in the
  // middle of the operation.
  QCoro::Task<bool> saving = store->saveTest({{"name", "A"}});
  ASSERT_TRUE(server.waitForRequests(1));
  busyWhenAsked = store->isBusy();
  bannerWhenAsked = store->errorMessage();
  notifiedWhenAsked = notifications;
  EXPECT_TRUE(testenv::run(std::move(saving)));
  EXPECT_TRUE(busyWhenAsked);
  EXPECT_FALSE(bannerWhenAsked);
  // One notification has come by now, and it carries both the busy flag and the cleared banner.
  // The second follows with the answer, which gives true, then false.
  EXPECT_EQ(notifiedWhenAsked, 1);
  EXPECT_EQ(busySeen(), (QList<bool>{true, false}));

  struct Case {
    const char *name;
    std::function<void()> arrange;
    bool result;
    QList<bool> busy;
  };
  // A rejection notifies twice, as a success does. The offline path adds a notification while
  // still busy, so its sequence is true, true, false.
  const std::vector<Case> cases = {
      {"rejected",
       [this] {
         server.once("POST", "/api/v1/tests", TestServer::json(422, {{"message", "Code taken"}}));
       },
       false,
       {true, false}},
      {"offline: notified before and after clearing the flag", [this] { goOffline(); }, true, {true, true, false}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // The list is emptied in place, because the connected lambda goes on writing to this same
    // object.
    m_busySeen->clear();
    EXPECT_EQ(testenv::run(store->saveTest({{"name", "B"}})), c.result);
    EXPECT_EQ(busySeen(), c.busy);
    EXPECT_FALSE(store->isBusy());
  }
}

// ---- Offline paths --------------------------------------------------------------

TEST_F(StoreCatalog, NewTestOfflineIsCachedFirstAndQueuedWithItsLocalId) {
  signIn();
  A::setTests(*store, {serverTest(5, "CBC")});
  goOffline();
  // Local ids are negative, which keeps them apart from the server's positive ones and lets later
  // code recognise a record made offline.
  const qint64 local = -kCatalogNow.toMSecsSinceEpoch();
  // The form leaves out the code and the category, gives the price as text and the units as an
  // empty text. The cached test shows how each is filled in: a code made from the clock,
  // "General", the number 350, and no units.
  const Json form = {{"name", "Lipid Profile"}, {"price", "350"}, {"description", "Fasting"}, {"units", ""}};
  EXPECT_TRUE(testenv::run(store->saveTest(form)));

  ASSERT_EQ(store->tests().size(), 2);
  const TestCatalogItem &t = store->tests()[0];
  EXPECT_EQ(t.id, local);
  EXPECT_EQ(t.code, QStringLiteral("T-%1").arg(kCatalogNow.toMSecsSinceEpoch())) << "no code in the form";
  EXPECT_EQ(t.name, QStringLiteral("Lipid Profile"));
  EXPECT_EQ(t.category, QStringLiteral("General"));
  EXPECT_DOUBLE_EQ(t.price, 350);
  EXPECT_EQ(t.description, QStringLiteral("Fasting"));
  EXPECT_EQ(t.units, std::nullopt);
  EXPECT_TRUE(t.isActive);
  EXPECT_FALSE(t.isWidal);

  ASSERT_EQ(store->pendingQueue().size(), 1);
  const OfflineQueueAction &q = store->pendingQueue()[0];
  EXPECT_EQ(q.type, QStringLiteral("save_test"));
  // The queue holds the form as it was given. The generated code and the default category stay in
  // the cached record, and the local id travels beside the payload, not inside it.
  EXPECT_EQ(dumpJson(q.payload), dumpJson(form));
  EXPECT_EQ(q.localId, local);
  // The queue and the cache are both on disk when the task ends, so the new test would survive a
  // restart.
  EXPECT_EQ(queueOnDisk(), store->pendingQueue());
  EXPECT_EQ(localJson("bootstrap_cache.json")["tests"][0]["id"], local);
  EXPECT_TRUE(store->isOffline());
  ASSERT_TRUE(store->lastAlert());
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Test Created (Offline)"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Saved locally on computer. Queued for sync."));
  EXPECT_TRUE(store->lastAlert()->isWarning);

  // The dialog always sends a code: an empty field gives an empty code.
  testenv::fixClock(kCatalogNow.addMSecs(1));
  EXPECT_TRUE(testenv::run(store->saveTest({{"code", ""}, {"name", "X"}})));
  // An empty code in the form is kept as it is; the clock-made code is for a form that has no such
  // key.
  EXPECT_EQ(store->tests()[0].code, QString());
}

// An offline edit treats three kinds of field differently; the same rules
// hold for a server test and for a test made offline.
TEST_F(StoreCatalog, OfflineEditAppliesEachKindOfField) {
  signIn();
  goOffline();
  struct Case {
    const char *name;
    Json form;
    std::function<void(const TestCatalogItem &)> check;
  };
  // The first case sends no keys, the second sends each text as empty, and the third sends real
  // values. Comparing the first two separates "key absent" from "key present but empty", which
  // matters for the code, the name, the category and the descriptions.
  const std::vector<Case> cases = {
      {"absent keys keep everything", Json::object(),
       [](const TestCatalogItem &t) {
         EXPECT_EQ(t.code, QStringLiteral("CBC"));
         EXPECT_EQ(t.name, QStringLiteral("Haemogram"));
         EXPECT_EQ(t.category, QStringLiteral("Haematology"));
         EXPECT_EQ(t.description, QStringLiteral("General text"));
         EXPECT_EQ(t.subCategory, QStringLiteral("Counts"));
         EXPECT_DOUBLE_EQ(t.price, 250.5);
       }},
      {"empty texts: identity replaced, descriptions cleared, details kept",
       {{"code", ""},
        {"name", ""},
        {"category", ""},
        {"description", ""},
        {"low_description", ""},
        {"high_description", ""},
        {"sub_category", ""},
        {"sample_type", ""},
        {"method", ""},
        {"units", ""},
        {"normal_range", ""}},
       [](const TestCatalogItem &t) {
         EXPECT_EQ(t.code, QString());
         EXPECT_EQ(t.name, QString());
         EXPECT_EQ(t.category, QString());
         EXPECT_EQ(t.description, std::nullopt);
         EXPECT_EQ(t.lowDescription, std::nullopt);
         EXPECT_EQ(t.highDescription, std::nullopt);
         // These details ignore an empty text, so an offline edit can replace them but cannot
         // clear them.
         EXPECT_EQ(t.subCategory, QStringLiteral("Counts"));
         EXPECT_EQ(t.sampleType, QStringLiteral("Blood EDTA"));
         EXPECT_EQ(t.method, QStringLiteral("Impedance"));
         EXPECT_EQ(t.units, QStringLiteral("g/dL"));
         EXPECT_EQ(t.normalRange, QStringLiteral("12-16"));
       }},
      {"texts replace; the active flag is never taken from the form",
       {{"code", "HB"},
        {"name", "Haemoglobin"},
        {"description", "New"},
        {"sub_category", "Red cells"},
        {"units", "mg/dL"},
        {"price", 99},
        {"is_active", false},
        {"is_widal", false}},
       [](const TestCatalogItem &t) {
         EXPECT_EQ(t.code, QStringLiteral("HB"));
         EXPECT_EQ(t.name, QStringLiteral("Haemoglobin"));
         EXPECT_EQ(t.description, QStringLiteral("New"));
         // The form has no low description, so the old one stays although the general description
         // beside it changes.
         EXPECT_EQ(t.lowDescription, QStringLiteral("Low text"));
         EXPECT_EQ(t.subCategory, QStringLiteral("Red cells"));
         EXPECT_EQ(t.units, QStringLiteral("mg/dL"));
         EXPECT_DOUBLE_EQ(t.price, 99);
         // The form asks for false on both flags and the cached test keeps true on both. In the
         // cache, the active flag changes through the toggle instead.
         EXPECT_TRUE(t.isActive);
         EXPECT_TRUE(t.isWidal);
       }},
  };
  // The negative id stands for a test made offline. The queue is emptied before each run, so no
  // waiting create exists for the edit to merge into, and it is queued as an action of its own
  // just like the edit of a server test.
  for (const qint64 id : {qint64(5), qint64(-1765800000123)}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name) + (id < 0 ? " (test made offline)" : " (server test)"));
      // The edited test sits second, behind another one, so the checks also show that an edit
      // keeps its position and leaves its neighbour alone.
      A::setTests(*store, {serverTest(4, "Other"), serverTest(id, "Haemogram")});
      A::setQueue(*store, {});
      EXPECT_TRUE(testenv::run(store->saveTest(c.form, id)));
      ASSERT_EQ(store->tests().size(), 2);
      EXPECT_EQ(store->tests()[0], serverTest(4, "Other"));
      EXPECT_EQ(store->tests()[1].id, id);
      c.check(store->tests()[1]);
      ASSERT_EQ(store->pendingQueue().size(), 1);
      // Built by adding the id before the form's keys, because the comparison below is on text and
      // so depends on the order.
      Json expected = {{"id", id}};
      for (const auto &[k, v] : c.form.items()) expected[k] = v;
      EXPECT_EQ(dumpJson(store->pendingQueue()[0].payload), dumpJson(expected)) << "id first, then the form";
      // The local id field is for creates. An edit names its target through the payload's id, even
      // when that id is negative.
      EXPECT_EQ(store->pendingQueue()[0].localId, std::nullopt);
      EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Test Updated (Offline)"));
    }
  }

  // An edit of a test this workstation does not hold changes nothing but is queued.
  A::setTests(*store, {serverTest(4, "Other")});
  A::setQueue(*store, {});
  // The edit is still queued, since the server may know the test even if this cache does not.
  EXPECT_TRUE(testenv::run(store->saveTest({{"name", "Y"}}, 77)));
  EXPECT_EQ(store->tests(), (QList<TestCatalogItem>{serverTest(4, "Other")}));
  EXPECT_EQ(store->pendingQueue().size(), 1);
}

TEST_F(StoreCatalog, OfflineToggleAndDeletes) {
  signIn();
  goOffline();
  A::setTests(*store, {serverTest(5, "CBC"), serverTest(6, "ESR"), serverTest(5, "CBC copy")});
  seedCategories(Json::array({category(3, "Serology"), category(4, "Urine")}));

  EXPECT_TRUE(testenv::run(store->toggleTestActive(5)));
  // The expected test is built afresh with one flag changed and compared whole, so a change to any
  // other compared field would fail the check.
  TestCatalogItem off = serverTest(5, "CBC");
  off.isActive = false;
  EXPECT_EQ(store->tests()[0], off) << "only the flag changes, Widal and descriptions stay";
  // This differs from an answered change, which updates every entry with the id.
  EXPECT_TRUE(store->tests()[2].isActive) << "only the first with the id";
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Test Status Updated (Offline)"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Saved locally. Queued for sync."));

  const QList<TestCatalogItem> before = store->tests();
  EXPECT_TRUE(testenv::run(store->toggleTestActive(99)));
  EXPECT_EQ(store->tests(), before) << "not cached: nothing changes";

  EXPECT_TRUE(testenv::run(store->deleteTest(5)));
  // Unlike the offline toggle, the offline delete takes out both entries with id 5.
  EXPECT_EQ(namesOf(store->tests()), (QStringList{"ESR"}));
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Test Deleted (Offline)"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Deleted locally. Queued for sync."));

  EXPECT_TRUE(testenv::run(store->deleteTestMaster(3)));
  EXPECT_EQ(namesOf(store->testMasterCategories()), (QStringList{"Urine"}));
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Category Deleted (Offline)"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Deleted locally. Queued for sync."));

  // Each queued action becomes one line of type and payload, read back from disk, so the order is
  // checked along with the content.
  QStringList queued;
  for (const OfflineQueueAction &a : queueOnDisk())
    queued << a.type + QLatin1Char(' ') + QString::fromUtf8(dumpJson(a.payload));
  // The toggle of test 5 stays in the queue although its delete follows, and the toggle of 99 is
  // there although nothing was cached for it. Deletes name their target as test_id or category_id,
  // while edits use id.
  EXPECT_EQ(queued,
            (QStringList{R"(save_test {"id":5,"toggle_active":true})", R"(save_test {"id":99,"toggle_active":true})",
                         R"(delete_test {"test_id":5})", R"(delete_test_master {"category_id":3})"}));
  EXPECT_TRUE(store->isOffline());
}

TEST_F(StoreCatalog, OfflineCategoriesNewAndEdited) {
  signIn(/*labId=*/7);
  goOffline();
  seedCategories(Json::array({category(3, "Serology")}));
  const Json form = {{"name", "Urine"}, {"description", "Routine"}, {"is_active", false}};
  EXPECT_TRUE(testenv::run(store->saveTestMaster(form)));
  ASSERT_EQ(store->testMasterCategories().size(), 2);
  const TestMasterCategoryModel &c = store->testMasterCategories()[0];
  EXPECT_EQ(c.id, -kCatalogNow.toMSecsSinceEpoch());
  // The form has no lab id, so the new category takes the lab of the signed-in session.
  EXPECT_EQ(c.labId, 7);
  EXPECT_EQ(c.name, QStringLiteral("Urine"));
  EXPECT_EQ(c.slug, std::nullopt);
  EXPECT_EQ(c.description, QStringLiteral("Routine"));
  // The form says false, but a category made offline starts out active whatever the form says.
  EXPECT_TRUE(c.isActive);
  EXPECT_EQ(c.testsCount, 0);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Category Created (Offline)"));
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Saved locally on computer. Queued for sync."));

  // An edit takes the name (cached as default) and a slug or description only
  // when it is a text; the flag and the count stay.
  EXPECT_TRUE(testenv::run(store->saveTestMaster({{"description", ""}, {"is_active", false}}, 3)));
  TestMasterCategoryModel expected = TestMasterCategoryModel::fromJson(category(3, "Serology"));
  // The new category went to the front, so the edited one is now at index 1.
  EXPECT_EQ(store->testMasterCategories()[1], expected);
  EXPECT_TRUE(testenv::run(store->saveTestMaster({{"name", "Serology II"}, {"slug", "sero"}}, 3)));
  expected.name = QStringLiteral("Serology II");
  expected.slug = QStringLiteral("sero");
  EXPECT_EQ(store->testMasterCategories()[1], expected);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Category Updated (Offline)"));

  const QList<OfflineQueueAction> q = queueOnDisk();
  ASSERT_EQ(q.size(), 3);
  EXPECT_EQ(dumpJson(q[0].payload), dumpJson(form));
  EXPECT_EQ(q[0].localId, c.id);
  // Each edit is queued on its own because category 3 comes from the server and has no waiting
  // create. The payload has the id first and then just the keys of the form, not the whole
  // category.
  EXPECT_EQ(dumpJson(q[2].payload), dumpJson(Json{{"id", 3}, {"name", "Serology II"}, {"slug", "sero"}}));
  for (const OfflineQueueAction &a : q) EXPECT_EQ(a.type, QStringLiteral("save_test_master"));
}

// ---- Fetches ----------------------------------------------------------------------

TEST_F(StoreCatalog, FetchesKeepRecordsMadeOfflineOnTop) {
  signIn();
  goOffline();
  EXPECT_TRUE(testenv::run(store->saveTest({{"name", "A"}})));
  const qint64 idA = store->tests()[0].id;
  // Moving the clock gives B another id than A. "Cat A" is made at the same reading as B and so
  // gets the same number, but tests and categories are kept in separate lists.
  testenv::fixClock(kCatalogNow.addMSecs(5));
  EXPECT_TRUE(testenv::run(store->saveTest({{"name", "B"}})));
  EXPECT_TRUE(testenv::run(store->saveTestMaster({{"name", "Cat A"}})));
  testenv::fixClock(kCatalogNow.addMSecs(9));
  EXPECT_TRUE(testenv::run(store->saveTestMaster({{"name", "Cat B"}})));
  ASSERT_EQ(namesOf(store->tests()), (QStringList{"B", "A"}));

  server.setFallback({});
  // The server already holds A under the local id: it is not added twice.
  server.on("GET", "/api/v1/tests",
            TestServer::json(
                200, {{"tests", Json::array({{{"id", 1}, {"name", "S1"}}, {{"id", idA}, {"name", "A (server)"}}})}}));
  server.on("GET", "/api/v1/test-master",
            TestServer::json(200, {{"categories", Json::array({category(1, "Server cat")})}}));
  testenv::run(store->fetchTests());
  testenv::run(store->fetchTestMaster());
  // B is missing from the answer and goes on top. A's id is in the answer, so the server's copy
  // takes the place of the local one and keeps its position after S1.
  EXPECT_EQ(namesOf(store->tests()), (QStringList{"B", "S1", "A (server)"}));
  // Each local record goes to the front in cached order (B, then A): A, B.
  EXPECT_EQ(namesOf(store->testMasterCategories()), (QStringList{"Cat A", "Cat B", "Server cat"}));
  EXPECT_FALSE(store->isOffline());
  // The cache file may be written after the fetch has returned, so the test waits for the content
  // instead of reading it once.
  EXPECT_TRUE(testenv::waitUntil([this] {
    return localJson("bootstrap_cache.json")["test_master_categories"].size() == 3;
  })) << dumpJson(localJson("bootstrap_cache.json")["test_master_categories"]).toStdString();
  EXPECT_EQ(localJson("bootstrap_cache.json")["tests"].size(), 3u);

  // An empty list: what is cached with a negative id stays, the server's
  // copy of A among it.
  server.on("GET", "/api/v1/tests", TestServer::json(200, {{"tests", Json::array()}}));
  testenv::run(store->fetchTests());
  // The cached order was B, S1, A. S1 has a positive id and goes; B is put in front first, then A
  // before it, which gives A, B.
  EXPECT_EQ(namesOf(store->tests()), (QStringList{"A (server)", "B"}));
}

TEST_F(StoreCatalog, FetchFailures) {
  signIn();
  A::setTests(*store, {serverTest(5, "CBC")});
  seedCategories(Json::array({category(3, "Serology")}));
  struct Case {
    const char *name;
    TestServer::Response answer;
    bool offline;
    std::optional<QString> testsBanner, categoriesBanner;
  };
  // Only the two failures to get an answer in time set the offline flag. A 403 is an answer, so
  // the store stays online, and just the category fetch shows its message.
  const std::vector<Case> cases = {
      {"rejected", TestServer::json(403, {{"message", "No access"}}), false, std::nullopt, QStringLiteral("No access")},
      {"unreachable", TestServer::dropped(), true, std::nullopt, std::nullopt},
      {"past the short limit",
       TestServer::json(200, {{"tests", Json::array()}, {"categories", Json::array()}})
           .delayed(store->limits().shortRequest * 3),
       true, std::nullopt, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    server.clearAnswers();
    server.setFallback([a = c.answer](const TestServer::Request &) { return a; });
    A::setOffline(*store, false);
    A::setErrorMessage(*store, std::nullopt);
    notifications = 0;
    QElapsedTimer clock;
    clock.start();
    // The elapsed time shows that the fetch gives up at its own limit. The answer is due at three
    // times that limit, and the bound lies 100 ms before it.
    testenv::run(store->fetchTests());
    // Before the delayed answer would arrive, even on a loaded machine.
    EXPECT_LT(clock.elapsed(), store->limits().shortRequest.count() * 3 - 100);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(store->isOffline(), c.offline);
    EXPECT_EQ(store->errorMessage(), c.testsBanner) << "a rejected catalogue fetch says nothing";
    // The flag is cleared again so that the second fetch has to set it by itself and cannot pass
    // on what the first one left.
    A::setOffline(*store, false);
    testenv::run(store->fetchTestMaster());
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(store->isOffline(), c.offline);
    EXPECT_EQ(store->errorMessage(), c.categoriesBanner);
    // A failed fetch leaves both lists as they were, so the user can go on working with the cached
    // catalogue.
    EXPECT_EQ(namesOf(store->tests()), (QStringList{"CBC"}));
    EXPECT_EQ(namesOf(store->testMasterCategories()), (QStringList{"Serology"}));
    // Fetches report trouble through the banner or the offline flag; an alert is for changes the
    // user asked for.
    EXPECT_EQ(store->lastAlert(), std::nullopt);
  }
}

// ---- Rejections and failures ---------------------------------------------------------

TEST_F(StoreCatalog, RejectionsChangeNothingAndRaiseTheirFailure) {
  signIn();
  // Every request gets the same 422, so one message can be expected for all seven operations.
  server.setFallback([](const TestServer::Request &) { return TestServer::json(422, {{"message", "Not allowed"}}); });
  A::setTests(*store, {serverTest(5, "CBC")});
  seedCategories(Json::array({category(3, "Serology")}));
  // Snapshots from before the loop. Since no case may change the lists, they hold for each of the
  // cases without seeding again.
  const QList<TestCatalogItem> tests = store->tests();
  const QList<TestMasterCategoryModel> categories = store->testMasterCategories();
  struct Case {
    const char *name;
    std::function<QCoro::Task<bool>(ErpStore &)> op;
    const char *title;
  };
  const std::vector<Case> cases = {
      {"new test",
       [](ErpStore &s) {
         return s.saveTest({{"name", "X"}});
       },
       "Save Failed"},
      {"edited test",
       [](ErpStore &s) {
         return s.saveTest({{"name", "X"}}, 5);
       },
       "Save Failed"},
      {"toggle", [](ErpStore &s) { return s.toggleTestActive(5); }, "Update Failed"},
      {"delete test", [](ErpStore &s) { return s.deleteTest(5); }, "Delete Failed"},
      {"new category",
       [](ErpStore &s) {
         return s.saveTestMaster({{"name", "X"}});
       },
       "Save Failed"},
      {"edited category",
       [](ErpStore &s) {
         return s.saveTestMaster({{"name", "X"}}, 3);
       },
       "Save Failed"},
      {"delete category", [](ErpStore &s) { return s.deleteTestMaster(3); }, "Delete Failed"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    A::setErrorMessage(*store, std::nullopt);
    server.clearRequests();
    notifications = 0;
    QCoro::Task<bool> task = c.op(*store);
    EXPECT_FALSE(testenv::run(std::move(task)));
    // For a category, a successful save would send a second request for the list; after a
    // rejection the first one must be the last.
    EXPECT_EQ(server.requestCount(), 1u) << "no follow-up fetch";
    ASSERT_TRUE(store->lastAlert());
    EXPECT_EQ(store->lastAlert()->title, QString::fromUtf8(c.title));
    EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Not allowed"));
    EXPECT_TRUE(store->lastAlert()->isError);
    // The server's message goes to both places, the alert and the banner.
    EXPECT_EQ(store->errorMessage(), QStringLiteral("Not allowed"));
    // A lower bound, because an operation that shows the busy flag notifies more often than one
    // that does not.
    EXPECT_GE(notifications, 1);
    EXPECT_FALSE(store->isBusy());
    EXPECT_EQ(store->tests(), tests);
    EXPECT_EQ(store->testMasterCategories(), categories);
    // A rejected change is not kept for later. Queueing is for a server that cannot be reached,
    // and sending the same change again would meet the same refusal.
    EXPECT_TRUE(store->pendingQueue().isEmpty());
  }
}

TEST_F(StoreCatalog, AQueueFileThatCannotBeWrittenKeepsNothing) {
  signIn();
  goOffline();
  A::setTests(*store, {serverTest(5, "CBC")});
  const QList<TestCatalogItem> tests = store->tests();
  // A directory with the file's name stands in the way, so the queue can't be saved there.
  QDir().mkpath(localFile("offline_queue.json")); // writes now fail
  watchBusy();
  // An offline change counts as done once it is queued. When the queue cannot be saved, the save
  // returns false and the new test must not appear in the list, or the user would see a record
  // that would never be sent.
  EXPECT_FALSE(testenv::run(store->saveTest({{"name", "Kept"}})));
  EXPECT_FALSE(store->isBusy());
  EXPECT_EQ(busySeen(), (QList<bool>{true, true, false})) << "the failure is told while still busy";
  EXPECT_EQ(store->tests(), tests) << "nothing shows that is not queued";
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Save Failed"));
  EXPECT_TRUE(store->lastAlert()->isError);

  m_busySeen->clear();
  // The delete does not raise the busy flag, so its single notification sees false, where the save
  // above gave three.
  EXPECT_FALSE(testenv::run(store->deleteTest(5)));
  EXPECT_EQ(busySeen(), (QList<bool>{false})) << "one notification, with the failure";
  EXPECT_EQ(store->tests(), tests);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Delete Failed"));
  EXPECT_TRUE(store->pendingQueue().isEmpty());
}

// ---- Replay of changes to records made offline -----------------------------------------

TEST_F(StoreCatalog, ATestMadeOfflineThenEditedAndToggledReachesTheServerOnce) {
  signIn();
  goOffline();
  // The form has four keys in a fixed order; the merged create at the end must keep that order
  // with the new name and price in place.
  const Json form = {{"code", "TSH"}, {"name", "Thyroid"}, {"category", "Hormones"}, {"price", 300}};
  EXPECT_TRUE(testenv::run(store->saveTest(form)));
  const qint64 local = store->tests()[0].id;
  // The local id is passed as the id to edit. The create that made it still waits in the queue, so
  // the edit changes that payload and adds no action of its own.
  EXPECT_TRUE(testenv::run(store->saveTest({{"name", "Thyroid TSH"}, {"price", 320}}, local)));
  // The toggle is not merged into the create. It stays as a separate action that still names the
  // local id.
  EXPECT_TRUE(testenv::run(store->toggleTestActive(local)));
  EXPECT_FALSE(store->tests()[0].isActive);
  testenv::fixClock(kCatalogNow.addMSecs(1));
  EXPECT_TRUE(testenv::run(store->saveTestMaster({{"name", "Hormones"}})));
  const qint64 localCategory = store->testMasterCategories()[0].id;
  EXPECT_TRUE(testenv::run(store->saveTestMaster({{"name", "Endocrine"}}, localCategory)));
  // Deleting a category the server has not seen cancels its waiting create, so no delete request
  // is needed either.
  EXPECT_TRUE(testenv::run(store->deleteTestMaster(localCategory)));
  // The edits went into the waiting creates; the deleted category's create
  // left the queue with its edit: the server never hears of it.
  EXPECT_EQ(store->pendingQueueCount(), 2);

  // Back online: creates answer with the server's ids.
  server.clearRequests();
  server.setFallback([](const TestServer::Request &r) {
    // The server's id 55 is what the replay must put in place of the local one in the actions that
    // follow.
    if (r.method == "POST" && r.path == "/api/v1/tests") return TestServer::json(201, {{"test", {{"id", 55}}}});
    if (r.method == "POST" && r.path == "/api/v1/test-master")
      return TestServer::json(201, {{"category", {{"id", 66}}}});
    return TestServer::json(200, Json::object());
  });
  testenv::run(store->syncPendingQueue());
  QStringList sent;
  for (const TestServer::Request &r : server.requests()) {
    if (r.method == "GET") continue; // the replay's bootstrap and dashboard
    // "/api/v1" is 7 characters long, so substr(7) turns "/api/v1/tests/55" into "/tests/55".
    sent << QString::fromStdString(r.method + " " + r.path.substr(7) + " " + r.body);
  }
  // The create goes first, because the toggle cannot be addressed until its answer gives the id.
  // The toggle then carries 55 in both the path and the body, with the negative id replaced in
  // each.
  EXPECT_EQ(sent, (QStringList{
                      R"(POST /tests {"code":"TSH","name":"Thyroid TSH","category":"Hormones","price":320})",
                      R"(PUT /tests/55 {"id":55,"toggle_active":true})",
                  }));
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Cloud Sync Complete"));
}
