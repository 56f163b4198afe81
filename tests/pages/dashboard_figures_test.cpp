// The dashboard's figures from a session and a dashboard record, with no
// display: tiles, chart, ring, announcement and the recent rows.
#include "pages/dashboard/dashboard_figures.h"

#include "support/qt_printers.h"

#include <QtMath>
#include <gtest/gtest.h>

namespace {

// The session sets a user name and a lab name and leaves the currency alone, so the "₹" expected
// in the tiles further down comes from the model's own default.
LabSession session() {
  LabSession s;
  s.user.name = QStringLiteral("Asha");
  s.lab.name = QStringLiteral("Sunrise");
  return s;
}

// The report count is passed separately from any report records, because a row without a matching
// report falls back to this number for its text.
PatientModel patient(qint64 id, std::optional<QString> phone, qint64 reports) {
  PatientModel p;
  p.id = id;
  p.patientId = QStringLiteral("UHID-%1").arg(id);
  p.name = QStringLiteral("Patient %1").arg(id);
  p.phone = std::move(phone);
  p.reportsCount = reports;
  return p;
}

// The patient id is what ties a report to a patient's row. The embedded patient stays unset here,
// so a test that needs the report to carry a name has to assign it afterwards.
DiagnosticReportModel report(qint64 id, qint64 patientId, QStringList tests) {
  DiagnosticReportModel r;
  r.id = id;
  r.reportNumber = QStringLiteral("R-%1").arg(id);
  r.patientId = patientId;
  for (const QString &t : tests) {
    DiagnosticReportItemModel item;
    item.testName = t;
    r.items.append(item);
  }
  return r;
}

} // namespace

TEST(DashboardFiguresTest, BreakpointsBarsAndMoney) {
  // Both limits belong to the wider layout: 980 still gives four columns and 979 drops to two, 560
  // still gives two and 559 drops to one. The first pair spells out its type so that the other
  // braces can take it.
  for (const auto &[width, columns] : {std::pair{980.0, 4}, {979.0, 2}, {560.0, 2}, {559.0, 1}, {0.0, 1}}) {
    EXPECT_EQ(dashboardTileColumns(width), columns) << width;
  }
  struct Bar {
    double value, scale, height;
  };
  // Height is 124 times value over scale, with a floor of 5 so that an empty day still shows a
  // stub. A scale below 1 counts as 1, which avoids dividing by zero: 3 over 0 gives 372 and 1
  // over -2 gives 124. The first of these also shows that the height has no upper cap.
  for (const Bar &b :
       {Bar{40, 40, 124}, Bar{20, 40, 62}, Bar{0, 40, 5}, Bar{0, 1, 5}, Bar{3, 0, 124 * 3.0}, Bar{1, -2, 124}}) {
    EXPECT_DOUBLE_EQ(dashboardBarHeight(b.value, b.scale), b.height) << b.value << "/" << b.scale;
  }
  // Whole amounts, ties away from zero.
  EXPECT_EQ(dashboardMoney(QStringLiteral("₹"), 1234.5), QStringLiteral("₹1235"));
  EXPECT_EQ(dashboardMoney(QStringLiteral("$"), 0.49), QStringLiteral("$0"));
  // The symbol is put before the finished number, so the minus sign lands after it.
  EXPECT_EQ(dashboardMoney(QStringLiteral("$"), -2.5), QStringLiteral("$-3"));
}

TEST(DashboardFiguresTest, AnnouncementTexts) {
  EXPECT_EQ(dashboardAnnouncementText(Json{{"message", "Server upgrade tonight"}}),
            QStringLiteral("Announcement: Server upgrade tonight"));
  // A message alone gets the title "Announcement", while a title alone keeps its colon and space
  // with nothing behind them.
  EXPECT_EQ(dashboardAnnouncementText(Json{{"title", "Second"}}), QStringLiteral("Second: "));
  // A number as title is turned into text, and a null message reads like a missing one.
  EXPECT_EQ(dashboardAnnouncementText(Json{{"title", 12}, {"message", nullptr}}), QStringLiteral("12: "));
}

TEST(DashboardFiguresTest, OverviewSegmentsSkipEmptyShareAndFallBackToThePalette) {
  // Palette positions follow the place in this input list, skipped entries included: "Blood" is
  // second and takes position 1 although "Zero" is dropped. A share may come as text, and the
  // entry with 12.5 is left out like the one with 0.
  const QList<Json> chart = {Json{{"label", "Zero"}, {"pct", 0}},
                             Json{{"label", "Blood"}, {"pct", "40"}},
                             Json{{"label", "Urine"}, {"pct", 30}, {"color", "#1E90FF"}},
                             Json{{"label", "Short"}, {"pct", 20}, {"color", "#FFF"}},
                             Json{{"label", "Half"}, {"pct", 12.5}},
                             Json{{"pct", 5}}};
  const QList<DashboardOverviewSegment> expected = {
      {0xFF10B981, QStringLiteral("Blood"), 40}, // palette position 1
      {0xFF1E90FF, QStringLiteral("Urine"), 30},
      {0xFFFF8800, QStringLiteral("Short"), 20},   // "#FFF" reads as no colour: position 3
      {0xFF10B981, QStringLiteral("Category"), 5}, // position 5 wraps to 1
  };
  EXPECT_EQ(dashboardOverviewSegments(chart), expected);
}

TEST(DashboardFiguresTest, ArcsNeverRunBackwards) {
  // The middle value is about one part in two million of the total. Its sweep must come out as
  // exactly 0 and not below, and the third arc must still start after it.
  const QList<DashboardArc> arcs = dashboardArcs({1000, 0.001, 1000});
  ASSERT_EQ(arcs.size(), 3);
  // Minus a quarter turn puts the start of the ring at the top.
  EXPECT_DOUBLE_EQ(arcs[0].start, -M_PI / 2);
  EXPECT_DOUBLE_EQ(arcs[1].sweep, 0);
  EXPECT_GT(arcs[2].start, arcs[1].start);
  // A total of zero gives no arcs, the same as an empty list, so no share is divided by zero.
  EXPECT_TRUE(dashboardArcs({0}).isEmpty());
  EXPECT_TRUE(dashboardArcs({}).isEmpty());
}

TEST(DashboardFiguresTest, TilesChartAndGreeting) {
  DashboardData d;
  d.patientCount = 120;
  d.todayPatientCount = 4;
  d.testsPerformedCount = 230;
  d.reportCount = 88;
  d.reportsReadyCount = 61;
  d.pendingReportsCount = 27;
  d.todayRevenue = 1234.5;
  d.totalRevenue = 98000.4;
  d.labels = {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed")};
  // One value fewer than there are labels, which shows that the labels decide how many columns are
  // built.
  d.tests = {10, 40};
  d.reports = {5, 0, 0};
  LabSession s = session();
  const DashboardFigures f = DashboardFigures::from(s, d);
  EXPECT_EQ(f.greeting, QStringLiteral("Welcome Back, Asha!"));
  EXPECT_TRUE(f.welcomeSubtitle.startsWith(QStringLiteral("Manage Sunrise efficiently")));
  // Money is rounded to whole units here, 1234.5 to 1235 and 98000.4 to 98000. No due amount was
  // set, so it prints as 0.
  const QList<DashboardTile> tiles = {{"120", "Today: 4"},
                                      {"230", "Reports: 88"},
                                      {"61", "Pending: 27"},
                                      {QStringLiteral("₹1235"), QStringLiteral("Total: ₹98000 · Due: ₹0")}};
  EXPECT_EQ(f.tiles, tiles);
  // A day missing from the tests list counts as none.
  const QList<DashboardChartColumn> chart = {{"Mon", 10, 5}, {"Tue", 40, 0}, {"Wed", 0, 0}};
  EXPECT_EQ(f.chart, chart);
  // The scale is the largest value found in the two lists, here Tuesday's 40 tests.
  EXPECT_DOUBLE_EQ(f.chartScale, 40);
  EXPECT_EQ(f.announcement, std::nullopt);
  EXPECT_EQ(f.overviewCentre, QStringLiteral("230\nTests"));

  // No chart labels: no chart, whatever the values.
  d.labels.clear();
  EXPECT_TRUE(DashboardFigures::from(s, d).chart.isEmpty());
}

TEST(DashboardFiguresTest, RecentRowsOfPatientsOrElseOfReports) {
  DashboardData d;
  for (int i = 1; i <= 9; ++i) {
    // Nine patients are more than the table holds, so the size check below proves the cut. Patient
    // 3 has no phone, and each report count equals the id, which makes the fallback text easy to
    // trace.
    d.recentPatients.append(patient(i, i == 3 ? std::nullopt : std::optional(QStringLiteral("98765%1").arg(i)), i));
  }
  d.recentReports = {report(501, 1, {"CBC", "ESR", "LFT"}), report(502, 2, {})};
  const QList<DashboardRecentRow> rows = dashboardRecentRows(d);
  ASSERT_EQ(rows.size(), kDashboardRecentRows);
  struct Expected {
    int index;
    const char *tests;
    const char *phone;
    std::optional<qint64> report;
  };
  // Row 0 shows the first two of its report's three tests, row 1 has a report without tests and
  // shows its number, and rows 2 and 6 have no report and show the patient's count.
  for (const Expected &e : {Expected{0, "CBC, ESR", "987651", 501}, Expected{1, "R-502", "987652", 502},
                            Expected{2, "3 report(s)", "—", std::nullopt}, Expected{6, "7 report(s)", "987657", {}}}) {
    const DashboardRecentRow &row = rows[e.index];
    EXPECT_EQ(row.number, e.index + 1);
    EXPECT_EQ(row.tests, QString::fromUtf8(e.tests)) << e.index;
    EXPECT_EQ(row.phone, QString::fromUtf8(e.phone)) << e.index;
    // Comparing ids inside optionals checks in one step both whether a report is attached and
    // which one it is.
    EXPECT_EQ(row.report ? std::optional(row.report->id) : std::nullopt, e.report) << e.index;
  }
  EXPECT_EQ(rows[0].caption, QStringLiteral("UHID-1"));

  // Without patients the table lists the reports, named by their patient.
  d.recentPatients.clear();
  // Report 501 is left without a patient on purpose, so its row must fall back to the plain word
  // "Patient".
  d.recentReports[1].patient = patient(2, std::nullopt, 0);
  const DashboardFigures f = DashboardFigures::from(session(), d);
  EXPECT_FALSE(f.recentArePatients);
  ASSERT_EQ(f.recent.size(), 2);
  EXPECT_EQ(f.recent[0].name, QStringLiteral("Patient"));
  EXPECT_EQ(f.recent[1].name, QStringLiteral("Patient 2"));
  EXPECT_EQ(f.recent[1].reportNumber, QStringLiteral("R-502"));
}
