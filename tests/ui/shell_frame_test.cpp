// The shell's frame, page table and navigation rules.
#include "shell_fixture.h"
#include "ui/catalog/catalog_screen.h"
#include "ui/dashboard_screen.h"
#include "ui/patients/patients_screen.h"
#include "ui/reports/reports_screen.h"
#include "ui/entry/entry_screen.h"

#include "ui/settings/settings_screen.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

// Drives the shell through its public calls and through buttons on its pages, then checks which
// page is chosen and what was handed to it. The fixture supplies a signed-in store, a loopback
// server and a clock that stands still until advance moves it. That clock decides whether choosing
// the same page again counts as a repeat, so the tests move it on purpose between presses. The
// helper here builds reports with just an id and a number, enough to tell which one an editor
// holds.
DiagnosticReportModel reportNumbered(qint64 id, const QString &number) {
  DiagnosticReportModel r;
  r.id = id;
  r.reportNumber = number;
  return r;
}

} // namespace

TEST_F(ShellFixture, OpensOnDashboardWithDateTenantAndSyncPill) {
  ErpShellScreen &s = openShell();
  EXPECT_EQ(s.selectedPage(), ShellPage::dashboard);
  EXPECT_NE(page<DashboardScreen>(), nullptr);
  EXPECT_EQ(s.dateText(), QStringLiteral("14 Dec 2026"));
  auto *tenant = s.findChild<QLabel *>(QStringLiteral("tenantText"));
  ASSERT_NE(tenant, nullptr);
  EXPECT_EQ(tenant->text(), QStringLiteral("Tenant: #7 • Code: QOR"));

  EXPECT_EQ(s.syncPillText(), QString());
  ErpStoreTestAccess::setOffline(*store, true);
  EXPECT_EQ(s.syncPillText(), QStringLiteral("Offline"));
  // The store is still offline at this point, so the text expected below shows that a waiting
  // queue takes precedence over the plain "Offline", with its length, three, as the number.
  ErpStoreTestAccess::setQueue(*store, {queued(QStringLiteral("create_patient"), Json::object()),
                                        queued(QStringLiteral("create_patient"), Json::object()),
                                        queued(QStringLiteral("create_patient"), Json::object())});
  EXPECT_EQ(s.syncPillText(), QStringLiteral("Sync 3 Queued"));
}

TEST_F(ShellFixture, SameIndexWithin120msSwitchesOnce) {
  ErpShellScreen &s = openShell();
  s.navigateTo(ShellPage::reports);
  ASSERT_EQ(s.selectedPage(), ShellPage::reports);
  s.openReportFromDashboard(reportNumbered(5, QStringLiteral("R-5")));
  advance(119);
  s.navigateTo(ShellPage::reports); // the repeated press: ignored, the editor stays
  EXPECT_TRUE(s.openReport().has_value());
  // Now 120 ms after the first press. The window is exclusive at its end, so 119 is ignored and
  // 120 is applied. It also runs from the last applied press: had the ignored one restarted it,
  // only 1 ms would have passed here.
  advance(1);
  s.navigateTo(ShellPage::reports); // re-applied after 120 ms: the shell's report is cleared
  EXPECT_FALSE(s.openReport().has_value());
  ASSERT_NE(page<ReportsScreen>(), nullptr);
  EXPECT_FALSE(page<ReportsScreen>()->editorReport().has_value());

  s.navigateTo(ShellPage::incomeExpense); // another page at once
  EXPECT_EQ(s.selectedPage(), ShellPage::incomeExpense);
  advance(-50); // a clock moved back still counts as within the window
  s.navigateTo(ShellPage::incomeExpense);
  s.navigateTo(ShellPage::referralDoctors);
  EXPECT_EQ(s.selectedPage(), ShellPage::referralDoctors);
}

TEST_F(ShellFixture, DashboardReportOpensEditorAndSidebarReturnsToDirectory) {
  ErpShellScreen &s = openShell();
  s.openReportFromDashboard(reportNumbered(9, QStringLiteral("R-9")));
  ReportsScreen *reports = page<ReportsScreen>();
  ASSERT_NE(reports, nullptr);
  ASSERT_TRUE(reports->editorReport().has_value());
  EXPECT_EQ(reports->editorReport()->id, 9);

  // An editor the user opened inside the page stays when the page is re-chosen.
  advance(500);
  s.navigateTo(ShellPage::reports);
  EXPECT_EQ(page<ReportsScreen>(), reports); // same page kept
  EXPECT_FALSE(reports->editorReport().has_value());
  // Opened on the page itself and not through openReportFromDashboard. Report 9 came through the
  // shell and was dropped when the page was chosen again, while this one has to survive the same
  // step.
  reports->openEditor(reportNumbered(10, QStringLiteral("R-10")));
  advance(500);
  s.navigateTo(ShellPage::reports);
  ASSERT_TRUE(reports->editorReport().has_value());
  EXPECT_EQ(reports->editorReport()->id, 10);
}

TEST_F(ShellFixture, CatalogueKeptAcrossItsThreePagesOnly) {
  ErpShellScreen &s = openShell();
  s.navigateTo(ShellPage::testMaster);
  // A QPointer turns null when its object is destroyed, which lets the last line check the
  // deletion without touching a dangling pointer.
  QPointer<CatalogScreen> catalog = page<CatalogScreen>();
  ASSERT_NE(catalog, nullptr);
  EXPECT_EQ(catalog->mode(), CatalogViewMode::master);
  catalog->setSearchText(QStringLiteral("cbc"));
  s.navigateTo(ShellPage::testList);
  EXPECT_EQ(page<CatalogScreen>(), catalog.data());
  EXPECT_EQ(catalog->mode(), CatalogViewMode::testList);
  EXPECT_EQ(catalog->searchText(), QString());
  // One load for each of the two entries so far, test master and test list. Keeping the page
  // object does not keep its data or its search text.
  EXPECT_EQ(catalog->loadCount(), 2);
  s.navigateTo(ShellPage::patients);
  EXPECT_NE(page<PatientsScreen>(), nullptr);
  // Objects released with deleteLater go when their DeferredDelete event is delivered, which a
  // plain processEvents call does not ensure. Sending those events by hand makes the check below
  // independent of a running event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(catalog.isNull());
}

TEST_F(ShellFixture, DirectSwitchesHandValuesBetweenPages) {
  ErpShellScreen &s = openShell();
  s.submitSearch(QStringLiteral("  abc  "));
  EXPECT_EQ(s.selectedPage(), ShellPage::patients);
  ASSERT_NE(page<PatientsScreen>(), nullptr);
  EXPECT_EQ(page<PatientsScreen>()->searchText(), QStringLiteral("abc"));
  // The first search was trimmed to "abc". This one is empty after trimming and must leave the
  // earlier search in place.
  s.submitSearch(QStringLiteral("   "));
  EXPECT_EQ(page<PatientsScreen>()->searchText(), QStringLiteral("abc"));

  PatientModel patient;
  patient.id = 41;
  patient.name = QStringLiteral("Asha");
  page<PatientsScreen>()->requestNewReport(patient);
  EXPECT_EQ(s.selectedPage(), ShellPage::testEntry);
  ASSERT_NE(page<TestEntryScreen>(), nullptr);
  ASSERT_TRUE(page<TestEntryScreen>()->formPatient().has_value());
  // Leaving without saving keeps the patient for the next visit.
  s.navigateTo(ShellPage::dashboard);
  s.navigateTo(ShellPage::testEntry);
  ASSERT_TRUE(page<TestEntryScreen>()->formPatient().has_value());
  EXPECT_EQ(page<TestEntryScreen>()->formPatient()->id, 41);

  // Saving ends the entry: the patient kept across visits is forgotten, and the saved report opens
  // in the editor of the reports page.
  s.entrySaved(reportNumbered(77, QStringLiteral("R-77")));
  EXPECT_EQ(s.selectedPage(), ShellPage::reports);
  EXPECT_FALSE(s.entryPatient().has_value());
  ASSERT_NE(page<ReportsScreen>(), nullptr);
  EXPECT_EQ(page<ReportsScreen>()->editorReport()->id, 77);
}

TEST_F(ShellFixture, ReportsAndSettingsCallbacksSwitchPages) {
  ErpShellScreen &s = openShell();
  s.navigateTo(ShellPage::settings);
  ASSERT_NE(page<SettingsScreen>(), nullptr);
  // The clock is not moved between the switches in this test. They still go through because the
  // repeat window holds back just the page that is already chosen.
  page<SettingsScreen>()->reportsDirectoryButton()->click();
  EXPECT_EQ(s.selectedPage(), ShellPage::reports);
  page<ReportsScreen>()->newPatientButton()->click();
  EXPECT_EQ(s.selectedPage(), ShellPage::patients);
}

TEST_F(ShellFixture, DoctorsAndStaffPagesFetchEachTimeTheyAreEntered) {
  server.on("GET", "/api/v1/doctors", TestServer::json(200, {{"doctors", Json::array()}}));
  server.on("GET", "/api/v1/doctors/commissions", TestServer::json(200, {{"commissions", Json::array()}}));
  server.on("GET", "/api/v1/staff", TestServer::json(200, {{"staff", Json::array()}}));
  ErpShellScreen &s = openShell();
  const auto waitFor = [this](const QStringList &lines) {
    // Compares the whole list, so a missing request or another order fails. The routes above carry
    // the /api/v1 prefix, while requestLines gives the paths without it.
    return testenv::waitUntil([&] { return requestLines() == lines; });
  };
  // Drops whatever was requested while the shell opened, so that the wait below sees the page's
  // own requests. The later clears do the same between visits, which makes the second visit to the
  // doctors page prove a fresh fetch.
  server.clearRequests();
  s.navigateTo(ShellPage::referralDoctors);
  EXPECT_TRUE(waitFor({QStringLiteral("GET /doctors"), QStringLiteral("GET /doctors/commissions")}))
      << requestLines().join(QLatin1Char(',')).toStdString();
  server.clearRequests();
  s.navigateTo(ShellPage::usersPermission);
  EXPECT_TRUE(waitFor({QStringLiteral("GET /staff")})) << requestLines().join(QLatin1Char(',')).toStdString();
  server.clearRequests();
  s.navigateTo(ShellPage::referralDoctors);
  EXPECT_TRUE(waitFor({QStringLiteral("GET /doctors"), QStringLiteral("GET /doctors/commissions")}));
}

TEST_F(ShellFixture, CollapsedSidebarShowsIconsWithTooltips) {
  ErpShellScreen &s = openShell();
  s.toggleSidebar();
  EXPECT_TRUE(s.sidebarCollapsed());
  auto *entry = s.findChild<QPushButton *>(QStringLiteral("sidebarEntry0"));
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->toolTip(), QStringLiteral("Dashboard (Alt+1)"));
  // The shell itself is shown, so isVisible being false here comes from the collapse and not from
  // a hidden window.
  EXPECT_FALSE(s.findChild<QWidget *>(QStringLiteral("sidebarLabName"))->isVisible());
  EXPECT_FALSE(s.findChild<QWidget *>(QStringLiteral("sidebarSignOut"))->isVisible());
}
