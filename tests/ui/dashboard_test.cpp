// The dashboard's figures, rows, chart and breakpoints, from a store that
// fetched them from the loopback server.
#include "support/store_fixture.h"
#include "theme/erp_components.h"
#include "theme/erp_wrapped_label.h"
#include "ui/dashboard_screen.h"
#include "ui_theme_once.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <memory>

namespace {

// The default answer of these tests. Its numbers are repeated in the expectations below, so a
// change here has to be carried through to them.
Json dashboardJson() {
  Json patients = Json::array();
  for (int i = 1; i <= 10; ++i) {
    Json p = {{"id", i},
              {"patient_id", QStringLiteral("UHID-%1").arg(i).toStdString()},
              {"name", "Patient " + std::to_string(i)},
              {"reports_count", i}};
    // Patient 3 has no phone key at all; the row with index 2 is expected to show a dash for it.
    if (i != 3) p["phone"] = "98765" + std::to_string(i);
    patients.push_back(p);
  }
  // The shapes are uneven on purpose of the checks: report 501 has three items and 502 none, the
  // second announcement has a title but no message, "tests" has three values for seven labels, and
  // the pct values come as whole numbers, as the string "40" and as 12.5.
  return {{"kpis",
           {{"patient_count", 120},
            {"today_patient_count", 4},
            {"report_count", 88},
            {"tests_performed_count", 230},
            {"reports_ready_count", 61},
            {"pending_reports_count", 27},
            {"today_revenue", 1234.5},
            {"total_revenue", 98000.4},
            {"total_due", 0}}},
          {"recent_patients", patients},
          {"recent_reports",
           Json::array({{{"id", 501},
                         {"report_number", "R-501"},
                         {"patient_id", 1},
                         {"status", "verified"},
                         {"items", Json::array({{{"id", 1}, {"test_name", "CBC"}},
                                                {{"id", 2}, {"test_name", "ESR"}},
                                                {{"id", 3}, {"test_name", "LFT"}}})}},
                        {{"id", 502}, {"report_number", "R-502"}, {"patient_id", 2}, {"status", "pending"}}})},
          {"announcements", Json::array({{{"message", "Server upgrade tonight"}}, {{"title", "Second"}}})},
          {"test_stats_chart",
           {{"labels", Json::array({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})},
            {"tests", Json::array({10, 40, 20})},
            {"reports", Json::array({5, 0, 0, 0, 0, 0, 0})}}},
          {"lab_overview_chart", Json::array({{{"label", "Zero"}, {"pct", 0}},
                                              {{"label", "Blood"}, {"pct", "40"}},
                                              {{"label", "Urine"}, {"pct", 30}, {"color", "#1E90FF"}},
                                              {{"label", "Short"}, {"pct", 20}, {"color", "#FFF"}},
                                              {{"label", "Half"}, {"pct", 12.5}}})}};
}

class DashboardTest : public StoreFixture {
protected:
  // The theme is set up before a test builds its first widget, and the sign-in comes before the
  // first refreshDashboard().
  void SetUp() override {
    StoreFixture::SetUp();
    shelltest::ensureTheme();
    signIn();
  }
  // Serves `answer` as the lab's dashboard, lets the store fetch it and opens
  // the screen on what the store then holds.
  DashboardScreen &open(const Json &answer, int width = 1200) {
    server.on("GET", "/api/v1/dashboard", TestServer::json(200, answer));
    // Forgets the requests made so far, so that the check below sees the refresh alone: one GET
    // and nothing else.
    server.clearRequests();
    testenv::run(store->refreshDashboard());
    EXPECT_EQ(requestLines(), QStringList{QStringLiteral("GET /dashboard")});
    // The old screen is destroyed first. Assigning the new one directly would build it while the
    // old one still listened to the same store. A reference from an earlier open() is invalid
    // after this line.
    screen.reset();
    // The two callbacks write down what the screen asks for instead of acting on it: the page to
    // go to, or the id of the report to open.
    screen = std::make_unique<DashboardScreen>(
        *store, [this](ShellPage page) { navigated.append(page); },
        [this](const DiagnosticReportModel &r) { opened.append(r.id); });
    screen->resize(width, 900);
    screen->show();
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    return *screen;
  }
  // Reads the tiles in the order findChildren returns them, whether or not they are visible. That
  // is how a hidden dashboard can be checked for figures it has not redrawn.
  QStringList tileValues() const {
    QStringList out;
    for (auto *tile : screen->findChildren<WebGradientKpiCard *>()) out << tile->value();
    return out;
  }
  // Hidden labels are included, so a text found here need not be on screen; shownTexts() is the
  // one for that. A null name, as in texts(QString()), matches labels of any name.
  QStringList texts(const QString &name) const {
    QStringList out;
    for (QLabel *l : screen->findChildren<QLabel *>(name)) out << l->text();
    return out;
  }
  // The texts of the named labels the user can see.
  QStringList shownTexts(const QString &name) const {
    QStringList out;
    for (QLabel *l : screen->findChildren<QLabel *>(name)) {
      // isVisible() is also false when a parent is hidden, so a label inside a hidden card does
      // not count.
      if (l->isVisible()) out << l->text();
    }
    return out;
  }
  std::unique_ptr<DashboardScreen> screen;
  // Both lists keep growing until a test clears them; open() leaves them as they are.
  QList<ShellPage> navigated;
  QList<qint64> opened;
};

} // namespace

TEST_F(DashboardTest, TilesAnnouncementAndRecentRows) {
  DashboardScreen &s = open(dashboardJson());
  // Patients, tests performed, reports ready and today's revenue, in that order. The revenue of
  // 1234.5 is shown in whole rupees, with the half rounded up to 1235.
  EXPECT_EQ(tileValues(), (QStringList{"120", "230", "61", QStringLiteral("₹1235")}));
  EXPECT_EQ(texts(QStringLiteral("announcementText")),
            QStringList{QStringLiteral("Announcement: Server upgrade tonight")});
  // Seven of ten patients; the matched report shows its first two tests.
  const QStringList tests = texts(QStringLiteral("recentTests"));
  ASSERT_EQ(tests.size(), 7);
  EXPECT_EQ(tests[0], QStringLiteral("CBC, ESR"));
  // Report 502 belongs to patient 2 but lists no items, so its number stands in for the test
  // names.
  EXPECT_EQ(tests[1], QStringLiteral("R-502"));
  // Patient 4 has no report among the recent ones, so the row falls back to reports_count, which
  // is 4.
  EXPECT_EQ(tests[3], QStringLiteral("4 report(s)"));
  EXPECT_EQ(texts(QStringLiteral("recentPhone"))[2], QStringLiteral("—"));
  QList<WebSquareActionButton *> actions = s.findChildren<WebSquareActionButton *>();
  ASSERT_EQ(actions.size(), 7);
  // A row with a matched report opens that report. Row 3, whose patient has none, leads to a new
  // test entry instead, so the two clicks land in different lists.
  EXPECT_EQ(actions[0]->toolTip(), QStringLiteral("Open Report"));
  actions[0]->click();
  EXPECT_EQ(opened, QList<qint64>{501});
  EXPECT_EQ(actions[3]->toolTip(), QStringLiteral("New Test Entry"));
  actions[3]->click();
  EXPECT_EQ(navigated, QList<ShellPage>{ShellPage::testEntry});

  // "View All" and "Our Services" show their label first, then the arrow.
  navigated.clear();
  for (const char *name : {"recentViewAll", "ourServices"}) {
    auto *button = s.findChild<QPushButton *>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    // Compares the positions after layout, so it is the drawn order that counts and not the order
    // in which the two were created.
    EXPECT_LT(button->findChild<QWidget *>(QStringLiteral("buttonLabel"))->x(),
              button->findChild<QWidget *>(QStringLiteral("buttonGlyph"))->x())
        << name;
    button->click();
  }
  EXPECT_EQ(navigated, (QList<ShellPage>{ShellPage::patients, ShellPage::testList}));
}

TEST_F(DashboardTest, ReportsTableWhenNoPatientsAndEmptyTexts) {
  Json j = dashboardJson();
  j["recent_patients"] = Json::array();
  DashboardScreen &s = open(j);
  // With no patients the card lists the reports instead, with one "recentView" button for each of
  // the two in the answer.
  EXPECT_EQ(s.findChildren<QPushButton *>(QStringLiteral("recentView")).size(), 2);

  // An empty object stands for an answer with every section absent. This replaces the screen, so
  // `s` must not be used below; the checks go through `screen`.
  open(Json::object());
  // Looks at visible labels because one that exists but is hidden must not count, above all for
  // the announcement, where none may show.
  EXPECT_EQ(shownTexts(QStringLiteral("recentEmpty")),
            QStringList{QStringLiteral("No recent patients registered yet.")});
  EXPECT_EQ(shownTexts(QStringLiteral("announcementText")).size(), 0);
  EXPECT_EQ(shownTexts(QStringLiteral("chartEmpty")).size(), 1);
  EXPECT_EQ(shownTexts(QStringLiteral("overviewEmpty")).size(), 1);
  EXPECT_FALSE(screen->findChild<QWidget *>(QStringLiteral("testChart"))->isVisible());
  EXPECT_FALSE(screen->findChild<QWidget *>(QStringLiteral("overviewRing"))->isVisible());
}

TEST_F(DashboardTest, ChartBarsAndOverviewSegments) {
  DashboardScreen &s = open(dashboardJson());
  auto *chart = s.findChild<DashboardBarChart *>(QStringLiteral("testChart"));
  ASSERT_NE(chart, nullptr);
  // The seven labels set the number of columns, though "tests" has just three values. Column 6 has
  // no value there and reads as 0.
  ASSERT_EQ(chart->columns().size(), 7);
  EXPECT_EQ(chart->columns()[6].tests, 0);
  // The largest figure of the two series: tests reach 40, reports 5.
  EXPECT_DOUBLE_EQ(chart->scale(), 40);
  // The ring's legend: the segments with a share, in order.
  EXPECT_EQ(texts(QStringLiteral("overviewLabel")), (QStringList{"Blood", "Urine", "Short"}));
}

TEST_F(DashboardTest, BreakpointsAndScrollKeptOnRefresh) {
  DashboardScreen &s = open(dashboardJson(), 1000);
  // A height of 300 leaves more content than fits, and the events below let the layout set the
  // scroll range. setValue() stops at the maximum, so with a range under 120 the last check would
  // fail.
  s.resize(1000, 300);
  QApplication::processEvents();
  s.scrollArea()->verticalScrollBar()->setValue(120);
  // "Refresh" fetches again; the new figures are drawn in place.
  Json next = dashboardJson();
  next["kpis"]["patient_count"] = 121;
  server.on("GET", "/api/v1/dashboard", TestServer::json(200, next));
  s.findChild<QPushButton *>(QStringLiteral("welcomeRefresh"))->click();
  // Waits for the new figure to be drawn, not just fetched. The isEmpty() check comes first
  // because first() must not be called on an empty list.
  ASSERT_TRUE(testenv::waitUntil([&] { return !tileValues().isEmpty() && tileValues().first() == "121"; }));
  // Lets layout work that follows the new figures run, since that is what could still move the
  // scroll bar.
  QApplication::processEvents();
  EXPECT_EQ(s.scrollArea()->verticalScrollBar()->value(), 120);
}

TEST_F(DashboardTest, NotificationsUpdateTheCardsInPlaceAndRebuildOnlyChangedRows) {
  // Narrow enough for the recent table to scroll sideways.
  DashboardScreen &s = open(dashboardJson(), 420);
  ErpDataTableScroll *scroller = s.recentScroller();
  ASSERT_NE(scroller, nullptr);
  ASSERT_TRUE(testenv::waitUntil([&] { return scroller->horizontalBar()->maximum() > 20; }))
      << scroller->horizontalBar()->maximum();
  // Halfway is away from both ends, so a jump to the start or to the end would show as a different
  // value.
  const int sideways = scroller->horizontalBar()->maximum() / 2;
  scroller->horizontalBar()->setValue(sideways);
  // The pointers are kept to tell widgets that were updated from widgets that were made anew with
  // the same contents.
  const QList<WebGradientKpiCard *> tilesBefore = s.findChildren<WebGradientKpiCard *>();
  const int builds = s.recentBuildCount();
  auto *firstAction = s.findChildren<WebSquareActionButton *>().value(0);

  // Notifications with nothing new: nothing rebuilt, the position kept.
  for (int i = 0; i < 3; ++i) ErpStoreTestAccess::notify(*store);
  // A redraw may be queued and not run inside notify(). Without these rounds the unchanged counter
  // would prove nothing.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  EXPECT_EQ(s.recentBuildCount(), builds);
  EXPECT_EQ(scroller->horizontalBar()->value(), sideways);

  // New figures: tiles set in place, rows kept, the position kept.
  DashboardData d = store->dashboard();
  d.patientCount = 121;
  d.tests = {11, 40, 20};
  ErpStoreTestAccess::setDashboard(*store, d);
  ErpStoreTestAccess::notify(*store);
  ASSERT_TRUE(testenv::waitUntil([&] { return tileValues().value(0) == QStringLiteral("121"); }));
  // The same pointers in the same order: the cards took new values and none was replaced.
  EXPECT_EQ(s.findChildren<WebGradientKpiCard *>(), tilesBefore);
  EXPECT_EQ(s.findChild<DashboardBarChart *>(QStringLiteral("testChart"))->columns()[0].tests, 11);
  EXPECT_EQ(s.recentBuildCount(), builds);
  EXPECT_EQ(s.findChildren<WebSquareActionButton *>().value(0), firstAction);
  EXPECT_EQ(scroller->horizontalBar()->value(), sideways);

  // A new recent patient: the rows are drawn again, only the changed one
  // filled in place, on the widgets it had.
  const int fills = s.recentRowFillCount();
  d.recentPatients.first().name = QStringLiteral("Renamed");
  ErpStoreTestAccess::setDashboard(*store, d);
  ErpStoreTestAccess::notify(*store);
  ASSERT_TRUE(testenv::waitUntil([&] { return s.recentBuildCount() == builds + 1; }));
  EXPECT_TRUE(texts(QString()).contains(QStringLiteral("Renamed")));
  EXPECT_EQ(s.recentRowFillCount(), fills + 1);
  EXPECT_EQ(s.findChildren<WebSquareActionButton *>().value(0), firstAction);
  EXPECT_EQ(scroller->horizontalBar()->value(), sideways);

  // The first patient's report gone, the last one's arrived: each row's
  // pill, action and tests follow its values, and its action acts on them.
  QList<DiagnosticReportModel> reports = d.recentReports;
  // Index 6 is the seventh and last row shown; patients 8 to 10 are in the data but have no row.
  const qint64 lastPatient = d.recentPatients.at(6).id;
  // Takes away report 501, the one of patient 1, so that row 0 loses its match while row 1 keeps
  // report 502.
  reports.removeIf([&](const DiagnosticReportModel &r) { return r.patientId == d.recentPatients.first().id; });
  DiagnosticReportModel arrived;
  arrived.id = 777;
  arrived.reportNumber = QStringLiteral("R-777");
  arrived.patientId = lastPatient;
  arrived.status = QStringLiteral("pending");
  reports.append(arrived);
  d.recentReports = reports;
  ErpStoreTestAccess::setDashboard(*store, d);
  ErpStoreTestAccess::notify(*store);
  ASSERT_TRUE(testenv::waitUntil([&] { return s.recentBuildCount() == builds + 2; }));
  const QList<WebSquareActionButton *> actions = s.findChildren<WebSquareActionButton *>();
  ASSERT_EQ(actions.size(), 7);
  // Row 0 still has its first button, now with another tooltip. The clicks below show that the
  // button's action changed as well and does not still open report 501.
  EXPECT_EQ(actions[0], firstAction);
  EXPECT_EQ(actions[0]->toolTip(), QStringLiteral("New Test Entry"));
  EXPECT_EQ(actions[6]->toolTip(), QStringLiteral("Open Report"));
  EXPECT_EQ(texts(QStringLiteral("recentTests")).value(6), QStringLiteral("R-777"));
  navigated.clear();
  opened.clear();
  actions[0]->click();
  actions[6]->click();
  EXPECT_EQ(navigated, QList<ShellPage>{ShellPage::testEntry});
  EXPECT_EQ(opened, QList<qint64>{777});

  // Fewer recent patients: the rows past them are taken off.
  d.recentPatients.resize(2);
  ErpStoreTestAccess::setDashboard(*store, d);
  ErpStoreTestAccess::notify(*store);
  ASSERT_TRUE(testenv::waitUntil([&] { return s.recentBuildCount() == builds + 3; }));
  EXPECT_EQ(s.findChildren<WebSquareActionButton *>().size(), 2);
  EXPECT_EQ(texts(QStringLiteral("recentPhone")).size(), 2);
}

TEST_F(DashboardTest, WelcomeSubtitleTakesAtMostTwoLinesInANarrowWindow) {
  // The long lab name is put into a copy of the session before open(), so the screen is built with
  // it from the start.
  ErpStoreTestAccess::setSession(*store, [&] {
    LabSession s = *store->session();
    s.lab.name = QStringLiteral("Sunrise Diagnostics and Research Laboratory of Greater Hyderabad");
    return s;
  }());
  DashboardScreen &s = open(dashboardJson(), 480);
  auto *subtitle = s.findChild<ErpWrappedLabel *>(QStringLiteral("welcomeSubtitle"));
  ASSERT_NE(subtitle, nullptr);
  // Asks for the lines at the width the label really has, as the wrapping depends on it.
  const QStringList lines = subtitle->shownLines(subtitle->contentsRect().width());
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…")));
  // Two lines of the label's own font, with one pixel allowed for rounding.
  EXPECT_LE(subtitle->height(), 2 * QFontMetrics(subtitle->font()).lineSpacing() + 1);
  // The title above it keeps its place.
  auto *title = s.findChild<QWidget *>(QStringLiteral("welcomeTitle"));
  EXPECT_LE(title->geometry().bottom(), subtitle->geometry().top());
}

TEST_F(DashboardTest, AHiddenDashboardRedrawsOnceWhenShownAgain) {
  DashboardScreen &s = open(dashboardJson());
  // The baseline for the counts below; the screen must also be up to date here, or the later
  // isOutOfDate() check would say nothing about hiding.
  const int builds = s.recentBuildCount();
  ASSERT_FALSE(s.isOutOfDate());

  // Another page shown: several store changes, none of them drawn.
  s.hide();
  DashboardData d = store->dashboard();
  // Three changes, each with time to be drawn. The last one leaves 123 patients and "Renamed 2",
  // the values expected once the screen is shown again.
  for (int i = 0; i < 3; ++i) {
    d.patientCount = 121 + i;
    d.recentPatients.first().name = QStringLiteral("Renamed %1").arg(i);
    ErpStoreTestAccess::setDashboard(*store, d);
    ErpStoreTestAccess::notify(*store);
    for (int k = 0; k < 3; ++k) QApplication::processEvents();
  }
  EXPECT_TRUE(s.isOutOfDate());
  // Still the figure from open(): the hidden tiles can be read and have not followed the store.
  EXPECT_EQ(tileValues().value(0), QStringLiteral("120"));
  EXPECT_EQ(s.recentBuildCount(), builds);
  EXPECT_FALSE(texts(QString()).contains(QStringLiteral("Renamed 2")));

  // Shown again: the current figures and rows at once, drawn once.
  s.show();
  // No events are processed between show() and these checks, so the redraw has to happen inside
  // show() itself.
  EXPECT_FALSE(s.isOutOfDate());
  EXPECT_EQ(tileValues().value(0), QStringLiteral("123"));
  EXPECT_EQ(s.recentBuildCount(), builds + 1);
  EXPECT_TRUE(texts(QString()).contains(QStringLiteral("Renamed 2")));
  // A second redraw left in the queue would run here and raise the count again.
  for (int k = 0; k < 3; ++k) QApplication::processEvents();
  EXPECT_EQ(s.recentBuildCount(), builds + 1);

  // Shown, it follows the store as before.
  d.patientCount = 200;
  ErpStoreTestAccess::setDashboard(*store, d);
  ErpStoreTestAccess::notify(*store);
  ASSERT_TRUE(testenv::waitUntil([&] { return tileValues().value(0) == QStringLiteral("200"); }));
  // Just a figure changed, so the tile follows while the rows are not built again.
  EXPECT_EQ(s.recentBuildCount(), builds + 1);
}
