// Report operations: directory fetch and detail, creating a report (and its
// hand-over to the test entry), deleting, findings, adding and removing
// tests, payments and the print switches; online, offline and refused.
#include "support/refused_writes.h"
#include "support/store_fixture.h"

#include "models/clock.h"
#include "services/async_util.h"

#include <QFileInfo>

using A = ErpStoreTestAccess;

namespace {

// The entries of extra are written last, so they can add keys or replace the three basic ones:
// line(41, "A", 10, old) in the findings tests gives id 41, name A and price 10 plus the old
// result, remarks and flag.
Json line(qint64 id, const char *name, double price, Json extra = Json::object()) {
  Json j = {{"id", id}, {"test_name", name}, {"price", price}};
  for (const auto &[k, v] : extra.items()) j[k] = v;
  return j;
}

// Builds the model through fromJson, so fields left out get whatever the model does for absent
// keys, just as with a server answer. extra is applied last and may replace the number: report(5)
// is "R-5", while the directory test turns it into "LOCAL-5" to tell the local copy from the
// server's.
DiagnosticReportModel report(qint64 id, Json extra = Json::object()) {
  Json j = {{"id", id}, {"report_number", "R-" + std::to_string(id)}};
  for (const auto &[k, v] : extra.items()) j[k] = v;
  return DiagnosticReportModel::fromJson(j);
}

// Works on any iterable list of reports, such as the RecordList that reports() is compared with
// below. Order and repeated ids are kept, so one comparison checks the position of the reports as
// well as which ones are there.
template <typename List> QList<qint64> reportIdsOf(const List &list) {
  QList<qint64> ids;
  for (const DiagnosticReportModel &r : list) ids << r.id;
  return ids;
}

// Line ids in the order the report holds them. Local ids for added lines are negative, so the sign
// shows which lines were made here.
QList<qint64> lineIds(const DiagnosticReportModel &r) {
  QList<qint64> ids;
  for (const DiagnosticReportItemModel &i : r.items) ids << i.id;
  return ids;
}

// Only id, name and price vary. The code is derived from the id (12 gives "C12"), and the fixed
// category, units and range let the offline add-tests case check that they are copied onto the new
// line, normal_range as referenceRange.
TestCatalogItem catalogTest(qint64 id, const char *name, double price) {
  return TestCatalogItem::fromJson({{"id", id},
                                    {"code", std::string("C") + std::to_string(id)},
                                    {"name", name},
                                    {"category", "Biochemistry"},
                                    {"price", price},
                                    {"units", "mg/dL"},
                                    {"normal_range", "70-110"}});
}

// A local-time value, so its milliseconds since the epoch depend on the machine's time zone.
// Expected local ids are therefore computed from it and not written out. With UTC as the local
// zone it is 1772878530123, and the 123 ms keep the last digits from being zeros.
const QDateTime kReportsNow(QDate(2026, 3, 7), QTime(10, 15, 30, 123));

} // namespace

class StoreReports : public StoreOpsFixture {
protected:
  // Reads the queue in memory, oldest first. Tests that must prove a change was saved read
  // queueOnDisk() instead.
  QStringList queuedTypes() const {
    QStringList t;
    for (const OfflineQueueAction &a : store->pendingQueue()) t << a.type;
    return t;
  }
  // Waits for the dashboard refresh a change starts without waiting.
  void awaitDashboardRefresh(std::size_t count = 1) {
    // Polls because the refresh may reach the server after the change has already returned. The
    // test is "at least", so a further refresh does not fail it, and the count starts again
    // whenever the test clears the recorded requests.
    EXPECT_TRUE(testenv::waitUntil([&] { return server.requests("GET", "/api/v1/dashboard").size() >= count; }));
  }
};

// ---- fetchReports ----------------------------------------------------------------

TEST_F(StoreReports, FetchQueryLeavesOutWhatFiltersNothing) {
  signIn();
  server.on("GET", "/api/v1/reports", TestServer::json(200, {{"reports", Json::array()}}));
  using Q = ErpStore::ReportsQuery;
  // Pairs a query with the exact raw query string, so the order of the parameters and their
  // encoding are checked along with their values.
  struct Case {
    Q query;
    const char *expected;
  };
  // An unset field sends no parameter, but the fields differ when set to an empty text: status
  // still goes out as "status=", while dateFilter and doctor are left out. The search text is
  // trimmed first, so three blanks send nothing and " asha " sends "asha". A space inside a value
  // becomes a plus sign, as in "Dr+K".
  const QList<Case> cases = {
      {Q{}, "page=1&per_page=15"},
      {Q{.page = 3, .search = QStringLiteral("   ")}, "page=3&per_page=15"},
      {Q{.dateFilter = QString(), .doctor = QString()}, "page=1&per_page=15"},
      {Q{.page = 2, .status = QString(), .paymentStatus = QStringLiteral("due")},
       "page=2&per_page=15&status=&payment_status=due"},
      {Q{.status = QStringLiteral("verified"),
         .dateFilter = QStringLiteral("today"),
         .doctor = QStringLiteral("Dr K"),
         .search = QStringLiteral(" asha ")},
       "page=1&per_page=15&status=verified&date_filter=today&doctor=Dr+K&search=asha"},
  };
  for (const Case &c : cases) {
    // Drops the requests of sign-in and of the previous case, so that index 0 below is this case's
    // fetch.
    server.clearRequests();
    testenv::run(store->fetchReports(c.query));
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].rawQuery, c.expected);
  }
}

// Covers the merge of a fetched page with reports made or changed here, and the lab, stats,
// session and cache that are updated with it.
TEST_F(StoreReports, FetchKeepsLocalReportsFirstAndReadsTheStats) {
  signIn();
  // Three of these must survive a fetch: -7 and -2 for their negative ids, and 5 because it is
  // marked local pending although its id is positive. Reports 3 and 4 are ordinary server copies
  // and go when the answer does not list them.
  A::setReports(*store, {report(3), report(-7), report(5, {{"is_local_pending", true}, {"report_number", "LOCAL-5"}}),
                         report(-2), report(4)});
  // Ids 5 and -2 clash with local reports on purpose. Only 6 is new, so the merged list has three
  // local reports and one from the server.
  server.on("GET", "/api/v1/reports",
            TestServer::json(200, {{"reports", {{{"id", 5}, {"report_number", "SERVER-5"}}, {{"id", 6}}, {{"id", -2}}}},
                                   {"status_counts", {{"pending", 4}}},
                                   {"lab", {{"id", 7}, {"code", "QOR"}, {"name", "Renamed Lab"}}}}));
  testenv::fixClock(kReportsNow);
  testenv::run(store->fetchReports({}));

  // The kept local reports come first in their old order, then the server's without those already
  // present: -7, 5, -2, and then 6.
  EXPECT_EQ(reportIdsOf(store->reports()), (QList<qint64>{-7, 5, -2, 6}));
  EXPECT_EQ(store->reports()[1].reportNumber, QStringLiteral("LOCAL-5")) << "the local copy wins";
  ASSERT_TRUE(store->reportsStats());
  // The expected stats are built from the counters alone, which shows that the reports and the lab
  // in the same answer do not affect them.
  EXPECT_EQ(*store->reportsStats(), ReportsDirectoryStats::fromResponse({{"status_counts", {{"pending", 4}}}}));
  EXPECT_EQ(store->session()->lab.name, QStringLiteral("Renamed Lab"));
  EXPECT_EQ(store->session()->lastSyncedAt, Clock::isoStamp(kReportsNow));
  EXPECT_EQ(localJson("session.json")["lab"]["name"], "Renamed Lab") << "saved before the list changes";
  // The count follows the merged list of four, not the three reports in the answer.
  EXPECT_EQ(store->dashboard().reportCount, 4);
  // List, stats and lab reach the listeners in a single notification, so a page does not redraw on
  // a half-updated state.
  EXPECT_EQ(notifications, 1);
  // The cache file is written in the background after the fetch has returned, so its content has
  // to be waited for.
  EXPECT_TRUE(testenv::waitUntil([] { return localJson("bootstrap_cache.json")["reports"].size() == 4; }));

  // Without counters, KPIs or paging the stats go.
  server.on("GET", "/api/v1/reports", TestServer::json(200, {{"reports", {{{"id", 8}}}}, {"kpi", "no map"}}));
  // A "kpi" that is not a map does not count as stats. The same merge rule drops 6 here, since the
  // new answer no longer lists it, and puts 8 after the three local reports.
  testenv::run(store->fetchReports({}));
  EXPECT_FALSE(store->reportsStats());
  EXPECT_EQ(reportIdsOf(store->reports()), (QList<qint64>{-7, 5, -2, 8}));
}

// A fetch that fails reports through errorMessage() and the offline flag. It raises no alert and
// leaves the list as it was.
TEST_F(StoreReports, FetchFailuresKeepTheListAndNeverThrow) {
  signIn();
  A::setReports(*store, {report(3)});
  server.on("GET", "/api/v1/reports", TestServer::json(403, {{"message", "Not allowed"}}));
  testenv::run(store->fetchReports({}));
  EXPECT_EQ(store->errorMessage(), QStringLiteral("Not allowed"));
  // A refusal proves that the server was reached, so it must not switch the store to offline.
  EXPECT_FALSE(store->isOffline());

  // The server takes the request and does not answer, so the fetch ends through its own time
  // limit.
  server.on("GET", "/api/v1/reports", TestServer::hanging());
  testenv::run(store->fetchReports({}));
  EXPECT_TRUE(store->isOffline()) << "the 5 s limit counts as a lost network";
  EXPECT_EQ(reportIdsOf(store->reports()), QList<qint64>{3});
  EXPECT_FALSE(store->lastAlert());
  // One notification for the refusal and one for the timeout, so the pages learn of a failed fetch
  // too.
  EXPECT_EQ(notifications, 2);
}

// ---- fetchReportDetail -----------------------------------------------------------

TEST_F(StoreReports, DetailReplacesTheCachedCopyOnly) {
  signIn();
  // Report 4 stands second, so the check on index 1 below shows that the new copy takes the old
  // one's place in the list.
  A::setReports(*store, {report(3), report(4)});
  server.on("GET", "/api/v1/reports/4", TestServer::json(200, {{"report", {{"id", 4}, {"status", "verified"}}}}));
  server.on("GET", "/api/v1/reports/9", TestServer::json(200, {{"report", {{"id", 9}}}}));
  const auto four = testenv::run(store->fetchReportDetail(4));
  ASSERT_TRUE(four);
  // The caller gets the same report that is now cached, so page and list cannot show different
  // versions.
  EXPECT_EQ(store->reports()[1], *four);
  EXPECT_EQ(four->status, QStringLiteral("verified"));
  EXPECT_TRUE(testenv::run(store->fetchReportDetail(9)));
  EXPECT_EQ(reportIdsOf(store->reports()), (QList<qint64>{3, 4})) << "a report not cached is not added";

  // Sets the flag to a known state before the connection is dropped; otherwise the check that it
  // stays false would prove nothing.
  ErpStoreTestAccess::setOffline(*store, false);
  server.on("GET", "/api/v1/reports/5", TestServer::dropped());
  EXPECT_FALSE(testenv::run(store->fetchReportDetail(5)));
  EXPECT_TRUE(store->errorMessage()) << "a lost network shows as a message";
  EXPECT_FALSE(store->isOffline()) << "but leaves the offline flag alone";
  // Three for three calls: the replaced report, the one that was not cached and the failed
  // request.
  EXPECT_EQ(notifications, 3);
}

// ---- createReportForPatient -------------------------------------------------------

TEST_F(StoreReports, CreateForAPatientOnline) {
  signIn();
  // Report 12 is already cached, so the created report with the same id must replace it and not
  // appear twice.
  A::setReports(*store, {report(3), report(12)});
  PatientModel p = PatientModel::fromJson({{"id", 40}, {"name", "Asha"}});
  server.on("POST", "/api/v1/reports", TestServer::json(201, {{"report", {{"id", 12}, {"status", "pending"}}}}));
  const auto made =
      testenv::run(store->createReportForPatient(p, QStringLiteral("Cash"), std::nullopt, {11, 12}, 10, 90));
  ASSERT_TRUE(made);
  // Compared as text because dump() writes 10.0 and 10 differently, while comparing the Json
  // values treats them as equal. The patient has no branch, so branch_id is absent, whereas a
  // missing referrer is sent as an explicit null.
  EXPECT_EQ(server.requests("POST", "/api/v1/reports")[0].json().dump(), Json({{"patient_id", 40},
                                                                               {"test_ids", {11, 12}},
                                                                               {"referred_by", nullptr},
                                                                               {"discount_amount", 10.0},
                                                                               {"paid_amount", 90.0},
                                                                               {"payment_mode", "Cash"}})
                                                                             .dump());
  // The created report goes to the front and its older copy is removed, so the list 3, 12 becomes
  // 12, 3.
  EXPECT_EQ(reportIdsOf(store->reports()), (QList<qint64>{12, 3}));
  // The first value is the running number of the alert and the fourth is its error flag; the last
  // is true for changes saved offline. The answer has no message, so the default text is shown.
  // Where the server sends one, as in the delete test, that text is used.
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{1, "Report Created", "Diagnostic report created.", false, false}));
  EXPECT_FALSE(store->isBusy());
  awaitDashboardRefresh();

  // With a branch on the patient the same call adds branch_id to the body, checked below on the
  // second request.
  p.branchId = 2;
  server.on("POST", "/api/v1/reports", TestServer::json(422, {{"message", "Inactive test"}}));
  EXPECT_FALSE(
      testenv::run(store->createReportForPatient(p, QStringLiteral("UPI"), QStringLiteral("Dr K"), {11}, 0, 0)));
  EXPECT_EQ(server.requests("POST", "/api/v1/reports")[1].json()["branch_id"], 2);
  EXPECT_EQ(server.requests("POST", "/api/v1/reports")[1].json()["referred_by"], "Dr K");
  // The server's own message appears both in the alert and in errorMessage(), and the alert number
  // moves on from 1 to 2.
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{2, "Save Failed", "Inactive test", true, false}));
  EXPECT_EQ(store->errorMessage(), QStringLiteral("Inactive test"));
  EXPECT_FALSE(store->isBusy());
}

// Mend: an answer of 200 without the record the change made or changed is a
// failed change that says so: "Report created" alone used to open report 0,
// whose findings then went to PUT /reports/0/results. Nothing reaches the
// lists, nothing is queued, the store stays online; and no request ever goes
// out for record 0.
TEST_F(StoreReports, AChangeAnsweredWithoutItsRecordFailsAndNothingIsSentForRecordZero) {
  signIn();
  const PatientModel p = PatientModel::fromJson({{"id", 40}, {"name", "Asha"}});
  // One row per kind of change. The operations return different types, so each is wrapped as a
  // task that yields a bool and can run through the same loop.
  struct Case {
    const char *name;
    const char *method;
    const char *path;
    std::function<QCoro::Task<bool>(ErpStore &)> change;
  };
  // The task is a by-value parameter, so it is moved into the coroutine frame and lives until it
  // has been awaited. The lambda captures nothing, which matters for a coroutine, because its
  // frame would not keep captures alive. The explicit bool() turns an optional result into "was
  // there one".
  const auto gave = [](auto task) -> QCoro::Task<bool> { co_return bool(co_await std::move(task)); };
  // The last two operations already yield a bool and need no wrapper. The row lambdas are not
  // coroutines themselves; they use p and the wrapper by reference, and both outlive the loop.
  const QList<Case> cases = {
      {"create report", "POST", "/api/v1/reports",
       [&](ErpStore &s) {
         return gave(s.createReportForPatient(p, QStringLiteral("Cash"), std::nullopt, {11}, 0, 0));
       }},
      {"test entry", "POST", "/api/v1/test-entry",
       [&](ErpStore &s) {
         return gave(s.createTestEntry({{"patient_name", "Ravi"}, {"test_ids", {11}}}));
       }},
      {"findings", "PUT", "/api/v1/reports/4/results",
       [&](ErpStore &s) {
         return gave(s.updateReportResults(4, QStringLiteral("completed"), std::nullopt, std::nullopt, {}));
       }},
      {"payment", "PUT", "/api/v1/reports/4/payment",
       [&](ErpStore &s) { return gave(s.recordReportPayment(4, 50, QStringLiteral("Cash"))); }},
      {"new patient", "POST", "/api/v1/patients",
       [&](ErpStore &s) {
         return s.savePatient({{"name", "Ravi"}});
       }},
      {"sample", "POST", "/api/v1/samples",
       [&](ErpStore &s) {
         return s.createSample({{"patient_id", 40}, {"sample_type", "Serum"}});
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts from the same single report, so a change left by an earlier row cannot hide
    // a later one.
    A::setReports(*store, {report(4)});
    const RecordList<DiagnosticReportModel> reports = store->reports();
    // Removes the previous row's answer. The dashboard is answered again so that a refresh running
    // in the background does not meet a missing route.
    server.clearAnswers();
    server.on("GET", "/api/v1/dashboard", TestServer::json(200, Json::object()));
    // Status 200 with a message but no record: the wording claims success, yet there is no id that
    // the store could go on with.
    server.on(c.method, c.path, TestServer::json(200, {{"message", "Report created"}}));
    EXPECT_FALSE(testenv::run(c.change(*store)));
    ASSERT_TRUE(store->lastAlert());
    EXPECT_TRUE(store->lastAlert()->isError);
    EXPECT_TRUE(store->lastAlert()->message.contains(QStringLiteral("could not be confirmed")));
    // Compares whole reports with the copy taken before the change, so an altered field fails as
    // well as an added or lost report.
    EXPECT_EQ(store->reports(), reports);
    // A patient built from an answer without a record would show up with id 0, so that id must not
    // be listed.
    for (const PatientModel &listed : store->patients()) EXPECT_NE(listed.id, 0);
    // The server did answer, so this is not a lost network. Queueing would send the same change to
    // it again later.
    EXPECT_TRUE(store->pendingQueue().isEmpty());
    EXPECT_FALSE(store->isOffline());
    EXPECT_FALSE(store->isBusy());
  }

  // From here on no request at all is expected, so the ones recorded by the loop must go first.
  server.clearRequests();
  EXPECT_FALSE(
      testenv::run(store->updateReportResults(0, QStringLiteral("completed"), std::nullopt, std::nullopt, {})));
  EXPECT_FALSE(testenv::run(store->recordReportPayment(0, 50, QStringLiteral("Cash"))));
  EXPECT_FALSE(testenv::run(store->saveDoctor({{"name", "Dr Sen"}}, 0)));
  // On failure the request line is printed to show which call got out. value_or supplies an empty
  // request when nothing was recorded, so that building the message cannot fail.
  EXPECT_EQ(server.requestCount(), 0u) << server.lastRequest().value_or(TestServer::Request{}).line();
  EXPECT_TRUE(store->pendingQueue().isEmpty());
}

// Follows the path from a failed create to the test entry and on to a local report with a queued
// action.
TEST_F(StoreReports, CreateForAPatientHandsOverToTheTestEntryWhenUnreachable) {
  testenv::fixClock(kReportsNow);
  signIn();
  goOffline();
  // The price in the local catalogue is what the offline total is worked out from: one test at 150
  // gives 150 below.
  A::setTests(*store, {catalogTest(11, "Glucose", 150)});
  const PatientModel p = PatientModel::fromJson({{"id", 40},
                                                 {"patient_id", "QOR-P00001"},
                                                 {"name", "Asha"},
                                                 {"phone", "98"},
                                                 {"age", 33},
                                                 {"gender", "Female"},
                                                 {"branch_id", 2}});
  A::setPatients(*store, {p});
  // Records the busy state at each notification, so the order of start and end can be checked and
  // not just the final value.
  QList<bool> busyAtEachNotification;
  QObject::connect(store.get(), &ErpStore::changed, store.get(), [&] { busyAtEachNotification << store->isBusy(); });

  const auto made = testenv::run(store->createReportForPatient(p, QStringLiteral("Card"), std::nullopt, {11}, 0, 150));
  ASSERT_TRUE(made);
  // Both requests are tried in turn: first the report itself, then the test entry it is handed
  // over to. The local copy is made only after the second one has failed too.
  EXPECT_EQ(requestLines(), (QStringList{"POST /reports", "POST /test-entry"}));
  // The patient's details are copied into the entry, and existing_patient_id takes the numeric id
  // 40, not the text "QOR-P00001". The patient above was given no age unit, so "Years" is filled
  // in.
  const Json expectedEntry = {
      {"existing_patient_id", 40}, {"patient_name", "Asha"}, {"phone", "98"},          {"age", 33},
      {"age_unit", "Years"},       {"gender", "Female"},     {"referred_by", nullptr}, {"test_ids", {11}},
      {"discount_amount", 0.0},    {"paid_amount", 150.0},   {"payment_mode", "Card"}, {"branch_id", 2}};
  EXPECT_EQ(server.requests("POST", "/api/v1/test-entry")[0].json().dump(), expectedEntry.dump());
  // A local report's id is the negated time in milliseconds, which cannot clash with the positive
  // ids of the server and marks the report as made here.
  EXPECT_EQ(made->id, -kReportsNow.toMSecsSinceEpoch());
  EXPECT_EQ(made->patientId, 40);
  EXPECT_EQ(made->totalAmount, 150.0);
  // 150 paid on a total of 150 without discount leaves nothing due, hence "paid".
  EXPECT_EQ(made->paymentStatus, QStringLiteral("paid"));
  // One action for the whole hand-over. The failed create is not queued beside the entry, since a
  // replay of both would make two reports.
  ASSERT_EQ(store->pendingQueueCount(), 1);
  EXPECT_EQ(store->pendingQueue()[0].type, QStringLiteral("test_entry"));
  EXPECT_EQ(store->pendingQueue()[0].payload.dump(), expectedEntry.dump());
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Saved Offline (Queued)"));
  // Start; the entry's own start; clear while the entry's request waits; the entry's end.
  EXPECT_EQ(busyAtEachNotification, (QList<bool>{true, true, false, false}));
}

// ---- deleteReport ------------------------------------------------------------------

TEST_F(StoreReports, DeleteOnlineOfflineAndRejected) {
  signIn();
  // Report 3 is there twice to show that a delete removes each copy with that id, not just the
  // first.
  A::setReports(*store, {report(3), report(4), report(3)});
  server.once("DELETE", "/api/v1/reports/4", TestServer::json(409, {{"message", "Verified reports stay"}}));
  EXPECT_FALSE(testenv::run(store->deleteReport(4)));
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{1, "Delete Failed", "Verified reports stay", true, false}));
  // A refused delete must leave the list alone; the report goes only once the server agrees or the
  // delete has been queued.
  EXPECT_EQ(store->reports().size(), 3);

  server.once("DELETE", "/api/v1/reports/4", TestServer::json(200, {{"message", "Gone."}}));
  // The same call now succeeds because each of these answers is served once and the refusal has
  // been used up.
  EXPECT_TRUE(testenv::run(store->deleteReport(4)));
  EXPECT_EQ(reportIdsOf(store->reports()), (QList<qint64>{3, 3}));
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{2, "Report Deleted", "Gone.", false, false}));

  goOffline();
  EXPECT_TRUE(testenv::run(store->deleteReport(3)));
  // Offline, both copies of report 3 go at once, although nothing has reached the server yet.
  EXPECT_TRUE(store->reports().isEmpty());
  EXPECT_EQ(*store->lastAlert(),
            (ErpAlertEvent{3, "Report Deleted (Offline)", "Deleted locally. Queued for sync.", false, true}));
  const QList<OfflineQueueAction> disk = queueOnDisk();
  ASSERT_EQ(disk.size(), 1);
  EXPECT_EQ(disk[0].type, QStringLiteral("delete_report"));
  EXPECT_EQ(disk[0].payload, (Json{{"report_id", 3}}));
  // One notification per delete, whichever way it ended.
  EXPECT_EQ(notifications, 3);
}

// ---- updateReportResults -----------------------------------------------------------

TEST_F(StoreReports, FindingsOnlineSendTheFourKeysAndReplaceTheReport) {
  signIn();
  A::setReports(*store, {report(3), report(4)});
  // The same shape that the findings editor sends: id and item_id both name the line.
  const QList<Json> results = {
      {{"id", 41}, {"item_id", 41}, {"result_value", "5.2"}, {"is_abnormal", false}, {"remarks", ""}}};
  server.on("PUT", "/api/v1/reports/4/results",
            TestServer::json(200, {{"report", {{"id", 4}, {"status", "verified"}}}, {"message", "Saved!"}}));
  const auto saved = testenv::run(
      store->updateReportResults(4, QStringLiteral("verified"), QStringLiteral("ok"), QStringLiteral("Dr A"), results));
  ASSERT_TRUE(saved);
  // The four top-level keys go out with the results passed on unchanged. Comparing the text also
  // catches a value whose number type has changed.
  EXPECT_EQ(server.requests("PUT", "/api/v1/reports/4/results")[0].json().dump(),
            Json({{"status", "verified"},
                  {"clinical_notes", "ok"},
                  {"verified_by_name", "Dr A"},
                  {"results", Json::array({results[0]})}})
                .dump());
  // Index 1 is still report 4, so the answer replaced it in place.
  EXPECT_EQ(store->reports()[1].status, QStringLiteral("verified"));
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{1, "Findings Saved", "Saved!", false, false}));
  EXPECT_FALSE(store->isBusy());
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  awaitDashboardRefresh();

  server.on("PUT", "/api/v1/reports/4/results", TestServer::json(422, {{"message", "Verifier required"}}));
  EXPECT_FALSE(
      testenv::run(store->updateReportResults(4, QStringLiteral("verified"), std::nullopt, std::nullopt, results)));
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{2, "Save Failed", "Verifier required", true, false}));
  EXPECT_EQ(store->errorMessage(), QStringLiteral("Verifier required"));
  // A refusal is final. If it were queued, a change that the server has already rejected would be
  // sent again at the next sync.
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  EXPECT_FALSE(store->isBusy());
}

// Fixes how a list of results is applied to the lines of a local copy. Six lines start out the
// same and each meets a different form of input.
TEST_F(StoreReports, FindingsLocalRules) {
  signIn();
  // Sets the flag directly while the test server still answers, so a count of 0 requests means the
  // store did not even try.
  ErpStoreTestAccess::setOffline(*store, true);
  // All lines start with a text, a remark and a set flag, so each of "kept", "cleared" and
  // "replaced" looks different afterwards.
  const Json old = {{"result_value", "old"}, {"remarks", "old note"}, {"is_abnormal", true}};
  // Report 1 stands in front without lines, so a lookup by position instead of by id would fail
  // here.
  A::setReports(*store,
                {report(1), report(4, {{"status", "sample_collected"},
                                       {"clinical_notes", "kept"},
                                       {"items",
                                        {line(41, "A", 10, old), line(42, "B", 10, old), line(43, "C", 10, old),
                                         line(44, "D", 10, old), line(45, "E", 10, old), line(46, "F", 10, old)}}})});
  const QList<Json> results = {
      {{"item_id", nullptr}, {"id", 41}, {"result_value", "7"}, {"is_abnormal", 1}, {"remarks", "r41"}},
      {{"item_id", 42}, {"result_value", ""}, {"is_abnormal", "true"}, {"remarks", ""}},
      {{"item_id", 43}, {"result_value", "9"}, {"is_abnormal", true}},
      {{"item_id", 44}, {"result_value", 12.5}},
      {{"item_id", 43}, {"result_value", "second match ignored"}},
      {{"item_id", 45}, {"is_abnormal", 1.0}},
  };
  const auto saved = testenv::run(
      store->updateReportResults(4, QStringLiteral("completed"), std::nullopt, QStringLiteral("Dr A"), results));
  ASSERT_TRUE(saved);
  EXPECT_EQ(server.requestCount(), 0u) << "offline: nothing is sent";
  struct Expect {
    const char *result; // null: none
    const char *remarks;
    bool abnormal;
  };
  const Expect expected[] = {{"7", "r41", true},          // matched by id when item_id is null; 1 is abnormal
                             {nullptr, nullptr, false},   // empty texts clear, as queued; "true" is not abnormal
                             {"9", "old note", true},     // the first element of an id wins; absent remarks keep
                             {"12.5", "old note", false}, // absent flag clears the old one
                             {"old", "old note", false},  // 1.0 is not the integer 1
                             {"old", "old note", true}};  // no element: untouched
  // Keeps "no value" apart from an empty text: a null pointer becomes an empty optional, which is
  // what a cleared result must be.
  auto text = [](const char *t) { return t ? std::optional<QString>(QString::fromUtf8(t)) : std::nullopt; };
  ASSERT_EQ(saved->items.size(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(saved->items[i].resultValue, text(expected[i].result));
    EXPECT_EQ(saved->items[i].remarks, text(expected[i].remarks));
    EXPECT_EQ(saved->items[i].isAbnormal, expected[i].abnormal);
  }
  EXPECT_EQ(saved->status, QStringLiteral("completed"));
  EXPECT_EQ(saved->clinicalNotes, QStringLiteral("kept")) << "none keeps the notes";
  EXPECT_EQ(saved->verifiedByName, QStringLiteral("Dr A"));
  // The saved copy is also the cached one, and report 1 in front of it has not moved.
  EXPECT_EQ(store->reports()[1], *saved);

  const QList<OfflineQueueAction> disk = queueOnDisk();
  ASSERT_EQ(disk.size(), 1) << "queued and on disk before it returns";
  EXPECT_EQ(disk[0].type, QStringLiteral("update_findings"));
  // The payload holds the results as one Json array, so the list is copied into that form before
  // comparing.
  Json resultArray = Json::array();
  for (const Json &r : results) resultArray.push_back(r);
  // The queue takes the input as it was given, with the repeated line, the number 12.5 and the
  // null item_id. The local rules above shape the local copy, not what is sent later. Notes that
  // were not given are queued as null.
  EXPECT_EQ(disk[0].payload.dump(), Json({{"report_id", 4},
                                          {"status", "completed"},
                                          {"clinical_notes", nullptr},
                                          {"verified_by_name", "Dr A"},
                                          {"results", resultArray}})
                                        .dump());
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{1, "Findings Saved (Offline)",
                                                "Saved locally on computer. Queued for cloud sync.", false, true}));
  EXPECT_EQ(notifications, 2);
  EXPECT_FALSE(store->isBusy());
}

// A result and notes emptied offline: the local copy shows them empty, as
// the queued change sends them, not the old values back.
TEST_F(StoreReports, FindingsClearedOfflineStayClearedLocally) {
  signIn();
  A::setOffline(*store, true);
  A::setReports(*store,
                {report(4, {{"clinical_notes", "Haemolysed sample"},
                            {"verified_by_name", "Dr A"},
                            {"items",
                             {line(41, "Haemoglobin", 10,
                                   {{"result_value", "14.1"}, {"is_abnormal", true}, {"remarks", "recheck"}})}}})});
  // As the findings editor sends a cleared line.
  const QList<Json> cleared = {
      {{"id", 41}, {"item_id", 41}, {"result_value", ""}, {"is_abnormal", false}, {"remarks", ""}}};
  // QString() is a given but empty text and clears the field, whereas std::nullopt, as in the test
  // before, keeps it. Both notes and verifier are cleared this way.
  const auto saved =
      testenv::run(store->updateReportResults(4, QStringLiteral("in_progress"), QString(), QString(), cleared));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->items.size(), 1);
  // A cleared field ends as "none", not as an empty text, so pages need to check for one kind of
  // missing value.
  EXPECT_EQ(saved->items[0].resultValue, std::nullopt);
  EXPECT_FALSE(saved->items[0].isAbnormal);
  EXPECT_EQ(saved->items[0].remarks, std::nullopt);
  EXPECT_EQ(saved->clinicalNotes, std::nullopt);
  EXPECT_EQ(saved->verifiedByName, std::nullopt);
  EXPECT_EQ(store->reports()[0], *saved);
  ASSERT_EQ(store->pendingQueueCount(), 1);
  const Json &payload = store->pendingQueue()[0].payload;
  // Queued as "", where notes that were not given are queued as null. The payload thus still tells
  // "clear this" from "not given".
  EXPECT_EQ(payload["clinical_notes"], "");
  EXPECT_EQ(payload["verified_by_name"], "");
  EXPECT_EQ(payload["results"][0]["result_value"], "");
  EXPECT_EQ(payload["results"][0]["remarks"], "");
}

TEST_F(StoreReports, FindingsTakeTheLocalPathWhenTheyCannotGo) {
  signIn();
  // One local report with a negative id and one known to the server, to compare the two ways into
  // the local path.
  A::setReports(*store, {report(-9, {{"items", {line(11, "A", 10)}}}), report(4, {{"items", {line(41, "A", 10)}}})});
  const QList<Json> results = {{{"item_id", 11}, {"result_value", "1"}}};

  // A report made on this workstation: nothing is sent, and (unlike a plain
  // port) the findings are queued so the replay carries them to the server.
  const auto local = testenv::run(store->updateReportResults(-9, std::nullopt, std::nullopt, std::nullopt, results));
  ASSERT_TRUE(local);
  EXPECT_EQ(local->items[0].resultValue, QStringLiteral("1"));
  // The store is online here. The negative id alone keeps the request back, since the server has
  // no report of that number.
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(queuedTypes(), QStringList{"update_findings"});
  // The payload keeps the local id. The replay has to exchange it for the server's, as the replay
  // test near the end shows.
  EXPECT_EQ(store->pendingQueue()[0].payload["report_id"], -9);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Findings Saved (Offline)"));
  // The alert speaks of offline, but that describes how this change was saved; the connection
  // state itself does not change.
  EXPECT_FALSE(store->isOffline());

  // The 5 s limit runs out: the findings are kept here.
  server.on("PUT", "/api/v1/reports/4/results", TestServer::hanging());
  const auto timedOut = testenv::run(store->updateReportResults(4, std::nullopt, std::nullopt, std::nullopt,
                                                                {{{"item_id", 41}, {"result_value", "2"}}}));
  // A timeout still gives the caller a report, because the findings were saved locally and queued.
  ASSERT_TRUE(timedOut);
  EXPECT_EQ(timedOut->items[0].resultValue, QStringLiteral("2"));
  EXPECT_TRUE(store->isOffline());
  EXPECT_EQ(queuedTypes(), (QStringList{"update_findings", "update_findings"}));

  // Not cached: none, silently, nothing queued.
  const qint64 alertsBefore = store->alertSequence();
  // Without a cached copy there is nothing to apply the findings to. The alert sequence is
  // compared because lastAlert() would still show the alert of the previous save.
  EXPECT_FALSE(testenv::run(store->updateReportResults(77, std::nullopt, std::nullopt, std::nullopt, results)));
  EXPECT_EQ(store->alertSequence(), alertsBefore);
  EXPECT_EQ(store->pendingQueueCount(), 2);
  EXPECT_FALSE(store->isBusy());
}

// ---- addTestsToReport ------------------------------------------------------------------

TEST_F(StoreReports, AddTestsOnlineAndRefused) {
  signIn();
  A::setReports(*store, {report(4)});
  server.once("POST", "/api/v1/reports/4/add-tests",
              TestServer::json(200, {{"report", {{"id", 4}, {"items", {line(50, "TSH", 400)}}}}}));
  const auto added = testenv::run(store->addTestsToReport(4, {13}));
  ASSERT_TRUE(added);
  EXPECT_EQ(server.requests("POST", "/api/v1/reports/4/add-tests")[0].json(), (Json{{"test_ids", {13}}}));
  EXPECT_EQ(lineIds(store->reports()[0]), QList<qint64>{50});
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{1, "Tests Added", "Tests added to report.", false, false}));
  // Waits for the refresh of the first change before the second call, so the two do not overlap.
  awaitDashboardRefresh();

  server.once("POST", "/api/v1/reports/4/add-tests", TestServer::json(422, {{"message", "Already added"}}));
  EXPECT_FALSE(testenv::run(store->addTestsToReport(4, {13})));
  // The refusal's text is shown under the title for adding tests, and no report is returned.
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{2, "Add Tests Failed", "Already added", true, false}));
}

TEST_F(StoreReports, AddTestsOfflineSkipsKnownNamesAndUsesPlaceholders) {
  testenv::fixClock(kReportsNow);
  signIn();
  goOffline();
  // Test 11 differs from the existing line "Glucose Fasting" only in case and outer blanks, which
  // is enough for it to count as the same investigation.
  A::setTests(*store, {catalogTest(11, "  glucose FASTING ", 150), catalogTest(12, "TSH", 400)});
  A::setReports(*store, {report(4, {{"total_amount", 100},
                                    {"paid_amount", 100},
                                    {"payment_status", "paid"},
                                    {"items", {line(41, "Glucose Fasting", 100)}}})});
  // Traced: 11 is on the report by name and is skipped; 12 is added; 77 is not in the catalogue
  // and becomes a placeholder; the second 12 finds the TSH line just added and is skipped. Two
  // lines are new.
  const auto added = testenv::run(store->addTestsToReport(4, {11, 12, 77, 12}));
  ASSERT_TRUE(added);

  // New line ids are the time in milliseconds modulo 1000000, negated and counted on for each
  // line. With UTC as the local zone that gives -530123 for TSH and -530124 for the placeholder.
  // Skipped tests use up no number.
  const qint64 m = kReportsNow.toMSecsSinceEpoch() % 1000000;
  EXPECT_EQ(lineIds(*added), (QList<qint64>{41, -m, -(m + 1)}));
  const DiagnosticReportItemModel &tsh = added->items[1];
  EXPECT_EQ(tsh.diagnosticReportId, 4);
  EXPECT_EQ(tsh.testCatalogId, 12);
  EXPECT_EQ(tsh.testName, QStringLiteral("TSH"));
  EXPECT_EQ(tsh.testCode, QStringLiteral("C12"));
  EXPECT_EQ(tsh.category, QStringLiteral("Biochemistry"));
  EXPECT_EQ(tsh.units, QStringLiteral("mg/dL"));
  EXPECT_EQ(tsh.referenceRange, QStringLiteral("70-110"));
  EXPECT_EQ(tsh.price, 400.0);
  // Name and code are made from the id, and the price is 0 because nothing is known locally about
  // test 77.
  const DiagnosticReportItemModel &placeholder = added->items[2];
  EXPECT_EQ(placeholder.testName, QStringLiteral("Investigation 77"));
  EXPECT_EQ(placeholder.testCode, QStringLiteral("T77"));
  EXPECT_EQ(placeholder.category, QStringLiteral("General"));
  EXPECT_EQ(placeholder.price, 0.0);
  // 100 before, plus 400 for TSH and 0 for the placeholder.
  EXPECT_EQ(added->totalAmount, 500.0);
  EXPECT_EQ(added->paidAmount, 100.0) << "payment fields are not touched";
  EXPECT_EQ(added->paymentStatus, QStringLiteral("paid"));
  EXPECT_EQ(store->reports()[0], *added);

  const QList<OfflineQueueAction> disk = queueOnDisk();
  ASSERT_EQ(disk.size(), 1);
  EXPECT_EQ(disk[0].type, QStringLiteral("add_tests"));
  EXPECT_EQ(disk[0].payload.dump(), Json({{"report_id", 4}, {"test_ids", {11, 12, 77, 12}}}).dump())
      << "skipped ids stay in the payload";
  // Maps each added test, by its id as text, to the local line made for it. The replay needs this
  // to turn a negative line id in later actions into the server's id. Skipped tests have no entry.
  EXPECT_EQ(disk[0].localItemIds, (Json{{"12", -m}, {"77", -(m + 1)}}));
  EXPECT_EQ(*store->lastAlert(),
            (ErpAlertEvent{1, "Tests Added (Offline)", "Added 2 test(s) locally. Queued for sync.", false, true}));
  EXPECT_EQ(notifications, 1);
}

// The three line and payment operations with a report this workstation does
// not hold: the network error's message, nothing queued, still offline.
TEST_F(StoreReports, OfflineChangesToAnUncachedReportFail) {
  signIn();
  goOffline();
  A::setReports(*store, {report(4, {{"items", {line(41, "A", 10)}}})});
  // The title is the expected alert and the function runs one operation, reduced to whether it
  // returned a report.
  struct Case {
    const char *title;
    std::function<bool()> run;
  };
  ErpStore &s = *store;
  const QList<Case> cases = {
      {"Add Tests Failed", [&] { return testenv::run(s.addTestsToReport(99, {1})).has_value(); }},
      {"Remove Item Failed",
       [&] { return testenv::run(s.removeReportItem(ReportLineId{41}, ReportId{99})).has_value(); }},
      {"Payment Failed",
       [&] { return testenv::run(s.recordReportPayment(99, 10, QStringLiteral("Cash"))).has_value(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_FALSE(c.run());
    ASSERT_TRUE(s.lastAlert());
    EXPECT_EQ(s.lastAlert()->title, QString::fromUtf8(c.title));
    EXPECT_TRUE(s.lastAlert()->isError);
    EXPECT_FALSE(s.lastAlert()->message.isEmpty());
    // The same text serves the alert and the page, and it is not empty, so the user is told why
    // the change was not saved.
    EXPECT_EQ(s.errorMessage(), s.lastAlert()->message);
    EXPECT_TRUE(s.isOffline());
  }
  EXPECT_TRUE(s.pendingQueue().isEmpty());
  // Checks the file as well as memory, since an action left on disk would be loaded and sent
  // later.
  EXPECT_TRUE(queueOnDisk().isEmpty());
}

// ---- removeReportItem --------------------------------------------------------------------

// The line comes first, as the pages name it; a swapped or untyped call must
// not compile, since both ids are plain integers underneath.
template <typename Line, typename Report>
concept RemovesWith = requires(ErpStore &s, Line line, Report report) {
  // Inside a concept a call that does not compile makes the result false instead of stopping the
  // build, which is what allows the negative checks below.
  s.removeReportItem(line, report);
};
// These run at compile time: the right order is accepted, while swapped ids, two plain integers
// and a plain report id are each rejected.
static_assert(RemovesWith<ReportLineId, ReportId>);
static_assert(!RemovesWith<ReportId, ReportLineId>);
static_assert(!RemovesWith<qint64, qint64>);
static_assert(!RemovesWith<ReportLineId, qint64>);

TEST_F(StoreReports, RemoveItemOnlineAndOffline) {
  signIn();
  // The total of 250 is deliberately lower than the 400 that the lines add up to, which sets up
  // the offline case further down.
  A::setReports(*store, {report(4, {{"total_amount", 250},
                                    {"paid_amount", 50},
                                    {"payment_status", "partial"},
                                    {"items", {line(41, "A", 100), line(42, "B", 300)}}})});
  // Online, the total comes from the server's answer; nothing is subtracted here.
  server.once("DELETE", "/api/v1/reports/4/items/41",
              TestServer::json(200, {{"report", {{"id", 4}, {"total_amount", 300}, {"items", {line(42, "B", 300)}}}}}));
  const auto online = testenv::run(store->removeReportItem(ReportLineId{41}, ReportId{4}));
  ASSERT_TRUE(online);
  EXPECT_EQ(lineIds(store->reports()[0]), QList<qint64>{42});
  EXPECT_EQ(*store->lastAlert(),
            (ErpAlertEvent{1, "Item Removed", "Investigation removed from report.", false, false}));
  awaitDashboardRefresh();

  // Offline, a line dearer than the total leaves 0.
  A::setReports(*store, {report(4, {{"total_amount", 250},
                                    {"paid_amount", 50},
                                    {"payment_status", "partial"},
                                    {"items", {line(41, "A", 100), line(42, "B", 300)}}})});
  goOffline();
  const auto offline = testenv::run(store->removeReportItem(ReportLineId{42}, ReportId{4}));
  ASSERT_TRUE(offline);
  EXPECT_EQ(lineIds(*offline), QList<qint64>{41});
  // 250 minus 300 would be -50, so the total is held at 0. What was paid and the payment status
  // are left as they were.
  EXPECT_EQ(offline->totalAmount, 0.0);
  EXPECT_EQ(offline->paidAmount, 50.0);
  EXPECT_EQ(offline->paymentStatus, QStringLiteral("partial"));
  EXPECT_EQ(store->reports()[0], *offline);
  const QList<OfflineQueueAction> disk = queueOnDisk();
  ASSERT_EQ(disk.size(), 1);
  EXPECT_EQ(disk[0].type, QStringLiteral("remove_test"));
  EXPECT_EQ(disk[0].payload.dump(), Json({{"report_id", 4}, {"item_id", 42}}).dump());
  EXPECT_EQ(*store->lastAlert(),
            (ErpAlertEvent{2, "Item Removed (Offline)", "Removed locally on computer. Queued for sync.", false, true}));
}

// Mend: an item id that no line has removes nothing (a plain port took an
// unrelated line's price off, or crashed on a report without lines).
TEST_F(StoreReports, RemovingALineThatIsNotThereChangesNothingOffline) {
  signIn();
  goOffline();
  // A report with lines and one without, since a lookup that finds nothing must end the same way
  // in both.
  const DiagnosticReportModel withLines =
      report(4, {{"total_amount", 400}, {"items", {line(41, "A", 100), line(42, "B", 300)}}});
  const DiagnosticReportModel empty = report(5, {{"total_amount", 100}});
  A::setReports(*store, {withLines, empty});
  for (const qint64 reportId : {4, 5}) {
    SCOPED_TRACE(reportId);
    // The removal is refused before the price, the list or the queue is touched, and the user gets
    // an error alert.
    EXPECT_FALSE(testenv::run(store->removeReportItem(ReportLineId{999}, ReportId{reportId})));
    EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Remove Item Failed"));
    EXPECT_TRUE(store->lastAlert()->isError);
  }
  // Whole reports are compared, so a total lowered by mistake would show even with all lines in
  // place.
  EXPECT_EQ(store->reports(), (QList<DiagnosticReportModel>{withLines, empty}));
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  EXPECT_TRUE(store->isOffline());
}

// ---- recordReportPayment ------------------------------------------------------------------

// Mend: an offline payment that leaves only the binary noise of decimal
// prices (a net of 0.1 + 0.2 paid with 0.3) reads as paid, by the same rule
// as a bill.
TEST_F(StoreReports, AnOfflinePaymentLeavingOnlyNoiseIsPaid) {
  signIn();
  // In binary floating point 0.1 + 0.2 is slightly more than 0.3, so a payment of 0.3 leaves about
  // 0.00000000000000006 due. A plain comparison of paid with net would call that partial.
  A::setReports(*store, {report(4, {{"total_amount", 0.1}, {"surcharge_amount", 0.2}, {"payment_status", "due"}})});
  goOffline();
  const auto paid = testenv::run(store->recordReportPayment(4, 0.3, QStringLiteral("Cash")));
  ASSERT_TRUE(paid);
  EXPECT_EQ(paid->paymentStatus, QStringLiteral("paid"));
}

TEST_F(StoreReports, PaymentOnlineAndOffline) {
  signIn();
  // The net amount is 1000 minus the discount of 100, so 900 is the point at which the report
  // counts as paid.
  A::setReports(*store, {report(3), report(4, {{"total_amount", 1000},
                                               {"discount_amount", 100},
                                               {"paid_amount", 500},
                                               {"payment_status", "partial"}})});
  server.once("PUT", "/api/v1/reports/4/payment",
              TestServer::json(200, {{"report", {{"id", 4}, {"paid_amount", 600}}}, {"message", "Thanks"}}));
  const auto online = testenv::run(store->recordReportPayment(4, 100, QStringLiteral("UPI")));
  ASSERT_TRUE(online);
  EXPECT_EQ(server.requests("PUT", "/api/v1/reports/4/payment")[0].json().dump(),
            Json({{"amount", 100.0}, {"payment_mode", "UPI"}}).dump());
  // The amount is the one the server returned, not a sum made here.
  EXPECT_EQ(store->reports()[1].paidAmount, 600.0);
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{1, "Payment Recorded", "Thanks", false, false}));
  awaitDashboardRefresh();

  // Sets the report up again, because the short answer above has replaced it and no longer holds
  // the total and the discount.
  A::setReports(*store, {report(3), report(4, {{"total_amount", 1000},
                                               {"discount_amount", 100},
                                               {"paid_amount", 500},
                                               {"payment_status", "partial"},
                                               {"payment_mode", "Cash"}})});
  goOffline();
  const auto first = testenv::run(store->recordReportPayment(4, 300, QStringLiteral("Card")));
  ASSERT_TRUE(first);
  // Offline the payment is added locally: 500 + 300 = 800, still below the net of 900. The mode
  // changes to that of the latest payment.
  EXPECT_EQ(first->paidAmount, 800.0);
  EXPECT_EQ(first->paymentStatus, QStringLiteral("partial"));
  EXPECT_EQ(first->paymentMode, QStringLiteral("Card"));
  const auto second = testenv::run(store->recordReportPayment(4, 100, QStringLiteral("Cash")));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->paidAmount, 900.0);
  // 800 + 100 reaches 900 exactly, which is enough for "paid" although the total before discount
  // is 1000.
  EXPECT_EQ(second->paymentStatus, QStringLiteral("paid"));
  EXPECT_EQ(store->reports()[1], *second);
  EXPECT_EQ(store->reports()[0].id, 3) << "in place";

  const QList<OfflineQueueAction> disk = queueOnDisk();
  // Each payment stays an action of its own. Unlike print switches they must not be merged,
  // because each carries an amount and a mode.
  ASSERT_EQ(disk.size(), 2);
  EXPECT_EQ(disk[0].type, QStringLiteral("record_payment"));
  EXPECT_EQ(disk[0].payload.dump(), Json({{"report_id", 4}, {"amount", 300.0}, {"payment_mode", "Card"}}).dump());
  EXPECT_EQ(*store->lastAlert(), (ErpAlertEvent{3, "Payment Recorded (Offline)",
                                                "Saved locally on computer. Queued for cloud sync.", false, true}));
}

// ---- updatePrintPreferences --------------------------------------------------------------

TEST_F(StoreReports, PrintSwitchesOnline) {
  signIn();
  A::setReports(*store, {report(4), report(5)});
  using S = ErpStore::PrintSwitches;
  // With no switch set there is nothing to change, so the call succeeds at once without a request
  // or a notification.
  EXPECT_TRUE(testenv::run(store->updatePrintPreferences(4, S{})));
  EXPECT_EQ(server.requestCount(), 0u);
  EXPECT_EQ(notifications, 0);

  server.once("PUT", "/api/v1/settings/print-preferences",
              TestServer::json(200, {{"settings", {{"print_with_comments", false}, {"currency", "Rs"}}}}));
  EXPECT_TRUE(testenv::run(store->updatePrintPreferences(
      4, S{.printWithHeader = true, .printWithComments = false, .printWithSignatures = false})));
  // A switch that was not set, here the footer, is left out of the body, so the call does not
  // decide it for the server. report_id comes last.
  EXPECT_EQ(server.lastRequest()->json().dump(), Json({{"print_with_header", true},
                                                       {"print_with_comments", false},
                                                       {"print_with_signatures", false},
                                                       {"report_id", 4}})
                                                     .dump());
  // Comments and signatures are also kept on the report itself, and only on the one named: report
  // 5 still shows both.
  EXPECT_FALSE(store->reports()[0].showReportComments);
  EXPECT_FALSE(store->reports()[0].showReportSignatures);
  EXPECT_TRUE(store->reports()[1].showReportComments);
  EXPECT_EQ(store->session()->lab.settings, (Json{{"print_with_comments", false}, {"currency", "Rs"}}))
      << "the answer's settings replace the local ones";
  EXPECT_EQ(localJson("session.json")["lab"]["settings"]["currency"], "Rs");
  // One for the local change made before the request and one for the answer; the empty call at the
  // start added none.
  EXPECT_EQ(notifications, 2);
  EXPECT_FALSE(store->lastAlert());

  server.once("PUT", "/api/v1/settings/print-preferences",
              TestServer::json(200, {{"lab", {{"id", 7}, {"code", "QOR"}, {"name", "From answer"}}}}));
  // The answer may bring a whole lab instead of settings, and the session then takes that lab
  // over, name included.
  EXPECT_TRUE(testenv::run(store->updatePrintPreferences(4, S{.printWithFooter = false})));
  EXPECT_EQ(store->session()->lab.name, QStringLiteral("From answer"));
  EXPECT_TRUE(store->pendingQueue().isEmpty());
}

// Mend: the answer's lab passes the lab check every answer passes. An answer
// naming lab 9 used to become the session's lab: its name on screen, its
// settings, lab 9 in session.json, and X-Lab-Id 9 sent with lab 7's token.
TEST_F(StoreReports, APrintSwitchAnsweredForAnotherLabKeepsTheSessionsLab) {
  signIn();
  // The report has to be cached for the local change, which is made before the answer arrives.
  A::setReports(*store, {report(4)});
  const QString name = store->session()->lab.name;
  server.once("PUT", "/api/v1/settings/print-preferences",
              TestServer::json(200, {{"lab",
                                      {{"id", 9},
                                       {"code", "OTH"},
                                       {"name", "Other Lab Nine"},
                                       {"settings", {{"print_with_header", false}, {"print_with_footer", false}}}}}}));
  // The server did answer, so the call fails without being queued, and the lab in the answer is
  // not taken.
  EXPECT_FALSE(testenv::run(store->updatePrintPreferences(4, {.printWithComments = false})));
  EXPECT_EQ(store->session()->lab.id, 7);
  EXPECT_EQ(store->session()->lab.name, name);
  EXPECT_EQ(store->session()->lab.settings, (Json{{"print_with_comments", false}})) << "the switch made here stays";
  EXPECT_EQ(localJson("session.json")["lab"]["id"], 7);
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  // Sends one more request just to look at its header: the lab id must still be that of the
  // session.
  testenv::run(store->fetchReports({}));
  EXPECT_EQ(server.lastRequest()->header("X-Lab-Id"), "7");
}

TEST_F(StoreReports, PrintSwitchRefusedStaysAppliedWithoutAnAlert) {
  signIn();
  A::setReports(*store, {report(4)});
  // A refusal, as opposed to a lost network: it is neither queued nor undone.
  server.on("PUT", "/api/v1/settings/print-preferences", TestServer::json(403, {{"message", "Admins only"}}));
  EXPECT_FALSE(testenv::run(store->updatePrintPreferences(4, {.printWithComments = false})));
  // The switch is applied to the report, the session and session.json before the request goes out,
  // and the refusal does not take it back.
  EXPECT_FALSE(store->reports()[0].showReportComments);
  EXPECT_EQ(store->session()->lab.settings["print_with_comments"], false);
  EXPECT_EQ(localJson("session.json")["lab"]["settings"]["print_with_comments"], false);
  EXPECT_FALSE(store->lastAlert());
  EXPECT_FALSE(store->errorMessage());
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  EXPECT_EQ(notifications, 1) << "only the local change notifies";
}

// Mend: switches changed one after another offline are merged into the one
// waiting action (a plain port kept only the newest switch).
TEST_F(StoreReports, PrintSwitchesOfflineMergeIntoOneQueuedAction) {
  signIn();
  A::setReports(*store, {report(4), report(5)});
  // Another lab's waiting switch is not this lab's to merge or drop.
  OfflineQueueAction otherLab = queued("update_print_preferences", {{"print_with_footer", true}, {"report_id", 1}}, 8);
  seedQueue({otherLab});

  server.on("PUT", "/api/v1/settings/print-preferences", TestServer::hanging());
  // Returns true although no answer came, because the switch was saved in the queue when the time
  // limit ran out.
  EXPECT_TRUE(testenv::run(store->updatePrintPreferences(4, {.printWithHeader = false})));
  EXPECT_TRUE(store->isOffline()) << "the 5 s limit queues";
  EXPECT_EQ(server.requestCount(), 1u);

  // Report 4's waiting action held nothing but the header switch. That belongs to the lab, so it
  // moves into the action for report 5 and the one for report 4 disappears.
  EXPECT_TRUE(testenv::run(store->updatePrintPreferences(5, {.printWithComments = false})));
  EXPECT_TRUE(testenv::run(store->updatePrintPreferences(5, {.printWithHeader = true, .printWithSignatures = false})));
  EXPECT_EQ(server.requestCount(), 1u) << "offline: straight to the queue";

  const QList<OfflineQueueAction> disk = queueOnDisk();
  ASSERT_EQ(disk.size(), 2);
  EXPECT_EQ(disk[0], otherLab);
  EXPECT_EQ(disk[1].type, QStringLiteral("update_print_preferences"));
  // The header was false from the first call and true from the third, and the newest value stays.
  // The comments switch of the second call and the signatures switch of the third are both for
  // report 5, so they share its action.
  EXPECT_EQ(disk[1].payload.dump(), Json({{"print_with_header", true},
                                          {"print_with_comments", false},
                                          {"print_with_signatures", false},
                                          {"report_id", 5}})
                                        .dump());
  const Json &settings = store->session()->lab.settings;
  EXPECT_EQ(settings["print_with_header"], true);
  EXPECT_EQ(settings["print_with_comments"], false);
  // Each switch also shows on the cached report 5 at once, without waiting for a sync.
  EXPECT_FALSE(store->reports()[1].showReportComments);
  EXPECT_FALSE(store->reports()[1].showReportSignatures);
  EXPECT_FALSE(store->lastAlert());
  EXPECT_EQ(notifications, 6) << "the local change and the queueing, each call";
}

// Mend: the comments and signatures switches belong to one report, so only
// a report's own waiting action takes them; header and footer are the lab's,
// and their newest value is sent once.
// A print switch the queue file refuses: the switch waiting in the queue
// for the report is kept (it is merged away only once the new one is on
// disk), the failure alert says why, and the switch stays applied here, as
// after a refusal.
TEST_F(StoreReports, APrintSwitchTheQueueFileRefusesKeepsTheOneWaiting) {
  signIn();
  A::setOffline(*store, true);
  A::setReports(*store, {report(4)});
  ASSERT_TRUE(testenv::run(store->updatePrintPreferences(4, {.printWithComments = false})));
  // Kept as a value, so it still holds the old queue when it is compared after the refused write.
  const QList<OfflineQueueAction> waiting = store->pendingQueue();
  ASSERT_EQ(waiting.size(), 1);
  {
    // The refusal covers the folder that holds the queue file and lasts for this block, so the
    // file can be read normally in the checks after it.
    RefusedQueueWrites refused(QFileInfo(localFile(QStringLiteral("offline_queue.json"))).absolutePath());
    EXPECT_FALSE(testenv::run(store->updatePrintPreferences(4, {.printWithSignatures = false})));
  }
  // Memory and disk still agree on the old action. If the waiting switch had been dropped first,
  // the failed write would have lost both.
  EXPECT_EQ(store->pendingQueue(), waiting);
  EXPECT_EQ(queueOnDisk(), waiting);
  ASSERT_TRUE(store->lastAlert());
  EXPECT_TRUE(store->lastAlert()->isError);
  EXPECT_EQ(store->lastAlert()->title, QStringLiteral("Update Failed"));
  EXPECT_FALSE(store->reports()[0].showReportSignatures);
}

TEST_F(StoreReports, QueuedPrintSwitchesMergeOnlyWithinTheirReport) {
  using S = ErpStore::PrintSwitches;
  // One call of the switch operation. The steps of a case run in order, which decides the newest
  // value of a lab-wide switch.
  struct Step {
    qint64 report;
    S switches;
  };
  struct Case {
    const char *what;
    QList<Step> steps;
    QList<Json> queued;
  };
  // In the first case the comments switch keeps report 4's action alive beside report 5's. In the
  // second, report 5's action holds only the header, so the later call for report 4 takes that
  // over and one action is left. In the third, report 4's action holds only the older header value
  // and is dropped.
  const QList<Case> cases = {
      {"two reports",
       {{4, {.printWithComments = false}}, {5, {.printWithHeader = false}}},
       {{{"print_with_comments", false}, {"report_id", 4}}, {{"print_with_header", false}, {"report_id", 5}}}},
      {"back to the first report",
       {{4, {.printWithComments = false}}, {5, {.printWithHeader = false}}, {4, {.printWithFooter = true}}},
       {{{"print_with_header", false}, {"print_with_footer", true}, {"print_with_comments", false}, {"report_id", 4}}}},
      {"the lab's header, newest wins",
       {{4, {.printWithHeader = true}}, {5, {.printWithHeader = false, .printWithSignatures = false}}},
       {{{"print_with_header", false}, {"print_with_signatures", false}, {"report_id", 5}}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    signIn();
    A::setReports(*store, {report(4), report(5)});
    // Empties the queue of the previous case, on disk as well, since the payloads are read from
    // there.
    seedQueue({});
    A::setOffline(*store, true);
    for (const Step &step : c.steps)
      EXPECT_TRUE(testenv::run(store->updatePrintPreferences(step.report, step.switches)));
    QList<Json> payloads;
    for (const OfflineQueueAction &a : queueOnDisk()) payloads << a.payload;
    EXPECT_EQ(payloads, c.queued);
  }
}

// ---- Changes to a report that exists only here reach the server's report ----------------

// Mend: an offline test entry, then tests added, a line removed, a payment
// and findings on its local report; one replay gives the server one report
// with all of it, each request naming the server's report and line ids.
TEST_F(StoreReports, OfflineWorkOnALocalReportIsReplayedOntoTheServersReport) {
  // Fixes the time because the ids of the local report and of the added line are made from it.
  testenv::fixClock(kReportsNow);
  signIn();
  goOffline();
  A::setTests(*store, {catalogTest(11, "Glucose", 150), catalogTest(12, "TSH", 400), catalogTest(13, "Urea", 200)});

  // The lines of a local test entry take the catalogue ids as line ids, which is why the Glucose
  // line is removed below as 11 and TSH gets its result as 12.
  const Json entry = {{"patient_name", "Ravi"}, {"test_ids", {11, 12}}, {"paid_amount", 0}};
  const auto local = testenv::run(store->createTestEntry(entry));
  ASSERT_TRUE(local);
  const qint64 reportId = local->id;
  const auto withUrea = testenv::run(store->addTestsToReport(reportId, {13}));
  ASSERT_TRUE(withUrea);
  // A line added later has a negative id instead. The two kinds of local line id need different
  // ways to find the server's line, and this test uses both.
  const qint64 ureaLine = withUrea->items.last().id;
  ASSERT_LT(ureaLine, 0);
  ASSERT_TRUE(testenv::run(store->removeReportItem(ReportLineId{11}, ReportId{reportId})));
  ASSERT_TRUE(testenv::run(store->recordReportPayment(reportId, 50, QStringLiteral("UPI"))));
  // One finding per kind of local line id: 12 from the entry and the negative one for Urea.
  const QList<Json> findings = {{{"id", 12}, {"item_id", 12}, {"result_value", "2.5"}},
                                {{"id", ureaLine}, {"item_id", ureaLine}, {"result_value", "30"}}};
  const auto saved = testenv::run(
      store->updateReportResults(reportId, QStringLiteral("completed"), std::nullopt, std::nullopt, findings));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->items.last().resultValue, QStringLiteral("30"));
  // The order matters for the replay: the entry must come first, since the actions after it need
  // the report id that its answer brings.
  EXPECT_EQ(queuedTypes(),
            (QStringList{"test_entry", "add_tests", "remove_test", "record_payment", "update_findings"}));

  // The server numbers the report 900 and its lines 9001 (Glucose), 9002
  // (TSH) and, once added, 9003 (Urea).
  server.clearRequests();
  // Answers by path, so a request with a local id gets an empty object and shows up in the list of
  // sent paths. The two answers that carry a report are where the replay learns the ids 900 and
  // 9001 to 9003.
  server.setFallback([](const TestServer::Request &r) {
    if (r.method == "POST" && r.path == "/api/v1/test-entry")
      return TestServer::json(
          201, {{"report",
                 {{"id", 900},
                  {"items", {{{"id", 9001}, {"test_catalog_id", 11}}, {{"id", 9002}, {"test_catalog_id", 12}}}}}},
                {"patient", {{"id", 601}}}});
    if (r.method == "POST" && r.path == "/api/v1/reports/900/add-tests")
      return TestServer::json(200, {{"report",
                                     {{"id", 900},
                                      {"items",
                                       {{{"id", 9001}, {"test_catalog_id", 11}},
                                        {{"id", 9002}, {"test_catalog_id", 12}},
                                        {{"id", 9003}, {"test_catalog_id", 13}}}}}}});
    // Also answers the removal, the payment and the findings. During the replay an answer without
    // a record is enough, as the empty queue at the end shows.
    return TestServer::json(200, Json::object());
  });
  testenv::run(store->syncPendingQueue());

  QStringList sent;
  Json results;
  for (const TestServer::Request &r : server.requests()) {
    // Leaves out the reads that refresh local data around a sync; the test is about the changes
    // and their order.
    if (r.method == "GET") continue;
    // Cuts off "/api/v1", which is 7 characters long, so "/api/v1/test-entry" is listed as
    // "/test-entry".
    sent << QString::fromStdString(r.method + " " + r.path.substr(7));
    if (r.path == "/api/v1/reports/900/results") results = r.json()["results"];
  }
  EXPECT_EQ(sent, (QStringList{"POST /test-entry", "POST /reports/900/add-tests", "DELETE /reports/900/items/9001",
                               "PUT /reports/900/payment", "PUT /reports/900/results"}));
  ASSERT_TRUE(results.is_array());
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["item_id"], 9002);
  EXPECT_EQ(results[1]["item_id"], 9003);
  EXPECT_EQ(results[1]["id"], 9003);
  EXPECT_TRUE(store->pendingQueue().isEmpty());
  EXPECT_EQ(store->lastAlert()->message, QStringLiteral("Synced 5 queued offline record(s) to cloud."));
}

// ---- a snapshot asked before a change ----------------------------------------------

// Mend: "Sync & Refresh Cloud" answered late with the old report 42, after
// "Save Findings" (answered online, or queued offline) in between, put the
// old report back in the lists and in bootstrap_cache.json. A snapshot
// keeps what was done here after it was asked, and a change still queued
// stays applied until the replay sends it; records the snapshot brings that
// were not touched here are taken as always.
TEST_F(StoreReports, ASnapshotAskedBeforeAChangeKeepsTheChange) {
  using namespace std::chrono_literals;
  // The same late snapshot is checked against a change that was answered and one that had to be
  // queued, as the store has to protect both.
  for (const bool online : {true, false}) {
    SCOPED_TRACE(online ? "findings answered" : "findings queued offline");
    signIn();
    const Json line{{"id", 421}, {"test_name", "Hb"}, {"result_value", nullptr}};
    // Report 42 will be changed here and 43 will not, so one run shows both what is kept and what
    // is taken from the snapshot.
    A::setReports(*store, {report(42, {{"status", "sample_collected"}, {"items", {line}}}), report(43)});
    A::setPatients(*store, {PatientModel::fromJson({{"id", 5}, {"name", "Asha"}})});
    // The second round needs the first round's answer for the findings gone, since there the
    // connection is to be dropped.
    server.clearAnswers();
    server.on("GET", "/api/v1/dashboard", TestServer::json(200, Json::object()));
    // The server's state from before the findings: 42 is still open and has no result, while 43
    // and the patient's name are newer than the local copies.
    const Json old{
        {"lab", {{"id", 7}, {"code", "QOR"}, {"name", "Lab"}}},
        {"reports",
         {{{"id", 42}, {"status", "sample_collected"}, {"items", {line}}}, {{"id", 43}, {"status", "completed"}}}},
        {"patients", {{{"id", 5}, {"name", "Asha Rao"}}}}};
    // The delay leaves time to save the findings while the snapshot is still on its way.
    server.once("GET", "/api/v1/sync/bootstrap", TestServer::json(200, old).delayed(500ms));
    Json saved = line;
    saved["result_value"] = "13.2";
    if (online)
      server.on("PUT", "/api/v1/reports/42/results",
                TestServer::json(200, {{"report", {{"id", 42}, {"status", "completed"}, {"items", {saved}}}}}));
    else
      server.on("PUT", "/api/v1/reports/42/results", TestServer::dropped());

    const std::size_t asked = server.requestCount();
    // Starts the sync without waiting for it; the shared flag turns true when it has finished.
    const std::shared_ptr<bool> synced = testenv::start(store->syncBootstrap());
    // Makes sure that the snapshot was asked for before the change. Without this wait the findings
    // could go out first, and the order under test would not occur.
    ASSERT_TRUE(server.waitForRequests(asked + 1));
    ASSERT_TRUE(testenv::run(store->updateReportResults(42, QStringLiteral("completed"), std::nullopt, std::nullopt,
                                                        {{{"item_id", 421}, {"result_value", "13.2"}}})));
    ASSERT_TRUE(testenv::waitUntil([&] { return *synced; }));

    ASSERT_EQ(reportIdsOf(store->reports()), (QList<qint64>{42, 43}));
    EXPECT_EQ(store->reports()[0].status, QStringLiteral("completed"));
    // value(0) gives a default line when the list is empty, so a lost line fails the check instead
    // of stopping the run.
    EXPECT_EQ(store->reports()[0].items.value(0).resultValue, QStringLiteral("13.2"));
    EXPECT_EQ(store->reports()[1].status, QStringLiteral("completed")) << "an untouched report is the server's";
    // Patients follow the same rule as reports: untouched here, so the newer name from the
    // snapshot is taken.
    EXPECT_EQ(store->patients()[0].name, QStringLiteral("Asha Rao"));
    testenv::run(store->storage().loadBootstrapCacheText());
    const std::optional<QByteArray> text = testenv::run(store->storage().loadBootstrapCacheText());
    ASSERT_TRUE(text);
    const Json file = parseJson(*text);
    // The cache file must hold the change as well, or the old report would be back after the next
    // start.
    EXPECT_EQ(file["reports"][0]["status"], "completed");
    EXPECT_EQ(file["reports"][0]["items"][0]["result_value"], "13.2");
    // The answered change leaves nothing to send, while the dropped one still waits for the replay
    // even though the snapshot has arrived.
    EXPECT_EQ(store->pendingQueueCount(), online ? 0 : 1);
    // Clears the action that is left, so that no round passes a waiting change on to the next.
    A::setQueue(*store, {});
  }
}
