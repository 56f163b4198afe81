// The dashboard's figures, rows, chart and breakpoints, from a store that
// fetched them from the loopback server.
#include "support/store_fixture.h"
#include "theme/erp_components.h"
#include "ui/dashboard_screen.h"
#include "ui_theme_once.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <memory>

namespace {

Json dashboardJson() {
  Json patients = Json::array();
  for (int i = 1; i <= 10; ++i) {
    Json p = {{"id", i}, {"patient_id", QStringLiteral("UHID-%1").arg(i).toStdString()}, {"name", "Patient " + std::to_string(i)},
              {"reports_count", i}};
    if (i != 3) p["phone"] = "98765" + std::to_string(i);
    patients.push_back(p);
  }
  return {{"kpis", {{"patient_count", 120},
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
           Json::array({{{"id", 501}, {"report_number", "R-501"}, {"patient_id", 1}, {"status", "verified"},
                         {"items", Json::array({{{"id", 1}, {"test_name", "CBC"}},
                                                {{"id", 2}, {"test_name", "ESR"}},
                                                {{"id", 3}, {"test_name", "LFT"}}})}},
                        {{"id", 502}, {"report_number", "R-502"}, {"patient_id", 2}, {"status", "pending"}}})},
          {"announcements", Json::array({{{"message", "Server upgrade tonight"}}, {{"title", "Second"}}})},
          {"test_stats_chart", {{"labels", Json::array({"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})},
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
  void SetUp() override {
    StoreFixture::SetUp();
    shelltest::ensureTheme();
    signIn();
  }
  // Serves `answer` as the lab's dashboard, lets the store fetch it and opens
  // the screen on what the store then holds.
  DashboardScreen &open(const Json &answer, int width = 1200) {
    server.on("GET", "/api/v1/dashboard", TestServer::json(200, answer));
    server.clearRequests();
    testenv::run(store->refreshDashboard());
    EXPECT_EQ(requestLines(), QStringList{QStringLiteral("GET /dashboard")});
    screen.reset();
    screen = std::make_unique<DashboardScreen>(
        *store, [this](int i) { navigated.append(i); },
        [this](const DiagnosticReportModel &r) { opened.append(r.id); });
    screen->resize(width, 900);
    screen->show();
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    return *screen;
  }
  QStringList tileValues() const {
    QStringList out;
    for (auto *tile : screen->findChildren<WebGradientKpiCard *>()) out << tile->value();
    return out;
  }
  QStringList texts(const QString &name) const {
    QStringList out;
    for (QLabel *l : screen->findChildren<QLabel *>(name)) out << l->text();
    return out;
  }
  std::unique_ptr<DashboardScreen> screen;
  QList<int> navigated;
  QList<qint64> opened;
};

} // namespace

TEST_F(DashboardTest, TilesAnnouncementAndRecentRows) {
  DashboardScreen &s = open(dashboardJson());
  EXPECT_EQ(tileValues(), (QStringList{"120", "230", "61", QStringLiteral("₹1235")}));
  EXPECT_EQ(texts(QStringLiteral("announcementText")), QStringList{QStringLiteral("Announcement: Server upgrade tonight")});
  // Seven of ten patients; the matched report shows its first two tests.
  const QStringList tests = texts(QStringLiteral("recentTests"));
  ASSERT_EQ(tests.size(), 7);
  EXPECT_EQ(tests[0], QStringLiteral("CBC, ESR"));
  EXPECT_EQ(tests[1], QStringLiteral("R-502"));
  EXPECT_EQ(tests[3], QStringLiteral("4 report(s)"));
  EXPECT_EQ(texts(QStringLiteral("recentPhone"))[2], QStringLiteral("—"));
  QList<WebSquareActionButton *> actions = s.findChildren<WebSquareActionButton *>();
  ASSERT_EQ(actions.size(), 7);
  EXPECT_EQ(actions[0]->toolTip(), QStringLiteral("Open Report"));
  actions[0]->click();
  EXPECT_EQ(opened, QList<qint64>{501});
  EXPECT_EQ(actions[3]->toolTip(), QStringLiteral("New Test Entry"));
  actions[3]->click();
  EXPECT_EQ(navigated, QList<int>{1});

  // "View All" and "Our Services" show their label first, then the arrow.
  navigated.clear();
  for (const char *name : {"recentViewAll", "ourServices"}) {
    auto *button = s.findChild<QPushButton *>(QLatin1String(name));
    ASSERT_NE(button, nullptr) << name;
    EXPECT_LT(button->findChild<QWidget *>(QStringLiteral("buttonLabel"))->x(),
              button->findChild<QWidget *>(QStringLiteral("buttonGlyph"))->x())
        << name;
    button->click();
  }
  EXPECT_EQ(navigated, (QList<int>{2, 8}));
}

TEST_F(DashboardTest, ReportsTableWhenNoPatientsAndEmptyTexts) {
  Json j = dashboardJson();
  j["recent_patients"] = Json::array();
  DashboardScreen &s = open(j);
  EXPECT_EQ(s.findChildren<QPushButton *>(QStringLiteral("recentView")).size(), 2);

  open(Json::object());
  EXPECT_EQ(texts(QStringLiteral("recentEmpty")), QStringList{QStringLiteral("No recent patients registered yet.")});
  EXPECT_EQ(screen->findChildren<QLabel *>(QStringLiteral("announcementText")).size(), 0);
  EXPECT_EQ(texts(QStringLiteral("chartEmpty")).size(), 1);
  EXPECT_EQ(texts(QStringLiteral("overviewEmpty")).size(), 1);
}

TEST_F(DashboardTest, ChartBarsAndOverviewSegments) {
  DashboardScreen &s = open(dashboardJson());
  auto *chart = s.findChild<DashboardBarChart *>(QStringLiteral("testChart"));
  ASSERT_NE(chart, nullptr);
  ASSERT_EQ(chart->columns().size(), 7);
  EXPECT_EQ(chart->columns()[6].tests, 0);
  EXPECT_DOUBLE_EQ(chart->scale(), 40);
  EXPECT_DOUBLE_EQ(DashboardScreen::barHeight(40, chart->scale()), 124);
  EXPECT_DOUBLE_EQ(DashboardScreen::barHeight(0, chart->scale()), 5);
  EXPECT_DOUBLE_EQ(DashboardScreen::barHeight(0, 1), 5);

  const auto segments = DashboardScreen::overviewSegments(store->dashboard().labOverviewChart);
  ASSERT_EQ(segments.size(), 3);
  EXPECT_EQ(segments[0].color, QColor::fromRgba(0xFF10B981)); // palette position 1
  EXPECT_EQ(segments[1].color, QColor::fromRgba(0xFF1E90FF));
  EXPECT_EQ(segments[2].color, QColor::fromRgba(0xFFFF8800)); // "#FFF" falls back to its palette position, 3
  EXPECT_EQ(texts(QStringLiteral("overviewLabel")), (QStringList{"Blood", "Urine", "Short"}));
}

TEST(DashboardDonut, TinySegmentGetsZeroSweepNeverNegative) {
  const auto arcs = DashboardDonutChart::arcs({{Qt::red, 1000}, {Qt::blue, 0.001}, {Qt::green, 1000}});
  ASSERT_EQ(arcs.size(), 3);
  EXPECT_DOUBLE_EQ(arcs[1].sweep, 0);
  EXPECT_GT(arcs[2].start, arcs[1].start);
  EXPECT_TRUE(DashboardDonutChart::arcs({{Qt::red, 0}}).isEmpty());
}

TEST_F(DashboardTest, BreakpointsAndScrollKeptOnRefresh) {
  EXPECT_EQ(DashboardScreen::tileColumns(980), 4);
  EXPECT_EQ(DashboardScreen::tileColumns(979), 2);
  EXPECT_EQ(DashboardScreen::tileColumns(560), 2);
  EXPECT_EQ(DashboardScreen::tileColumns(559), 1);
  DashboardScreen &s = open(dashboardJson(), 1000);
  s.resize(1000, 300);
  QApplication::processEvents();
  s.scrollArea()->verticalScrollBar()->setValue(120);
  // "Refresh" fetches again; the new figures are drawn in place.
  Json next = dashboardJson();
  next["kpis"]["patient_count"] = 121;
  server.on("GET", "/api/v1/dashboard", TestServer::json(200, next));
  s.findChild<QPushButton *>(QStringLiteral("welcomeRefresh"))->click();
  ASSERT_TRUE(testenv::waitUntil([&] { return !tileValues().isEmpty() && tileValues().first() == "121"; }));
  QApplication::processEvents();
  EXPECT_EQ(s.scrollArea()->verticalScrollBar()->value(), 120);
}
