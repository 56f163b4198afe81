/*
 * Reads the dashboard, finance and reports-directory summaries from JSON and writes them back in
 * the shape their own readers expect. The figures are carried as sent, and no total is recomputed
 * from its parts. Each templated reader serves both the program's own tree, through fromJson, and
 * simdjson values. ReportsDirectoryStats has a second way in, fromResponse, for a reply that
 * spreads the same figures over three nested maps.
 */
#include "models/summary_records.h"

#include "models/fast_json.h"
#include "models/json_view.h"

#include "models/record_io.h"

namespace {
// Gives one entry for each element, in order, and does not skip an element that is no object: it
// goes through asMap like the rest. Anything but an array gives an empty list.
template <typename V> QList<Json> objectList(const V &value) {
  QList<Json> out;
  if (!value.is_array()) return out;
  for (const auto e : value) out.append(jsonCopy(asMap(e)));
  return out;
}

// Keeps one number per element, so positions still line up with the chart's labels; dropping
// unreadable entries here would shift the later ones against their labels.
template <typename V> QList<qint64> intList(const V &value) {
  QList<qint64> out;
  if (!value.is_array()) return out;
  for (const auto e : value) out.append(asInt(e));
  return out;
}

// Starts from an array, not a default Json, so that an empty list is written as [] and not as
// null.
Json writeJsonList(const QList<Json> &list) {
  Json out = Json::array();
  for (const auto &e : list) out.push_back(e);
  return out;
}

Json writeIntList(const QList<qint64> &list) {
  Json out = Json::array();
  for (qint64 v : list) out.push_back(v);
  return out;
}
} // namespace

// ---- DashboardData ---------------------------------------------------------

template <typename V> DashboardData DashboardData::read(const V &value) {
  const auto j = fieldsOf(value);
  DashboardData d;
  // Counts and sums sit one level down, under "kpis", while the lists further on hang from the top
  // level or the chart map. toJson rebuilds the same nesting.
  const auto kpis = asMap(jsonAt(j, "kpis"));
  d.branchCount = asInt(jsonAt(kpis, "branch_count"));
  d.testCount = asInt(jsonAt(kpis, "test_count"));
  d.patientCount = asInt(jsonAt(kpis, "patient_count"));
  d.todayPatientCount = asInt(jsonAt(kpis, "today_patient_count"));
  d.reportCount = asInt(jsonAt(kpis, "report_count"));
  d.testsPerformedCount = asInt(jsonAt(kpis, "tests_performed_count"));
  d.reportsReadyCount = asInt(jsonAt(kpis, "reports_ready_count"));
  d.pendingReportsCount = asInt(jsonAt(kpis, "pending_reports_count"));
  d.pendingSamplesCount = asInt(jsonAt(kpis, "pending_samples_count"));
  d.lowStockCount = asInt(jsonAt(kpis, "low_stock_count"));
  d.todayRevenue = asDouble(jsonAt(kpis, "today_revenue"));
  d.totalRevenue = asDouble(jsonAt(kpis, "total_revenue"));
  d.totalDue = asDouble(jsonAt(kpis, "total_due"));

  // The three chart lists are read independently and their lengths are not matched. With seven
  // labels and a "tests" value that is no array, labels has 7 entries and tests has 0, so check
  // the length before indexing one list by another's position.
  const auto chart = asMap(jsonAt(j, "test_stats_chart"));
  const auto labels = jsonAt(chart, "labels");
  if (labels.is_array())
    for (const auto e : labels) d.labels << jsonTextForm(e); // a null label reads "null"
  d.tests = intList(jsonAt(chart, "tests"));
  d.reports = intList(jsonAt(chart, "reports"));

  // Kept as plain JSON maps, as are the announcements, while the recent reports and patients
  // become typed records.
  d.labOverviewChart = objectList(jsonAt(j, "lab_overview_chart"));
  d.recentReports = recordio::lenientList<DiagnosticReportModel>(jsonAt(j, "recent_reports"));
  d.recentPatients = recordio::lenientList<PatientModel>(jsonAt(j, "recent_patients"));
  d.announcements = objectList(jsonAt(j, "announcements"));
  return d;
}

DashboardData DashboardData::fromJson(const Json &j) { return read(JsonRef(j)); }

Json DashboardData::toJson() const {
  Json kpis = Json::object();
  kpis["branch_count"] = branchCount;
  kpis["test_count"] = testCount;
  kpis["patient_count"] = patientCount;
  kpis["today_patient_count"] = todayPatientCount;
  kpis["report_count"] = reportCount;
  kpis["tests_performed_count"] = testsPerformedCount;
  kpis["reports_ready_count"] = reportsReadyCount;
  kpis["pending_reports_count"] = pendingReportsCount;
  kpis["pending_samples_count"] = pendingSamplesCount;
  kpis["low_stock_count"] = lowStockCount;
  kpis["today_revenue"] = todayRevenue;
  kpis["total_revenue"] = totalRevenue;
  kpis["total_due"] = totalDue;

  Json chart = Json::object();
  chart["labels"] = jsonTextList(labels);
  chart["tests"] = writeIntList(tests);
  chart["reports"] = writeIntList(reports);

  Json j = Json::object();
  // Both maps are moved from here on, so every key of theirs has to be set above.
  j["kpis"] = std::move(kpis);
  j["test_stats_chart"] = std::move(chart);
  j["lab_overview_chart"] = writeJsonList(labOverviewChart);
  j["recent_reports"] = recordio::writeList(recentReports);
  j["recent_patients"] = recordio::writeList(recentPatients);
  j["announcements"] = writeJsonList(announcements);
  return j;
}

// Applies the members that are set, and a count set to 0 does overwrite the old one. Nothing is
// derived: passing a longer recentReports does not raise reportCount, so the caller must give
// both. The branch, test, pending-sample and low-stock counts, the charts and the announcements
// are carried over unchanged.
DashboardData DashboardData::copyWith(const DashboardChanges &c) const {
  DashboardData d = *this;
  if (c.patientCount) d.patientCount = *c.patientCount;
  if (c.todayPatientCount) d.todayPatientCount = *c.todayPatientCount;
  if (c.reportCount) d.reportCount = *c.reportCount;
  if (c.testsPerformedCount) d.testsPerformedCount = *c.testsPerformedCount;
  if (c.reportsReadyCount) d.reportsReadyCount = *c.reportsReadyCount;
  if (c.pendingReportsCount) d.pendingReportsCount = *c.pendingReportsCount;
  if (c.todayRevenue) d.todayRevenue = *c.todayRevenue;
  if (c.totalRevenue) d.totalRevenue = *c.totalRevenue;
  if (c.totalDue) d.totalDue = *c.totalDue;
  if (c.recentReports) d.recentReports = *c.recentReports;
  if (c.recentPatients) d.recentPatients = *c.recentPatients;
  return d;
}

// ---- FinanceSummary --------------------------------------------------------

template <typename V> FinanceSummary FinanceSummary::read(const V &value) {
  // Gross revenue and net profit are read, not calculated. If the JSON says gross 100, expenses 30
  // and net 50, netProfit is 50 and not 70.
  const auto j = fieldsOf(value);
  FinanceSummary f;
  f.totalPatientRevenue = asDouble(jsonAt(j, "total_patient_revenue"));
  f.totalOtherIncome = asDouble(jsonAt(j, "total_other_income"));
  f.grossRevenue = asDouble(jsonAt(j, "gross_revenue"));
  f.totalExpenses = asDouble(jsonAt(j, "total_expenses"));
  f.netProfit = asDouble(jsonAt(j, "net_profit"));
  return f;
}

FinanceSummary FinanceSummary::fromJson(const Json &j) { return read(JsonRef(j)); }

Json FinanceSummary::toJson() const {
  Json j = Json::object();
  j["total_patient_revenue"] = totalPatientRevenue;
  j["total_other_income"] = totalOtherIncome;
  j["gross_revenue"] = grossRevenue;
  j["total_expenses"] = totalExpenses;
  j["net_profit"] = netProfit;
  return j;
}

// ---- ReportsDirectoryStats -------------------------------------------------

template <typename V> ReportsDirectoryStats ReportsDirectoryStats::read(const V &value) {
  // Expects the flat shape that toJson writes, with every figure at the top level; a server reply
  // in nested form belongs to fromResponse.
  const auto j = fieldsOf(value);
  ReportsDirectoryStats s;
  s.todayCount = asInt(jsonAt(j, "today_count"));
  s.pendingCount = asInt(jsonAt(j, "pending_count"));
  s.verifiedCount = asInt(jsonAt(j, "verified_count"));
  s.totalDue = asDouble(jsonAt(j, "total_due"));
  s.allCount = asInt(jsonAt(j, "all_count"));
  s.sampleCollectedCount = asInt(jsonAt(j, "sample_collected_count"));
  s.inProgressCount = asInt(jsonAt(j, "in_progress_count"));
  s.completedCount = asInt(jsonAt(j, "completed_count"));
  s.verifiedTabCount = asInt(jsonAt(j, "verified_tab_count"));
  // Without paging figures the list reads as page 1 of 1 with 15 rows to a page, not as page 0 of
  // 0. fromResponse uses the same three fallbacks, so change them together.
  s.currentPage = asInt(jsonAt(j, "current_page"), 1);
  s.lastPage = asInt(jsonAt(j, "last_page"), 1);
  s.perPage = asInt(jsonAt(j, "per_page"), 15);
  s.totalFiltered = asInt(jsonAt(j, "total_filtered"));
  return s;
}

ReportsDirectoryStats ReportsDirectoryStats::fromJson(const Json &j) { return read(JsonRef(j)); }

// Gathers the nested reply into the flat record: tab counts from "status_counts", headline figures
// from "kpi" and page data from "pagination". Some keys differ from those of read: "all" becomes
// allCount and "verified" becomes verifiedTabCount.
ReportsDirectoryStats ReportsDirectoryStats::fromResponse(const Json &reply) {
  const Json counts = asMap(jsonAt(reply, "status_counts"));
  const Json kpi = asMap(jsonAt(reply, "kpi"));
  const Json paging = asMap(jsonAt(reply, "pagination"));
  ReportsDirectoryStats s;
  s.todayCount = asInt(jsonAt(kpi, "today_count"));
  s.pendingCount = asInt(jsonAt(kpi, "pending_count"));
  // The verified tab count stands in when the kpi value is missing or
  // unreadable.
  s.verifiedTabCount = asInt(jsonAt(counts, "verified"));
  // Needs verifiedTabCount to be set first. With a tab count of 12 and no kpi value both fields
  // are 12; with a kpi value of 5 they are 5 and 12. The flat reader has no such fallback.
  s.verifiedCount = asInt(jsonAt(kpi, "verified_count"), s.verifiedTabCount);
  s.totalDue = asDouble(jsonAt(kpi, "total_due"));
  s.allCount = asInt(jsonAt(counts, "all"));
  s.sampleCollectedCount = asInt(jsonAt(counts, "sample_collected"));
  s.inProgressCount = asInt(jsonAt(counts, "in_progress"));
  s.completedCount = asInt(jsonAt(counts, "completed"));
  s.currentPage = asInt(jsonAt(paging, "current_page"), 1);
  s.lastPage = asInt(jsonAt(paging, "last_page"), 1);
  s.perPage = asInt(jsonAt(paging, "per_page"), 15);
  // The paging total goes to totalFiltered and is kept apart from allCount, which comes from the
  // status counts; the two may differ.
  s.totalFiltered = asInt(jsonAt(paging, "total"));
  return s;
}

// Writes the flat shape, so the result must be read back with fromJson. fromResponse would look
// for the three nested maps and not find them.
Json ReportsDirectoryStats::toJson() const {
  Json j = Json::object();
  j["today_count"] = todayCount;
  j["pending_count"] = pendingCount;
  j["verified_count"] = verifiedCount;
  j["total_due"] = totalDue;
  j["all_count"] = allCount;
  j["sample_collected_count"] = sampleCollectedCount;
  j["in_progress_count"] = inProgressCount;
  j["completed_count"] = completedCount;
  j["verified_tab_count"] = verifiedTabCount;
  j["current_page"] = currentPage;
  j["last_page"] = lastPage;
  j["per_page"] = perPage;
  j["total_filtered"] = totalFiltered;
  return j;
}

// These three print through toJson, so a new member has to be added there before a failed
// comparison can show it.
void PrintTo(const DashboardData &r, std::ostream *os) { printRecordJson(r.toJson(), os); }
void PrintTo(const FinanceSummary &r, std::ostream *os) { printRecordJson(r.toJson(), os); }
void PrintTo(const ReportsDirectoryStats &r, std::ostream *os) { printRecordJson(r.toJson(), os); }

// The readers exist for the program's own tree and for simdjson documents.
template DashboardData DashboardData::read(const JsonRef &);
// The reader bodies are in this source file, so each record needs one line here for every value
// type that other files read it from.
template DashboardData DashboardData::read(const SimdValue &);
template FinanceSummary FinanceSummary::read(const JsonRef &);
template FinanceSummary FinanceSummary::read(const SimdValue &);
template ReportsDirectoryStats ReportsDirectoryStats::read(const JsonRef &);
template ReportsDirectoryStats ReportsDirectoryStats::read(const SimdValue &);
