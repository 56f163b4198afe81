#pragma once
// A store wired to a loopback test server, with millisecond time limits and a
// fake secret protector, plus ways to arrange its state. Store tests of every
// domain derive from StoreFixture.
#include "pages/page_kit/derived_lists.h"
#include "services/store/erp_store.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "services/local_storage_service.h"

#include <gtest/gtest.h>
#include <memory>

// Reaches the store's private state to arrange a test and to call the
// helpers that operations use. Only tests (and the bench) use it.
struct ErpStoreTestAccess {
  static void setSession(ErpStore &s, std::optional<LabSession> session) { s.m_session = std::move(session); }
  static void setOffline(ErpStore &s, bool offline) { s.m_isOffline = offline; }
  static void setBusy(ErpStore &s, bool busy) { s.m_isBusy = busy; }
  static void setErrorMessage(ErpStore &s, std::optional<QString> m) { s.m_errorMessage = std::move(m); }
  static void setPatients(ErpStore &s, QList<PatientModel> v) { s.m_lists.patients = std::move(v); }
  static QByteArray localDatabaseText(const ErpStore &s) { return s.localDatabaseText(); }
  static void setReports(ErpStore &s, QList<DiagnosticReportModel> v) { s.m_lists.reports = std::move(v); }
  // One report changed in place, as the store's operations change one.
  static void replaceReport(ErpStore &s, qsizetype i, DiagnosticReportModel r) {
    s.m_lists.reports.replace(i, std::move(r));
  }
  static void setTests(ErpStore &s, QList<TestCatalogItem> v) { s.m_lists.tests = std::move(v); }
  static void setBranches(ErpStore &s, QList<BranchModel> v) { s.m_lists.branches = std::move(v); }
  static void setDoctors(ErpStore &s, QList<ReferralDoctorModel> v) { s.m_lists.doctors = std::move(v); }
  static void setSamples(ErpStore &s, QList<SampleTrackingModel> v) { s.m_lists.samples = std::move(v); }
  static void setStaff(ErpStore &s, QList<StaffMemberModel> shown, QList<StaffMemberModel> all) {
    s.m_lists.staff = std::move(shown);
    s.m_lists.allStaff = std::move(all);
  }
  static void setDashboard(ErpStore &s, DashboardData d) { s.m_lists.dashboard = std::move(d); }
  static void setReportsStats(ErpStore &s, std::optional<ReportsDirectoryStats> v) {
    s.m_lists.reportsStats = std::move(v);
  }
  // Replaces the queue in memory only.
  static void setQueue(ErpStore &s, const QList<OfflineQueueAction> &q) { s.replaceQueue(q); }

  static void applyBootstrapMap(ErpStore &s, const Json &map) { s.applyBootstrapMap(map); }
  static void applyIdMap(ErpStore &s, const Json &map) { s.applyIdMap(map); }
  // The id map's file text as written, and as the tree would dump it.
  static std::pair<QByteArray, QByteArray> idMapTexts(const ErpStore &s) {
    return {s.m_idMap->toText(), dumpJson(s.m_idMap->toJson())};
  }
  static QCoro::Task<> loadCachedBootstrap(ErpStore &s) { return s.loadCachedBootstrap(); }
  static void recalculateStaffStats(ErpStore &s) { s.recalculateStaffStats(); }
  static void syncDashboardFromLocalState(ErpStore &s) { s.syncDashboardFromLocalState(); }
  static QCoro::Task<> dashboardCounted(ErpStore &s) { return s.dashboardCounted(); }
  static void emitAlert(ErpStore &s, const QString &t, const QString &m, bool err = false, bool warn = false) {
    s.emitAlert(t, m, err, warn);
  }
  static void recordSuccess(ErpStore &s, const QString &t, const QString &m, bool warning = false) {
    s.recordSuccess(t, m, warning);
  }
  static void recordFailure(ErpStore &s, const QString &t, const QString &m) { s.recordFailure(t, m); }
  static void holdAlert(ErpStore &s, const QString &t, const QString &m) { s.holdAlert(t, m); }
  static void notify(ErpStore &s) { s.notify(); }
  static QCoro::Task<> queueOfflineAction(ErpStore &s, QString type, Json payload,
                                          std::optional<qint64> localId = std::nullopt, Json localItemIds = nullptr) {
    return s.queueOfflineAction(std::move(type), std::move(payload), localId, std::move(localItemIds));
  }
  static void dropQueuedActions(ErpStore &s, const QString &type) { s.dropQueuedActions(type); }
};

class StoreFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Limits for tests: requests give up after a second, not 25.
  static ErpStoreLimits fastLimits();

  // Signs the store in (session and client) against the test server.
  LabSession signIn(qint64 labId = 7, qint64 userId = 70, const QString &labCode = QStringLiteral("QOR"));
  // An action as an offline operation of lab `labId` queues it.
  static OfflineQueueAction queued(const QString &type, Json payload, std::optional<qint64> labId = 7,
                                   std::optional<qint64> localId = std::nullopt);
  // Puts the actions in the queue, in memory and in offline_queue.json.
  void seedQueue(const QList<OfflineQueueAction> &actions);
  // The queue as stored in offline_queue.json.
  QList<OfflineQueueAction> queueOnDisk();
  // A local file's path, and its JSON (null when missing or unreadable).
  static QString localFile(const QString &name);
  static Json localJson(const QString &name);

  // Requests the server saw, without the API prefix: "POST /patients", each
  // as often as it arrived.
  QStringList requestLines() const;

  TestServer server;
  std::unique_ptr<ErpStore> store;
  // Kept beside the store for the pages a test builds, as the shell keeps one.
  DerivedLists derived;
  int notifications = 0;
};

// The fixture of the domain operations: the dashboard answers (answered
// changes refresh it), the store's detached local-database saves end before
// the folders go (the writer has served two reads by then), and goOffline()
// makes every request not answered otherwise fail as an unreachable server.
class StoreOpsFixture : public StoreFixture {
protected:
  void SetUp() override {
    StoreFixture::SetUp();
    server.on("GET", "/api/v1/dashboard", TestServer::json(200, Json::object()));
  }
  void TearDown() override {
    if (store) {
      testenv::run(store->storage().loadBootstrapCacheText());
      testenv::run(store->storage().loadBootstrapCacheText());
    }
    StoreFixture::TearDown();
  }
  void goOffline() {
    server.setFallback([](const TestServer::Request &) { return TestServer::dropped(); });
  }
};
