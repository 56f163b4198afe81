// Local database: snapshot, applying bootstrap maps, staff figures, the
// dashboard corrected from local data, syncBootstrap and refreshDashboard.
#include "support/store_fixture.h"

#include "models/clock.h"
#include "services/async_util.h"
#include "services/api_client.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <atomic>
#include <memory>
#include <QtConcurrent/QtConcurrent>

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

using A = ErpStoreTestAccess;

namespace {

QStringList keysOf(const Json &obj) {
  QStringList keys;
  for (auto it = obj.begin(); it != obj.end(); ++it) keys << QString::fromStdString(it.key());
  return keys;
}

Json reportJson(qint64 id, const QString &createdAt, double total, double paid, const QString &status, int lines) {
  Json items = Json::array();
  for (int i = 0; i < lines; ++i) items.push_back({{"id", id * 100 + i}, {"test_name", "T"}, {"price", 10}});
  return {{"id", id},
          {"report_number", "R-" + std::to_string(id)},
          {"status", status.toStdString()},
          {"total_amount", total},
          {"paid_amount", paid},
          {"created_at", createdAt.toStdString()},
          {"items", items}};
}

Json staffJson(qint64 id, const char *role, const char *status) {
  return {{"id", id}, {"name", "S" + std::to_string(id)}, {"role", role}, {"status", status}};
}

} // namespace

class StoreLocalDb : public StoreFixture {};

TEST_F(StoreLocalDb, SnapshotHasItsNineteenKeysInOrder) {
  Json snap = store->buildLocalDatabaseSnapshot();
  EXPECT_EQ(keysOf(snap),
            (QStringList{"lab", "branches", "tests", "doctors", "commissions", "doctor_transactions", "patients",
                         "reports", "reports_stats", "samples", "inventory_items", "stock_logs", "expenses", "incomes",
                         "finance_summary", "test_master_categories", "staff_members", "staff_stats", "dashboard"}));
  EXPECT_TRUE(snap["lab"].is_null()) << "nobody signed in";
  EXPECT_TRUE(snap["reports_stats"].is_null());
  EXPECT_EQ(snap["dashboard"], DashboardData::fromJson(Json::object()).toJson());

  signIn();
  A::setReportsStats(*store, ReportsDirectoryStats::fromJson({{"today_count", 3}}));
  snap = store->buildLocalDatabaseSnapshot();
  EXPECT_EQ(snap["lab"], store->session()->lab.toJson());
  EXPECT_EQ(snap["reports_stats"]["today_count"], 3);
}

TEST_F(StoreLocalDb, SnapshotStoresTheFilteredStaffAndReadsItBackIntoBothLists) {
  const auto a = StaffMemberModel::fromJson(staffJson(1, "Pathologist", "active"));
  const auto b = StaffMemberModel::fromJson(staffJson(2, "Technician", "active"));
  A::setStaff(*store, {b}, {a, b});
  const Json snap = store->buildLocalDatabaseSnapshot();
  ASSERT_EQ(snap["staff_members"].size(), 1u);

  ErpStore other(fastLimits(), nullptr);
  A::applyBootstrapMap(other, snap);
  EXPECT_EQ(other.staff(), QList<StaffMemberModel>{b});
  EXPECT_EQ(other.allStaff(), QList<StaffMemberModel>{b});
  EXPECT_EQ(other.staffStats().total, 1);
}

TEST_F(StoreLocalDb, PersistWritesTheSnapshotTextAndTheSession) {
  signIn();
  // Enough records to take the parallel serialisation path.
  QList<DiagnosticReportModel> reports;
  QList<PatientModel> patients;
  for (int i = 1; i <= 700; ++i) {
    reports.append(DiagnosticReportModel::fromJson(reportJson(i, "2026-01-02T10:00:00", 100, 40, "pending", i % 4)));
    patients.append(PatientModel::fromJson({{"id", i}, {"name", "P\xC3\xA9" + std::to_string(i)}, {"phone", "9\"1"}}));
  }
  A::setReports(*store, reports);
  A::setPatients(*store, patients);
  testenv::run(store->persistLocalDatabase());

  QFile f(localFile("bootstrap_cache.json"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), dumpJson(store->buildLocalDatabaseSnapshot())) << "exactly the compact dump of the snapshot";
  const Json session = localJson("session.json");
  ASSERT_TRUE(session.is_object());
  EXPECT_EQ(session["lab"]["id"], 7);
}

TEST_F(StoreLocalDb, ASaveUsesTheListsOfTheMomentItWasAskedFor) {
  A::setPatients(*store, {PatientModel::fromJson({{"id", 1}})});
  auto save = store->persistLocalDatabase();
  A::setPatients(*store, {PatientModel::fromJson({{"id", 2}}), PatientModel::fromJson({{"id", 3}})});
  testenv::run(std::move(save));
  EXPECT_EQ(localJson("bootstrap_cache.json")["patients"].size(), 1u);
}

TEST_F(StoreLocalDb, PersistSwallowsWriteErrors) {
  signIn();
  QDir().mkpath(localFile("bootstrap_cache.json")); // a folder where the file should go
  EXPECT_NO_THROW(testenv::run(store->persistLocalDatabase()));
}

TEST_F(StoreLocalDb, ApplyKeepsListsForMissingKeysAndReadsOddElementsAsDefaults) {
  A::applyBootstrapMap(*store, {{"patients", {{{"id", 1}, {"name", "Asha"}}}},
                                {"tests", {{{"id", 5}, {"name", "CBC"}}}},
                                {"finance_summary", {{"net_profit", 9}}}});
  ASSERT_EQ(store->patients().size(), 1);

  A::applyBootstrapMap(*store, {{"tests", {42, {{"id", 6}}}}, {"patients", "not a list"}, {"finance_summary", 3}});
  EXPECT_EQ(store->patients().size(), 1) << "a key of the wrong kind keeps the list";
  ASSERT_EQ(store->tests().size(), 2);
  EXPECT_EQ(store->tests()[0], TestCatalogItem::fromJson(Json::object())) << "a number reads as a default record";
  EXPECT_EQ(store->tests()[1].id, 6);
  EXPECT_EQ(store->financeSummary().netProfit, 9.0);

  A::applyBootstrapMap(*store, {{"patients", Json::array()}});
  EXPECT_TRUE(store->patients().isEmpty()) << "an empty array empties the list";
}

TEST_F(StoreLocalDb, ApplyTakesTheLabOnlyWithASession) {
  const Json lab = {{"id", 7}, {"name", "New Name"}, {"code", "NEW"}};
  A::applyBootstrapMap(*store, {{"lab", lab}});
  EXPECT_FALSE(store->session());

  signIn();
  testenv::fixClock(QDateTime(QDate(2026, 3, 7), QTime(9, 30, 0, 250)));
  A::applyBootstrapMap(*store, {{"lab", lab}});
  EXPECT_EQ(store->session()->lab.name, QStringLiteral("New Name"));
  EXPECT_EQ(store->session()->lastSyncedAt, QStringLiteral("2026-03-07T09:30:00.250"));
}

TEST_F(StoreLocalDb, StaffCountersFollowTheListWhateverTheStoredStatsSay) {
  A::applyBootstrapMap(*store, {{"staff_members",
                                 {staffJson(1, "Senior Pathologist", "Active"),
                                  staffJson(2, "Lab Technician", "active"), staffJson(3, "phlebotomist", "suspended"),
                                  staffJson(4, "Front Desk", "inactive"), staffJson(5, "Receptionist", "ACTIVE"),
                                  staffJson(6, "Pathologist Technician", "x"), staffJson(7, "Accountant", "active")}},
                                {"staff_stats", {{"total", 99}, {"active", 99}}}});
  const StaffStatsModel &s = store->staffStats();
  EXPECT_EQ(s.total, 7);
  EXPECT_EQ(s.active, 4);
  EXPECT_EQ(s.suspended, 3) << "every status but active counts as suspended";
  EXPECT_EQ(s.pathologists, 2) << "a role counts for the first counter it matches";
  EXPECT_EQ(s.technicians, 1);
  EXPECT_EQ(s.phlebotomists, 1);
  EXPECT_EQ(s.receptionists, 2);

  // The counters describe the whole list, not the filtered one.
  A::setStaff(*store, {store->allStaff()[0]}, store->allStaff());
  A::recalculateStaffStats(*store);
  EXPECT_EQ(store->staffStats().total, 7);
}

TEST_F(StoreLocalDb, DashboardTakesLargerCountsAndLocalSumsAboveZero) {
  testenv::fixClock(QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
  const Json server = {{"kpis",
                        {{"patient_count", 50},
                         {"today_patient_count", 0},
                         {"report_count", 1},
                         {"tests_performed_count", 2},
                         {"reports_ready_count", 9},
                         {"pending_reports_count", 8},
                         {"today_revenue", 500},
                         {"total_revenue", 700},
                         {"total_due", 300},
                         {"branch_count", 2},
                         {"low_stock_count", 4}}},
                       {"test_stats_chart", {{"labels", {"Mon"}}, {"tests", {1}}, {"reports", {1}}}}};

  // No reports cached: the server's ready, pending and money figures stand.
  A::setDashboard(*store, DashboardData::fromJson(server));
  A::syncDashboardFromLocalState(*store);
  EXPECT_EQ(store->dashboard().reportsReadyCount, 9);
  EXPECT_EQ(store->dashboard().pendingReportsCount, 8);
  EXPECT_EQ(store->dashboard().todayRevenue, 500.0);
  EXPECT_EQ(store->dashboard().totalDue, 300.0);

  // One report of today paid 100 (server 500): revenue takes the local sum.
  A::setReports(*store, {DiagnosticReportModel::fromJson(reportJson(1, "2025-03-07T08:00:00", 100, 100, "verified", 0)),
                         DiagnosticReportModel::fromJson(reportJson(2, "2025-03-06T08:00:00", 80, 20, "pending", 3)),
                         DiagnosticReportModel::fromJson(reportJson(3, "", 10, 0, "delivered", 1))});
  A::setDashboard(*store, DashboardData::fromJson(server));
  A::syncDashboardFromLocalState(*store);
  const DashboardData &d = store->dashboard();
  EXPECT_EQ(d.todayRevenue, 100.0);
  EXPECT_EQ(d.totalRevenue, 120.0);
  EXPECT_EQ(d.totalDue, 70.0);
  EXPECT_EQ(d.todayPatientCount, 1);
  EXPECT_EQ(d.reportCount, 3);
  EXPECT_EQ(d.testsPerformedCount, 5) << "a report without lines counts one test";
  EXPECT_EQ(d.reportsReadyCount, 2);
  EXPECT_EQ(d.pendingReportsCount, 1);
  EXPECT_EQ(d.patientCount, 50) << "the server's larger count stands";
  EXPECT_EQ(d.branchCount, 2);
  EXPECT_EQ(d.lowStockCount, 4);
  EXPECT_EQ(d.labels, QStringList{"Mon"});

  // A smaller server figure of today's revenue (50) is also replaced.
  Json lower = server;
  lower["kpis"]["today_revenue"] = 50;
  A::setDashboard(*store, DashboardData::fromJson(lower));
  A::syncDashboardFromLocalState(*store);
  EXPECT_EQ(store->dashboard().todayRevenue, 100.0);
}

// The recount keeps its sums per run of the list and counts again only the
// runs a change touched: after an edit, and on the next day, its figures are
// those a count from nothing gives.
TEST_F(StoreLocalDb, DashboardRecountAfterAnEditOrANewDayMatchesACountFromNothing) {
  testenv::fixClock(QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
  QList<DiagnosticReportModel> reports;
  for (int i = 1; i <= 1500; ++i)
    reports.append(
        DiagnosticReportModel::fromJson(reportJson(i, i % 3 ? "2025-03-06T08:00:00" : "2025-03-07T08:00:00", 100,
                                                   i % 2 ? 100 : 25, i % 5 ? "pending" : "verified", i % 3)));
  A::setReports(*store, reports);
  A::syncDashboardFromLocalState(*store);
  const auto fromNothing = [&] {
    ErpStore fresh;
    A::setReports(fresh, store->reports().toList());
    A::syncDashboardFromLocalState(fresh);
    return fresh.dashboard();
  };
  const auto same = [](const DashboardData &a, const DashboardData &b) {
    EXPECT_EQ(a.todayPatientCount, b.todayPatientCount);
    EXPECT_EQ(a.todayRevenue, b.todayRevenue);
    EXPECT_EQ(a.totalRevenue, b.totalRevenue);
    EXPECT_EQ(a.totalDue, b.totalDue);
    EXPECT_EQ(a.reportsReadyCount, b.reportsReadyCount);
    EXPECT_EQ(a.pendingReportsCount, b.pendingReportsCount);
    EXPECT_EQ(a.testsPerformedCount, b.testsPerformedCount);
  };
  same(store->dashboard(), fromNothing());
  EXPECT_EQ(store->dashboard().todayPatientCount, 500);

  // One report settled and verified, one in another run given two more lines.
  A::replaceReport(*store, 3,
                   DiagnosticReportModel::fromJson(reportJson(4, "2025-03-07T09:00:00", 100, 100, "verified", 1)));
  A::replaceReport(*store, 1200,
                   DiagnosticReportModel::fromJson(reportJson(1201, "2025-03-06T08:00:00", 100, 25, "pending", 5)));
  A::setDashboard(*store, DashboardData{});
  A::syncDashboardFromLocalState(*store);
  same(store->dashboard(), fromNothing());
  EXPECT_EQ(store->dashboard().todayPatientCount, 501);

  // The next day nothing is of today; two days on, the same.
  for (const int day : {8, 9}) {
    testenv::fixClock(QDateTime(QDate(2025, 3, day), QTime(9, 0)));
    A::setDashboard(*store, DashboardData{});
    A::syncDashboardFromLocalState(*store);
    same(store->dashboard(), fromNothing());
    EXPECT_EQ(store->dashboard().todayPatientCount, 0) << day;
  }
}

// A list that arrives whole is counted on a worker: the UI thread's recount
// shows at once what costs nothing and leaves the sums as they were; the
// worker's sums, once in, are the whole list's, and an edit after them is
// counted in place.
TEST_F(StoreLocalDb, AWholeListArrivingIsCountedOnAWorkerThenShown) {
  testenv::fixClock(QDateTime(QDate(2025, 3, 7), QTime(12, 0)));
  QList<DiagnosticReportModel> reports;
  for (int i = 1; i <= 6000; ++i)
    reports.append(
        DiagnosticReportModel::fromJson(reportJson(i, i % 3 ? "2025-03-06T08:00:00" : "2025-03-07T08:00:00", 100,
                                                   i % 2 ? 100 : 25, i % 5 ? "pending" : "verified", 1)));
  A::setDashboard(*store, DashboardData{});
  A::setReports(*store, reports);
  A::syncDashboardFromLocalState(*store);
  EXPECT_EQ(store->dashboard().reportCount, 6000);
  EXPECT_EQ(store->dashboard().reportsReadyCount, 0) << "the sums wait for the worker";

  testenv::run(A::dashboardCounted(*store));
  const DashboardData &d = store->dashboard();
  EXPECT_EQ(d.reportsReadyCount, 1200);
  EXPECT_EQ(d.pendingReportsCount, 4800);
  EXPECT_EQ(d.todayPatientCount, 2000);
  EXPECT_EQ(d.testsPerformedCount, 6000);
  EXPECT_EQ(d.todayRevenue, 1000 * 100.0 + 1000 * 25.0);
  EXPECT_EQ(d.totalRevenue, 3000 * 100.0 + 3000 * 25.0);
  EXPECT_EQ(d.totalDue, 3000 * 75.0);

  A::replaceReport(*store, 0,
                   DiagnosticReportModel::fromJson(reportJson(1, "2025-03-06T08:00:00", 100, 100, "verified", 1)));
  A::syncDashboardFromLocalState(*store);
  EXPECT_EQ(store->dashboard().reportsReadyCount, 1201) << "one run counted again, on the spot";
}

TEST_F(StoreLocalDb, RecentListsPutCachedRecordsFirstOnceEachAndStopAtTen) {
  QList<PatientModel> cached;
  for (int i = 1; i <= 12; ++i) cached.append(PatientModel::fromJson({{"id", i}}));
  A::setPatients(*store, cached);
  A::setDashboard(*store, DashboardData::fromJson({{"recent_patients", {{{"id", 99}}}}}));
  A::syncDashboardFromLocalState(*store);
  ASSERT_EQ(store->dashboard().recentPatients.size(), 10);
  EXPECT_EQ(store->dashboard().recentPatients.first().id, 1);
  EXPECT_EQ(store->dashboard().recentPatients.last().id, 10);

  A::setPatients(*store, {PatientModel::fromJson({{"id", 1}}), PatientModel::fromJson({{"id", 2}})});
  A::setDashboard(*store,
                  DashboardData::fromJson({{"recent_patients", {{{"id", 2}, {"name", "server"}}, {{"id", 3}}}}}));
  A::syncDashboardFromLocalState(*store);
  QList<qint64> ids;
  for (const auto &p : store->dashboard().recentPatients) ids << p.id;
  EXPECT_EQ(ids, (QList<qint64>{1, 2, 3}));
  EXPECT_EQ(store->dashboard().recentPatients[1].name, QString()) << "the cached record wins, at its position";
}

TEST_F(StoreLocalDb, SyncBootstrapAppliesAndStoresTheAnswerAsReceived) {
  signIn();
  A::setTests(*store, {TestCatalogItem::fromJson({{"id", 1}})});
  const Json answer = {{"unknown_key", {{"kept", true}}},
                       {"patients", {{{"id", 5}, {"name", "Ravi"}}}},
                       {"staff_members", Json::array()}};
  server.on("GET", "/api/v1/sync/bootstrap", TestServer::json(200, answer));
  testenv::run(store->syncBootstrap());
  EXPECT_EQ(store->patients().size(), 1);
  EXPECT_EQ(store->tests().size(), 1) << "a list the answer lacks stays";
  EXPECT_EQ(localJson("bootstrap_cache.json"), answer) << "the raw answer, unknown keys and all";
  EXPECT_TRUE(localJson("session.json").is_object());
  EXPECT_EQ(notifications, 1);
}

// The answer is read off the UI thread with a fast parser; what is applied and
// what the file keeps must be what the client's answer map gives, byte for
// byte, whatever form the server's text takes.
TEST_F(StoreLocalDb, SyncBootstrapReadsAndStoresAnyAnswerTextAsTheAnswerMapGivesIt) {
  signIn();
  const std::string reports = "\"reports\":[{\"id\":1,\"report_number\":\"R\\/1 caf\\u00e9\",\"paid_amount\":1.50,"
                              "\"total_amount\":1E2,\"day_sr_no\":-0,\"items\":[{\"id\":3,\"units\":\"g\\/dL\"}]}]";
  const std::vector<std::string> bodies = {
      "{" + reports + ", \"patients\" : [ {\"id\":2,\"name\":\"A\\tB \\u0001\"} ] }",
      // a repeated key: its first place, its last value
      "{\"patients\":[{\"id\":1}]," + reports + ",\"patients\":[{\"id\":4},{\"id\":5}]}",
      // what only the program's own parser takes: an integer beyond 64 bits, a byte-order mark
      "{" + reports + ",\"patients\":[{\"id\":123456789012345678901234567890}]}", "\xef\xbb\xbf{" + reports + "}",
      // malformed UTF-8 is replaced before parsing
      "{" + reports + ",\"patients\":[{\"id\":6,\"name\":\"x\xff\xfey\"}]}",
      // an answer that arrives in many pieces, joined off the UI thread (over a megabyte)
      "{" + reports + std::string((1 << 20) + (1 << 18), ' ') + ",\"patients\":[{\"id\":7}]}",
      // no object: an empty answer (a space beyond ASCII is a space too)
      "[1,2]", "   ", "\xc2\xa0\n\xe3\x80\x80", "{\"patients\": [1,}"};
  for (const std::string &body : bodies) {
    const Json map = ErpApiClient::answerOf(QByteArray::fromStdString(body));
    ErpStore expected(fastLimits(), nullptr);
    A::setSession(expected, store->session());
    A::applyBootstrapMap(expected, map);

    server.on("GET", "/api/v1/sync/bootstrap", TestServer::text(200, body, "application/json"));
    A::setReports(*store, {});
    A::setPatients(*store, {});
    testenv::run(store->syncBootstrap());
    EXPECT_EQ(store->reports(), expected.reports()) << body;
    EXPECT_EQ(store->patients(), expected.patients()) << body;
    QFile f(localFile("bootstrap_cache.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), dumpJson(map)) << body;
  }
}

TEST_F(StoreLocalDb, SyncBootstrapFailuresSetOfflineOrTheMessage) {
  testenv::run(store->syncBootstrap());
  EXPECT_TRUE(server.requests().empty()) << "nothing happens without a session";

  signIn();
  server.on("GET", "/api/v1/sync/bootstrap", TestServer::json(403, {{"message", "No access"}}));
  testenv::run(store->syncBootstrap());
  EXPECT_EQ(store->errorMessage(), QStringLiteral("No access"));
  EXPECT_FALSE(store->isOffline());

  server.on("GET", "/api/v1/sync/bootstrap", TestServer::dropped());
  testenv::run(store->syncBootstrap());
  EXPECT_TRUE(store->isOffline());
  EXPECT_EQ(notifications, 2);
}

TEST_F(StoreLocalDb, RefreshDashboardOnlineOfflineAndRejected) {
  signIn();
  A::setReports(*store, {DiagnosticReportModel::fromJson(reportJson(1, "2025-01-01", 100, 60, "verified", 2))});
  server.on("GET", "/api/v1/dashboard", TestServer::json(200, {{"kpis", {{"report_count", 0}, {"branch_count", 3}}}}));
  testenv::run(store->refreshDashboard());
  EXPECT_EQ(store->dashboard().branchCount, 3);
  EXPECT_EQ(store->dashboard().reportCount, 1) << "corrected from the cached reports";
  EXPECT_TRUE(localJson("bootstrap_cache.json").is_object());

  server.on("GET", "/api/v1/dashboard", TestServer::dropped());
  A::setReports(*store, {});
  testenv::run(store->refreshDashboard());
  EXPECT_TRUE(store->isOffline());
  EXPECT_EQ(notifications, 2);

  server.on("GET", "/api/v1/dashboard", TestServer::json(500, Json::object()));
  testenv::run(store->refreshDashboard());
  EXPECT_EQ(store->errorMessage(), QStringLiteral("Server returned status 500"));
}

TEST_F(StoreLocalDb, LoadingTheCachedDatabaseAppliesIt) {
  signIn();
  A::setPatients(*store, {PatientModel::fromJson({{"id", 4}})});
  testenv::run(store->persistLocalDatabase());

  ErpStore fresh(fastLimits(), nullptr);
  testenv::run(A::loadCachedBootstrap(fresh));
  EXPECT_EQ(fresh.patients().size(), 1);

  QFile::remove(localFile("bootstrap_cache.json"));
  ErpStore empty(fastLimits(), nullptr);
  testenv::run(A::loadCachedBootstrap(empty));
  EXPECT_TRUE(empty.patients().isEmpty());
}

// The cached database is read element by element in parallel; whatever the
// text looks like, the outcome is that of applying the parsed whole.
TEST_F(StoreLocalDb, ReadingTheCacheGivesWhatApplyingTheParsedFileGives) {
  signIn();
  auto writeCache = [](const QByteArray &text) {
    QDir().mkpath(QFileInfo(localFile("bootstrap_cache.json")).absolutePath());
    QFile f(localFile("bootstrap_cache.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  };
  Json reports = Json::array();
  for (int i = 1; i <= 600; ++i) reports.push_back(reportJson(i, "2026-01-01T08:00:00", 10, i % 7, "verified", i % 3));
  reports.push_back(17);
  reports.push_back("text, with [brackets] and \"quotes\" {");
  const Json map = {{"lab", {{"id", 7}, {"name", "Lab \u00e9"}}},
                    {"unknown", {{"nested", {1, 2, {{"a", "]"}}}}}},
                    {"reports", reports},
                    {"patients", {{{"id", 1}, {"name", "A"}}, nullptr}},
                    {"tests", "not a list"},
                    {"staff_members", {staffJson(1, "Technician", "active")}},
                    {"dashboard", {{"kpis", {{"branch_count", 2}}}}}};
  const QList<QByteArray> texts = {
      dumpJson(map), dumpJson(map, 2),
      // a repeated key: the last value counts, as in a whole parse
      QByteArray("{\"patients\": [{\"id\": 1}], \"patients\" : [ {\"id\":2} , {\"id\":3} ] }\n"),
      // an element simdjson refuses, which the program's parser takes
      QByteArray("{\"patients\":[{\"id\":1,\"name\":\"A\"}],\"reports\":[{\"id\":2,"
                 "\"total_amount\":123456789012345678901234567890}]}"),
      // a key written with an escape is still the key
      QByteArray("{\"rep\\u006frts\":[{\"id\":5}],\"patients\":[{\"id\":3}]}")};
  for (const QByteArray &text : texts) {
    ErpStore expected(fastLimits(), nullptr);
    A::setSession(expected, store->session());
    A::applyBootstrapMap(expected, parseJson(text));

    writeCache(text);
    ErpStore loaded(fastLimits(), nullptr);
    A::setSession(loaded, store->session());
    testenv::run(A::loadCachedBootstrap(loaded));
    EXPECT_EQ(loaded.reports(), expected.reports());
    EXPECT_EQ(loaded.patients(), expected.patients());
    EXPECT_EQ(loaded.staff(), expected.staff());
    EXPECT_EQ(loaded.dashboard(), expected.dashboard());
    EXPECT_EQ(loaded.session()->lab, expected.session()->lab);
  }

  // Malformed text applies nothing, wherever the fault lies.
  for (const QByteArray &bad :
       {QByteArray("{\"patients\": [{\"id\": 1}, {\"id\": ]}"), QByteArray("{\"patients\": [1] } x"),
        QByteArray("{\"patients\":[{\"id\":1}],\"reports\":[{\"id\":}]}"), QByteArray("[1, 2]"), QByteArray("   ")}) {
    writeCache(bad);
    ErpStore loaded(fastLimits(), nullptr);
    testenv::run(A::loadCachedBootstrap(loaded));
    EXPECT_TRUE(loaded.patients().isEmpty()) << bad.toStdString();
  }
}

// A large patients list is read while the text after it is still being
// split. What that read gives counts only when it is the list the whole
// parse keeps: not when the key is given again later, not when the text
// turns out malformed further on, and an element only the program's own
// parser takes still reads as the whole parse does.
TEST_F(StoreLocalDb, APatientsListReadBeforeTheSplitEndsCountsOnlyWhenTheWholeParseWouldKeepIt) {
  signIn();
  auto patientsText = [](int n, const char *name, bool odd = false) {
    QByteArray out = "[";
    for (int i = 1; i <= n; ++i) {
      if (i > 1) out += ',';
      out += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"" + name + QByteArray::number(i) + "\"";
      if (odd && i == n / 2) out += ",\"age\":123456789012345678901234567890";
      out += '}';
    }
    return out + ']';
  };
  const QByteArray first = patientsText(2500, "First "), second = patientsText(2100, "Second ");
  const QByteArray reports = "[{\"id\":1,\"patient_id\":3,\"patient\":{\"id\":3,\"name\":\"First 3\"}}]";
  QDir().mkpath(QFileInfo(localFile("bootstrap_cache.json")).absolutePath());
  auto load = [&](const QByteArray &text) {
    QFile f(localFile("bootstrap_cache.json"));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
    f.close();
    auto loaded = std::make_unique<ErpStore>(fastLimits(), nullptr);
    A::setSession(*loaded, store->session());
    testenv::run(A::loadCachedBootstrap(*loaded));
    return loaded;
  };
  for (const QByteArray &text : {"{\"patients\":" + first + ",\"reports\":" + reports + ",\"patients\":" + second + "}",
                                 "{\"patients\":" + patientsText(2500, "Odd ", true) + ",\"reports\":" + reports + "}",
                                 "{\"patients\":" + first + ",\"reports\":" + reports + "}"}) {
    ErpStore expected(fastLimits(), nullptr);
    A::setSession(expected, store->session());
    A::applyBootstrapMap(expected, parseJson(text));
    const auto loaded = load(text);
    EXPECT_EQ(loaded->patients(), expected.patients()) << text.left(80).toStdString();
    EXPECT_EQ(loaded->reports(), expected.reports());
  }
  // Malformed after the list: nothing is applied.
  EXPECT_TRUE(load("{\"patients\":" + first + ",\"reports\":[{\"id\":}]}")->patients().isEmpty());
}

// A large cache's big lists are split from its text and read element by
// element on several threads: every text of every record, and the keys that
// follow the big lists, still read as a whole parse gives them.
TEST_F(StoreLocalDb, ALargeCacheReadsEveryTextAsAWholeParseDoes) {
  signIn();
  const std::string remark(350, 'r');
  Json patients = Json::array(), reports = Json::array();
  for (int i = 1; i <= 3000; ++i)
    patients.push_back(
        {{"id", i}, {"name", "Patient " + std::to_string(i)}, {"phone", std::to_string(9800000000LL + i)}});
  for (int i = 1; i <= 5000; ++i) {
    Json items = Json::array();
    for (int k = 0; k < 8; ++k)
      items.push_back({{"id", i * 10 + k},
                       {"test_name", "Test " + std::to_string(i) + "-" + std::to_string(k)},
                       {"remarks", remark + std::to_string(i * 10 + k) + " \u00e9\u20b9"},
                       {"price", 10 + k}});
    reports.push_back({{"id", i},
                       {"report_number", "R-" + std::to_string(i)},
                       {"patient", patients.at(size_t(i % 3000))},
                       {"items", items}});
  }
  const Json map = {{"lab", {{"id", 7}}},
                    {"patients", patients},
                    {"reports", reports},
                    {"samples", {{{"id", 1}, {"sample_code", "S-1"}}}},
                    {"staff_members", {staffJson(1, "Technician", "active")}},
                    {"dashboard", {{"kpis", {{"branch_count", 2}}}}}};
  const QByteArray text = dumpJson(map);
  ASSERT_GT(text.size(), 16 << 20) << "large enough to be read in shares and split on several threads";
  QDir().mkpath(QFileInfo(localFile("bootstrap_cache.json")).absolutePath());
  // The file holding `fileText` loads the records the same map gives when
  // applied whole.
  auto expectLoadedAsWhole = [&](const QByteArray &fileText, const Json &whole) {
    QFile f(localFile("bootstrap_cache.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(fileText);
    f.close();
    ErpStore expected(fastLimits(), nullptr);
    A::setSession(expected, store->session());
    A::applyBootstrapMap(expected, whole);
    testenv::run(A::dashboardCounted(expected));
    ErpStore loaded(fastLimits(), nullptr);
    A::setSession(loaded, store->session());
    testenv::run(A::loadCachedBootstrap(loaded));
    ASSERT_EQ(loaded.reports().size(), 5000);
    EXPECT_TRUE(loaded.reports() == expected.reports());
    EXPECT_TRUE(loaded.patients() == expected.patients());
    EXPECT_EQ(loaded.reports().at(4999).items.at(7).testName, QStringLiteral("Test 5000-7"));
    EXPECT_EQ(loaded.samples(), expected.samples());
    EXPECT_EQ(loaded.staff(), expected.staff());
    EXPECT_EQ(loaded.dashboard(), expected.dashboard());
  };
  expectLoadedAsWhole(text, map);

  // The list's text goes back to the system as its records are read. When the
  // very last report is one only the program's own parser takes (an integer
  // beyond 64 bits), that text is gone by then: the file is read again and
  // parsed whole, and gives every record still.
  Json odd = map;
  odd["reports"].back()["day_sr_no"] = "beyond";
  const QByteArray oddText = dumpJson(odd).replace("\"beyond\"", "123456789012345678901234567890");
  expectLoadedAsWhole(oddText, parseJson(oddText));
}

#ifdef __linux__
// A large save is serialised on the background pool below normal priority;
// only that pool's threads are lowered, never the window's.
TEST_F(StoreLocalDb, ASavesPiecesRunBelowNormalPriorityAndNoOtherThreadIsLowered) {
  // A large save first, while every thread of the background pool is busy for
  // a moment: its pieces wait in the pool's queue while this thread waits for
  // them, and must still be run by the pool.
  // The busy tasks own their semaphore: they may still be waiting in the
  // pool after this test has returned, if an expectation below fails.
  const auto never = std::make_shared<QSemaphore>();
  QList<QFuture<bool>> busy;
  for (int i = 0; i < Async::backgroundPool()->maxThreadCount(); ++i)
    busy << Async::runInBackground([never] { return never->tryAcquire(1, 300); });
  QList<PatientModel> patients;
  for (int i = 1; i <= 2000; ++i) patients.append(PatientModel::fromJson({{"id", i}, {"name", "P"}}));
  ErpStore store(fastLimits(), nullptr);
  A::setPatients(store, patients);
  EXPECT_FALSE(A::localDatabaseText(store).isEmpty());
  const int before = getpriority(PRIO_PROCESS, id_t(gettid()));
  // Waited for at once, before a pool thread could take it: still run by the pool.
  QFuture<int> lowered = Async::runInBackground([] { return getpriority(PRIO_PROCESS, id_t(gettid())); });
  EXPECT_GT(lowered.result(), before);
  EXPECT_EQ(getpriority(PRIO_PROCESS, id_t(gettid())), before);
  EXPECT_EQ(QtConcurrent::run([] { return getpriority(PRIO_PROCESS, id_t(gettid())); }).result(), before)
      << "the shared pool keeps its priority";
  for (QFuture<bool> &task : busy) task.waitForFinished();
}
#endif

// A report's copy of its patient that equals the listed patient of that id
// takes the listed patient's texts (one copy in memory); any other keeps its
// own. Either way the records are those a whole parse gives.
TEST_F(StoreLocalDb, AReportsPatientEqualToTheListedOneSharesItsTexts) {
  signIn();
  const Json asha = {{"id", 1}, {"name", "Asha Rao"}, {"phone", "9800000001"}};
  const Json map = {{"patients", {asha, {{"id", 2}, {"name", "Ravi"}}, {{"id", 2}, {"name", "Ravi Kumar"}}}},
                    {"reports",
                     {{{"id", 10}, {"patient", asha}},
                      {{"id", 11}, {"patient", {{"id", 1}, {"name", "Asha R."}, {"phone", "9800000001"}}}},
                      {{"id", 12}, {"patient", {{"id", 2}, {"name", "Ravi Kumar"}}}},
                      {{"id", 13}, {"patient", {{"id", 9}, {"name", "Not Listed"}}}}}}};
  QDir().mkpath(QFileInfo(localFile("bootstrap_cache.json")).absolutePath());
  QFile f(localFile("bootstrap_cache.json"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(dumpJson(map));
  f.close();

  ErpStore expected(fastLimits(), nullptr);
  A::applyBootstrapMap(expected, map);
  ErpStore loaded(fastLimits(), nullptr);
  testenv::run(A::loadCachedBootstrap(loaded));
  ASSERT_EQ(loaded.reports(), expected.reports());
  ASSERT_EQ(loaded.patients(), expected.patients());

  const auto sameText = [](const QString &a, const QString &b) { return a.constData() == b.constData(); };
  const RecordList<DiagnosticReportModel> &r = loaded.reports();
  EXPECT_EQ(r[0].patient.shared(), loaded.patients().sharedAt(0)) << "the list's record itself";
  EXPECT_TRUE(sameText(r[0].patient->name, loaded.patients()[0].name));
  EXPECT_TRUE(sameText(*r[0].patient->phone, *loaded.patients()[0].phone));
  EXPECT_EQ(r[1].patient->name, QStringLiteral("Asha R.")) << "a different patient keeps its own";
  EXPECT_TRUE(sameText(r[2].patient->name, loaded.patients()[2].name)) << "the listed one it equals";
  EXPECT_EQ(r[2].patient.shared(), loaded.patients().sharedAt(2));
  EXPECT_EQ(r[3].patient->name, QStringLiteral("Not Listed"));
}

// ---- answers a fetch cannot use ------------------------------------------------

namespace {

// Three records in every list the fetches fill, as the local database holds them.
Json threeOfEach() {
  auto three = [](Json extra = Json::object()) {
    Json list = Json::array();
    for (int id = 1; id <= 3; ++id) {
      Json record = {{"id", id}, {"name", "N" + std::to_string(id)}};
      record.update(extra);
      list.push_back(record);
    }
    return list;
  };
  return {{"branches", three()},
          {"tests", three()},
          {"doctors", three()},
          {"commissions", three({{"referral_doctor_id", 1}})},
          {"doctor_transactions", three()},
          {"patients", three()},
          {"reports", three()},
          {"samples", three()},
          {"inventory_items", three()},
          {"stock_logs", three()},
          {"expenses", three()},
          {"incomes", three()},
          {"test_master_categories", three()},
          {"staff_members", three()}};
}

} // namespace

class StoreFetchAnswers : public StoreOpsFixture {
protected:
  // The local database on disk, once the saves already asked for are done.
  Json savedDatabase() {
    const std::optional<QByteArray> text = testenv::run(store->storage().loadBootstrapCacheText());
    return text ? parseJson(*text) : Json(nullptr);
  }
  qsizetype savedCount(const char *key) {
    savedDatabase(); // a save asked for just now may come after one read
    const Json db = savedDatabase();
    return jsonAt(db, key).is_array() ? qsizetype(jsonAt(db, key).size()) : -1;
  }
};

// Mend: an answer that holds no list where the fetch's list belongs (null, a
// number too large for a double, a proxy's web page with status 200, an
// object) keeps the cached list and the saved database and counts as a failed
// fetch. Before, such an answer read as an empty list and replaced the cache:
// 0 of 3 patients were left, on screen and on disk. The server did answer, so
// the store never counts itself offline for it: it did for nine of these
// fetches, and the next change was queued though the server took requests.
TEST_F(StoreFetchAnswers, AFetchAnsweredWithoutItsListKeepsTheCachedAndSavedRecords) {
  signIn();
  struct Fetch {
    const char *name;
    std::string path;
    std::vector<const char *> answerKeys;                 // the answer's lists
    std::vector<std::pair<const char *, Json>> alongside; // answers of the other requests it makes
    std::vector<const char *> databaseKeys;               // where the records are saved
    std::function<QCoro::Task<>(ErpStore &)> run;
    std::function<qsizetype(const ErpStore &)> cached;
    enum class Fails { quietly, withMessage, asBefore } fails;
  };
  using F = Fetch::Fails;
  const auto fetch = [](auto task) { return std::function<QCoro::Task<>(ErpStore &)>(task); };
  const QList<Fetch> fetches = {
      {"patients",
       "/api/v1/patients",
       {"patients"},
       {},
       {"patients"},
       fetch([](ErpStore &s) { return s.fetchPatients(); }),
       [](const ErpStore &s) { return s.patients().size(); },
       F::quietly},
      {"reports",
       "/api/v1/reports",
       {"reports"},
       {},
       {"reports"},
       fetch([](ErpStore &s) { return s.fetchReports({}); }),
       [](const ErpStore &s) { return s.reports().size(); },
       F::withMessage},
      {"samples",
       "/api/v1/samples",
       {"samples"},
       {},
       {"samples"},
       fetch([](ErpStore &s) { return s.fetchSamples(); }),
       [](const ErpStore &s) { return s.samples().size(); },
       F::quietly},
      {"inventory",
       "/api/v1/inventory",
       {"items", "stock_logs"},
       {},
       {"inventory_items", "stock_logs"},
       fetch([](ErpStore &s) { return s.fetchInventory(); }),
       [](const ErpStore &s) { return std::min(s.inventoryItems().size(), s.stockLogs().size()); },
       F::withMessage},
      {"tests",
       "/api/v1/tests",
       {"tests"},
       {},
       {"tests"},
       fetch([](ErpStore &s) { return s.fetchTests(); }),
       [](const ErpStore &s) { return s.tests().size(); },
       F::quietly},
      {"test master",
       "/api/v1/test-master",
       {"categories"},
       {},
       {"test_master_categories"},
       fetch([](ErpStore &s) { return s.fetchTestMaster(); }),
       [](const ErpStore &s) { return s.testMasterCategories().size(); },
       F::withMessage},
      {"doctors",
       "/api/v1/doctors",
       {"doctors"},
       {},
       {"doctors"},
       fetch([](ErpStore &s) { return s.fetchDoctors(); }),
       [](const ErpStore &s) { return s.doctors().size(); },
       F::withMessage},
      {"commissions",
       "/api/v1/doctors/commissions",
       {"commissions"},
       {{"/api/v1/doctors", Json{{"doctors", threeOfEach()["doctors"]}}}},
       {"commissions"},
       fetch([](ErpStore &s) { return s.fetchDoctors(); }),
       [](const ErpStore &s) { return s.commissions().size(); },
       F::withMessage},
      {"payout history",
       "/api/v1/doctors/transactions",
       {"transactions"},
       {},
       {"doctor_transactions"},
       fetch([](ErpStore &s) -> QCoro::Task<> {
         QCoro::Task<DoctorTransactionData> history = s.fetchDoctorTransactions();
         co_await std::move(history);
       }),
       [](const ErpStore &s) { return s.doctorTransactions().size(); },
       F::withMessage},
      {"expenses and incomes",
       "/api/v1/expenses",
       {"expenses", "incomes"},
       {},
       {"expenses", "incomes"},
       fetch([](ErpStore &s) { return s.fetchExpenses(); }),
       [](const ErpStore &s) { return std::min(s.expenses().size(), s.incomes().size()); },
       F::withMessage},
      {"staff",
       "/api/v1/staff",
       {"staff"},
       {},
       {"staff_members"},
       fetch([](ErpStore &s) { return s.fetchStaff(); }),
       [](const ErpStore &s) { return s.allStaff().size(); },
       F::withMessage},
      // Settings without branches keep them (the lab record alone is an
      // answer); branches that are there but no list fail it.
      {"branches",
       "/api/v1/settings",
       {"branches"},
       {},
       {"branches"},
       fetch([](ErpStore &s) { return s.fetchSettings(); }),
       [](const ErpStore &s) { return s.branches().size(); },
       F::asBefore},
  };
  struct Body {
    const char *name;
    std::function<TestServer::Response(const std::vector<const char *> &keys)> answer;
  };
  const auto eachKey = [](const std::string &value) {
    return [value](const std::vector<const char *> &keys) {
      std::string text = "{";
      for (const char *key : keys) text += (text.size() > 1 ? "," : "") + std::string("\"") + key + "\":" + value;
      return TestServer::text(200, text + "}", "application/json");
    };
  };
  const QList<Body> bodies = {
      {"null", eachKey("null")},
      {"1e309", eachKey("1e309")},
      {"an object", eachKey(R"({"id":4,"name":"N4"})")},
      {"a web page with status 200",
       [](const std::vector<const char *> &) {
         return TestServer::text(200, "<html><body>Sign in to the hotel Wi-Fi</body></html>", "text/html");
       }},
  };
  for (const Fetch &f : fetches) {
    for (const Body &b : bodies) {
      SCOPED_TRACE(std::string(f.name) + ", " + b.name);
      A::applyBootstrapMap(*store, threeOfEach());
      testenv::run(store->persistLocalDatabase());
      A::setOffline(*store, false);
      A::setErrorMessage(*store, std::nullopt);
      server.clearAnswers();
      for (const auto &[path, answer] : f.alongside) server.on("GET", path, TestServer::json(200, answer));
      server.on("GET", f.path, b.answer(f.answerKeys));

      testenv::run(f.run(*store));
      EXPECT_FALSE(store->isOffline()) << "an answer is no lost connection";
      EXPECT_EQ(f.cached(*store), 3);
      for (const char *key : f.databaseKeys) EXPECT_EQ(savedCount(key), 3) << key;
      switch (f.fails) {
      case F::quietly: EXPECT_FALSE(store->errorMessage()); break;
      case F::withMessage:
        EXPECT_TRUE(store->errorMessage().value_or(QString()).contains(QStringLiteral("holds no")))
            << store->errorMessage().value_or(QStringLiteral("no message")).toStdString();
        break;
      case F::asBefore: break;
      }
    }
  }
}

// Mend: a lab record that is not the signed-in lab's, such as one whose id is
// the text "3 units" (which reads as lab 0), makes the whole answer unusable:
// nothing of it reaches the session, session.json or the local database.
// Before, the session and both files went over to lab 0, and the answer's
// patients with it.
TEST_F(StoreFetchAnswers, AnAnswerForAnotherLabChangesNothing) {
  signIn(3);
  struct Case {
    const char *name;
    std::string path;
    std::function<QCoro::Task<>(ErpStore &)> run;
  };
  const QList<Case> cases = {
      {"bootstrap", "/api/v1/sync/bootstrap", [](ErpStore &s) { return s.syncBootstrap(); }},
      {"settings", "/api/v1/settings", [](ErpStore &s) { return s.fetchSettings(); }},
      {"reports", "/api/v1/reports", [](ErpStore &s) { return s.fetchReports({}); }},
  };
  const QList<Json> labs = {
      {{"id", "3 units"}, {"name", "12345"}, {"code", "12345"}},
      {{"id", 9}, {"name", "Other Lab"}, {"code", "OTH"}},
      {{"name", "No Id Lab"}},
  };
  for (const Case &c : cases) {
    for (const Json &lab : labs) {
      SCOPED_TRACE(std::string(c.name) + " " + lab.dump());
      A::applyBootstrapMap(*store, threeOfEach());
      testenv::run(store->persistLocalDatabase());
      const LabSession before = *store->session();
      server.clearAnswers();
      Json answer = threeOfEach();
      for (auto &[key, list] : answer.items())
        for (Json &record : list) record["id"] = "3 units";
      answer["lab"] = lab;
      server.on("GET", c.path, TestServer::json(200, answer));

      testenv::run(c.run(*store));
      savedDatabase(); // a save of the session follows that of the database
      const Json saved = savedDatabase();
      EXPECT_EQ(store->session(), before);
      EXPECT_EQ(localJson("session.json")["lab"]["id"], 3);
      EXPECT_EQ(saved["lab"]["id"], 3);
      ASSERT_EQ(saved["patients"].size(), 3u);
      EXPECT_EQ(saved["patients"][0]["id"], 1);
      EXPECT_EQ(store->patients().size(), 3);
      EXPECT_EQ(store->patients()[0].id, 1);
      EXPECT_EQ(store->reports()[0].id, 1);
      EXPECT_EQ(store->branches()[0].id, 1);
    }
  }
  // The lab's own record, its id as a text, is still taken.
  server.on("GET", "/api/v1/settings", TestServer::json(200, {{"lab", {{"id", "3"}, {"name", "Renamed"}}}}));
  testenv::run(store->fetchSettings());
  EXPECT_EQ(store->session()->lab.name, QStringLiteral("Renamed"));
}

// Mend: the answer to an older request of a list never replaces a newer
// one's. Patients: "Asha" (its answer held) then "Bala" (answered at once)
// left the page listing Asha's patients under "Bala" (so reception
// registered Bala Devi again). Every searched or filtered list, and every
// other list a page fetches again, keeps the newest request's answer.
TEST_F(StoreFetchAnswers, TheAnswerToAnOlderRequestOfAListNeverReplacesANewerOnes) {
  signIn();
  using namespace std::chrono_literals;
  struct Fetch {
    const char *name;
    std::string path;
    const char *key;
    std::function<QCoro::Task<>(ErpStore &, bool older)> run;
    std::function<QList<qint64>(const ErpStore &)> ids;
  };
  const auto idsOf = [](const auto &list) {
    QList<qint64> ids;
    for (const auto &r : list) ids << r.id;
    return ids;
  };
  const QList<Fetch> fetches = {
      {"patients", "/api/v1/patients", "patients",
       [](ErpStore &s, bool older) { return s.fetchPatients(older ? QStringLiteral("Asha") : QStringLiteral("Bala")); },
       [=](const ErpStore &s) { return idsOf(s.patients()); }},
      {"reports", "/api/v1/reports", "reports",
       [](ErpStore &s, bool older) {
         ErpReportsQuery q;
         q.search = older ? QStringLiteral("Asha") : QStringLiteral("Bala");
         return s.fetchReports(q);
       },
       [=](const ErpStore &s) { return idsOf(s.reports()); }},
      {"staff", "/api/v1/staff", "staff",
       [](ErpStore &s, bool older) { return s.fetchStaff(older ? QStringLiteral("Asha") : QStringLiteral("Bala")); },
       [=](const ErpStore &s) { return idsOf(s.staff()); }},
      {"samples", "/api/v1/samples", "samples", [](ErpStore &s, bool) { return s.fetchSamples(); },
       [=](const ErpStore &s) { return idsOf(s.samples()); }},
      {"inventory", "/api/v1/inventory", "items", [](ErpStore &s, bool) { return s.fetchInventory(); },
       [=](const ErpStore &s) { return idsOf(s.inventoryItems()); }},
      {"expenses", "/api/v1/expenses", "expenses", [](ErpStore &s, bool) { return s.fetchExpenses(); },
       [=](const ErpStore &s) { return idsOf(s.expenses()); }},
      {"tests", "/api/v1/tests", "tests", [](ErpStore &s, bool) { return s.fetchTests(); },
       [=](const ErpStore &s) { return idsOf(s.tests()); }},
  };
  for (const Fetch &f : fetches) {
    SCOPED_TRACE(f.name);
    server.clearAnswers();
    const auto answer = [&f](qint64 id) {
      Json a{{f.key, {{{"id", id}, {"name", "N"}}}}, {"stock_logs", Json::array()}, {"incomes", Json::array()}};
      return a;
    };
    // A request that comes before the newer one is sent (the older one, or
    // one the sign-in left going) is held and answered with record 1.
    auto newerSent = std::make_shared<std::atomic<bool>>(false);
    server.on("GET", f.path, [newerSent, answer](const TestServer::Request &) {
      return *newerSent ? TestServer::json(200, answer(2)) : TestServer::json(200, answer(1)).delayed(400ms);
    });
    const std::size_t asked = server.requests("GET", f.path).size();
    const std::shared_ptr<bool> olderDone = testenv::start(f.run(*store, true));
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("GET", f.path).size() > asked; }));
    *newerSent = true;
    testenv::run(f.run(*store, false));
    EXPECT_EQ(f.ids(*store), QList<qint64>{2});
    ASSERT_TRUE(testenv::waitUntil([&] { return *olderDone; }));
    EXPECT_EQ(f.ids(*store), QList<qint64>{2}) << "the held answer came last and changed nothing";
  }
}
