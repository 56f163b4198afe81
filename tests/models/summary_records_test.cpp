/*
 * Reads JSON into DashboardData, FinanceSummary and ReportsDirectoryStats, writes it back and
 * compares the result. Most checks either compare the dump() text, which fixes key order and
 * number format, or compare whole records with ==. ReportsDirectoryStats has two readers, one for
 * the flat keys that toJson writes and one for the nested server reply, and the tests keep the two
 * apart. The tests share nothing but a constant text and a parse helper, so they can run in any
 * order.
 */
#include "models/records.h"

#include <gtest/gtest.h>

namespace {
// The fixture text is parsed when the test runs, so a typo in a raw string shows up as a failing
// test and not as a compile error.
Json summaryJson(const char *text) { return Json::parse(text); }

// Compared as text, so the key order and the number format are part of the check: counts print as
// 0, amounts as 0.0. The adjacent literals join into one line without blanks, as dump() writes it.
const char *kEmptyDashboard =
    R"({"kpis":{"branch_count":0,"test_count":0,"patient_count":0,"today_patient_count":0,"report_count":0,)"
    R"("tests_performed_count":0,"reports_ready_count":0,"pending_reports_count":0,"pending_samples_count":0,)"
    R"("low_stock_count":0,"today_revenue":0.0,"total_revenue":0.0,"total_due":0.0},)"
    R"("test_stats_chart":{"labels":[],"tests":[],"reports":[]},"lab_overview_chart":[],"recent_reports":[],)"
    R"("recent_patients":[],"announcements":[]})";
} // namespace

TEST(SummaryRecords, EmptyObjectGoldens) {
  EXPECT_EQ(DashboardData::fromJson(Json::object()).toJson().dump(), kEmptyDashboard);
  // A nested object of the wrong type, here text and a number, reads like a missing one and does
  // not throw.
  EXPECT_EQ(DashboardData::fromJson({{"kpis", "x"}, {"test_stats_chart", 3}}).toJson().dump(), kEmptyDashboard);
  EXPECT_EQ(FinanceSummary::fromJson(Json::object()).toJson().dump(),
            R"({"total_patient_revenue":0.0,"total_other_income":0.0,"gross_revenue":0.0,"total_expenses":0.0,)"
            R"("net_profit":0.0})");
  const char *emptyStats =
      R"({"today_count":0,"pending_count":0,"verified_count":0,"total_due":0.0,"all_count":0,)"
      R"("sample_collected_count":0,"in_progress_count":0,"completed_count":0,"verified_tab_count":0,)"
      R"("current_page":1,"last_page":1,"per_page":15,"total_filtered":0})";
  // Paging does not start at zero: without data the record stands on page 1 of 1 with 15 rows per
  // page. Both readers have to agree on these fallbacks.
  EXPECT_EQ(ReportsDirectoryStats::fromJson(Json::object()).toJson().dump(), emptyStats);
  EXPECT_EQ(ReportsDirectoryStats::fromResponse(Json::object()).toJson().dump(), emptyStats);
  // Ties the readers' fallbacks to the default member values. Changing one without the other
  // breaks these three lines.
  EXPECT_EQ(DashboardData::fromJson(Json::object()), DashboardData{});
  EXPECT_EQ(FinanceSummary::fromJson(Json::object()), FinanceSummary{});
  EXPECT_EQ(ReportsDirectoryStats::fromJson(Json::object()), ReportsDirectoryStats{});
}

TEST(SummaryRecords, FullDashboardGoldenAndRoundTrip) {
  // The input mixes numbers given as text, an unknown key, labels that are not text and list
  // entries that are not objects, so one pass covers the tolerant reading as well as the normal
  // case.
  const auto d = DashboardData::fromJson(summaryJson(R"({
    "kpis": {"branch_count": 2, "test_count": "120", "patient_count": 540, "today_patient_count": 12,
             "report_count": 610, "tests_performed_count": 1500, "reports_ready_count": 8,
             "pending_reports_count": 4, "pending_samples_count": 3, "low_stock_count": 1,
             "today_revenue": "4500.5", "total_revenue": 250000, "total_due": 1200.25, "unused": 1},
    "test_stats_chart": {"labels": ["Mon", 3, null], "tests": ["5", 7.9, "x"], "reports": [1, 2, 3]},
    "lab_overview_chart": [{"label": "Haematology", "pct": 40, "color": "#f00"}, "junk"],
    "recent_reports": [{"id": 501, "report_number": "REP-501"}],
    "recent_patients": [{"id": 41, "name": "Asha"}, 5],
    "announcements": [{"title": "Holiday", "message": "Closed on Friday"}]})"));
  // Entries are converted and not dropped: 3 becomes "3" and null becomes the text "null". That
  // keeps the three labels in step with the three values of each series.
  EXPECT_EQ(d.labels, (QStringList{"Mon", "3", "null"}));
  // "5" is read as a number, 7.9 loses its fraction and "x" turns into 0, each at its own index.
  EXPECT_EQ(d.tests, (QList<qint64>{5, 7, 0}));
  // The stray 5 in recent_patients still takes a slot, filled with a default patient. The size is
  // asserted because the next line indexes into the list.
  ASSERT_EQ(d.recentPatients.size(), 2);
  EXPECT_EQ(d.recentPatients[1], PatientModel{});
  const Json written = d.toJson();
  // Numeric text comes back as a number ("120" as 120), a whole amount gains its fraction (250000
  // as 250000.0), and the "unused" key is not carried over.
  EXPECT_EQ(written["kpis"].dump(),
            R"({"branch_count":2,"test_count":120,"patient_count":540,"today_patient_count":12,"report_count":610,)"
            R"("tests_performed_count":1500,"reports_ready_count":8,"pending_reports_count":4,)"
            R"("pending_samples_count":3,"low_stock_count":1,"today_revenue":4500.5,"total_revenue":250000.0,)"
            R"("total_due":1200.25})");
  EXPECT_EQ(written["test_stats_chart"].dump(), R"({"labels":["Mon","3","null"],"tests":[5,7,0],"reports":[1,2,3]})");
  // The "junk" entry is kept as an empty object, so the list still has two elements.
  EXPECT_EQ(written["lab_overview_chart"].dump(), R"([{"label":"Haematology","pct":40,"color":"#f00"},{}])");
  // The expected value comes from the report model itself, so new report fields do not break this
  // test.
  EXPECT_EQ(written["recent_reports"],
            Json::array({DiagnosticReportModel::fromJson({{"id", 501}, {"report_number", "REP-501"}}).toJson()}));
  EXPECT_EQ(written["announcements"].dump(), R"([{"title":"Holiday","message":"Closed on Friday"}])");
  std::vector<std::string> keys;
  // Walks the keys because the order matters and is not alphabetical: it holds only while Json
  // iterates in the order of insertion.
  for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"kpis", "test_stats_chart", "lab_overview_chart", "recent_reports",
                                            "recent_patients", "announcements"}));
  // Reading the written form again changes nothing, since odd values were already normalised in
  // the first pass.
  EXPECT_EQ(DashboardData::fromJson(written), d);
}

TEST(SummaryRecords, DashboardListsThatAreNotLists) {
  // A single object is not wrapped into a list of one: {"id": 1} gives no reports, just as text, a
  // number or null gives an empty list.
  const auto d =
      DashboardData::fromJson(summaryJson(R"({"recent_reports": {"id": 1}, "recent_patients": "x", "announcements": 3,
              "lab_overview_chart": null, "test_stats_chart": {"labels": "Mon", "tests": {"a": 1}}})"));
  EXPECT_TRUE(d.recentReports.isEmpty());
  EXPECT_TRUE(d.recentPatients.isEmpty());
  EXPECT_TRUE(d.announcements.isEmpty());
  EXPECT_TRUE(d.labOverviewChart.isEmpty());
  EXPECT_TRUE(d.labels.isEmpty());
  EXPECT_TRUE(d.tests.isEmpty());
}

TEST(SummaryRecords, DashboardCopyWithKeepsChartsAndServerOnlyCounts) {
  // Sets branch_count, test_count, the sample and stock counts, the charts and an announcement,
  // none of which is named in the copyWith call below, so losing one would show.
  const auto d = DashboardData::fromJson(summaryJson(R"({
    "kpis": {"branch_count": 2, "test_count": 120, "pending_samples_count": 3, "low_stock_count": 1,
             "patient_count": 10},
    "test_stats_chart": {"labels": ["Mon"], "tests": [5], "reports": [2]},
    "lab_overview_chart": [{"label": "A"}], "announcements": [{"title": "T"}]})"));
  PatientModel p;
  p.name = "Asha";
  // The designated initialisers must follow the declaration order of the change struct. What is
  // left out keeps its old value.
  const auto c = d.copyWith({.patientCount = 11,
                             .todayPatientCount = 1,
                             .reportCount = 5,
                             .testsPerformedCount = 9,
                             .reportsReadyCount = 2,
                             .pendingReportsCount = 3,
                             .todayRevenue = 100.5,
                             .totalRevenue = 900.0,
                             .totalDue = 50.0,
                             .recentReports = QList<DiagnosticReportModel>{},
                             .recentPatients = QList{p}});
  // Starting from a copy of d means that each field not reassigned here must survive. The report
  // list needs no line, because d had no reports and the call passes an empty list.
  DashboardData expected = d;
  expected.patientCount = 11;
  expected.todayPatientCount = 1;
  expected.reportCount = 5;
  expected.testsPerformedCount = 9;
  expected.reportsReadyCount = 2;
  expected.pendingReportsCount = 3;
  expected.todayRevenue = 100.5;
  expected.totalRevenue = 900.0;
  expected.totalDue = 50.0;
  expected.recentPatients = {p};
  EXPECT_EQ(c, expected);
  EXPECT_EQ(d.copyWith({}), d);
}

TEST(SummaryRecords, FinanceSummaryStoresWhatItIsGiven) {
  // The figures contradict each other on purpose of the check: 1000 + 200 is not 5. They must come
  // back unchanged, which shows that gross and net are stored and not recomputed.
  const auto f = FinanceSummary::fromJson(summaryJson(R"({"total_patient_revenue": "1000", "total_other_income": 200,
    "gross_revenue": 5, "total_expenses": 300.5, "net_profit": -10})"));
  EXPECT_EQ(f.toJson().dump(), R"({"total_patient_revenue":1000.0,"total_other_income":200.0,"gross_revenue":5.0,)"
                               R"("total_expenses":300.5,"net_profit":-10.0})");
  EXPECT_EQ(FinanceSummary::fromJson(f.toJson()), f);
}

TEST(SummaryRecords, DirectoryStatsFromServerReply) {
  // The reply spreads the figures over three objects, with total_due as text under "kpi", and the
  // reader has to gather them into one flat record.
  const auto s = ReportsDirectoryStats::fromResponse(summaryJson(R"({
    "data": [],
    "status_counts": {"all": 40, "sample_collected": "10", "in_progress": 12, "completed": 14, "verified": 4},
    "kpi": {"today_count": 6, "pending_count": 22, "total_due": "1500.5"},
    "pagination": {"current_page": 2, "last_page": 3, "per_page": 20, "total": 41}})"));
  // "verified" is 4 and fills both verified_count and verified_tab_count, as "kpi" has no
  // verified_count here. The pagination "total" ends up as total_filtered.
  EXPECT_EQ(s.toJson().dump(),
            R"({"today_count":6,"pending_count":22,"verified_count":4,"total_due":1500.5,"all_count":40,)"
            R"("sample_collected_count":10,"in_progress_count":12,"completed_count":14,"verified_tab_count":4,)"
            R"("current_page":2,"last_page":3,"per_page":20,"total_filtered":41})");
  EXPECT_EQ(ReportsDirectoryStats::fromJson(s.toJson()), s);
  // The flat keys are not where the reply reader looks.
  EXPECT_EQ(ReportsDirectoryStats::fromResponse(s.toJson()), ReportsDirectoryStats{});

  struct Case {
    const char *kpi;
    qint64 verified;
  };
  // A readable number in "kpi" wins, otherwise the status count 4 steps in. So missing, null and
  // "n/a" give 4, while a real 0 stays 0 and must not be taken for a missing value.
  const Case cases[] = {{R"({})", 4},
                        {R"({"verified_count": 2})", 2},
                        {R"({"verified_count": null})", 4},
                        {R"({"verified_count": "n/a"})", 4},
                        {R"({"verified_count": 0})", 0}};
  for (const auto &c : cases) {
    const auto r =
        ReportsDirectoryStats::fromResponse({{"kpi", summaryJson(c.kpi)}, {"status_counts", {{"verified", 4}}}});
    EXPECT_EQ(r.verifiedCount, c.verified) << c.kpi;
    // The tab figure follows status_counts whatever "kpi" says.
    EXPECT_EQ(r.verifiedTabCount, 4);
  }
  // Here {1, 2} builds a JSON array, not an object, so both parts have the wrong type and the
  // paging defaults must apply.
  const auto noPaging = ReportsDirectoryStats::fromResponse({{"pagination", "none"}, {"kpi", {1, 2}}});
  EXPECT_EQ(noPaging.currentPage, 1);
  EXPECT_EQ(noPaging.lastPage, 1);
  EXPECT_EQ(noPaging.perPage, 15);
  EXPECT_EQ(noPaging.totalFiltered, 0);
}
