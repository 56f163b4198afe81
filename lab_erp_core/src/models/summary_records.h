#pragma once
// Figures the server computes over the lab's data: the dashboard, the
// profit-and-loss totals and the reports directory's counts and paging.
#include "models/json.h"
#include "models/patient_records.h"
#include "models/record_print.h"

#include <QList>
#include <QStringList>
#include <optional>

// Named arguments of DashboardData::copyWith; unset members keep the old value.
struct DashboardChanges {
  std::optional<qint64> patientCount{}, todayPatientCount{}, reportCount{}, testsPerformedCount{}, reportsReadyCount{},
      pendingReportsCount{};
  std::optional<double> todayRevenue{}, totalRevenue{}, totalDue{};
  std::optional<QList<DiagnosticReportModel>> recentReports{};
  std::optional<QList<PatientModel>> recentPatients{};
};

struct DashboardData {
  // kpis
  qint64 branchCount = 0;
  qint64 testCount = 0;
  qint64 patientCount = 0;
  qint64 todayPatientCount = 0;
  qint64 reportCount = 0;
  qint64 testsPerformedCount = 0;
  qint64 reportsReadyCount = 0;
  qint64 pendingReportsCount = 0;
  qint64 pendingSamplesCount = 0;
  qint64 lowStockCount = 0;
  double todayRevenue = 0.0;
  double totalRevenue = 0.0;
  double totalDue = 0.0;
  // test_stats_chart: three parallel lists, one entry per chart day
  QStringList labels;
  QList<qint64> tests;
  QList<qint64> reports;
  QList<Json> labOverviewChart; // objects with label, pct and color
  QList<DiagnosticReportModel> recentReports;
  QList<PatientModel> recentPatients;
  QList<Json> announcements; // objects; the first one's title and message are shown

  static DashboardData fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static DashboardData read(const V &value);
  Json toJson() const;
  // Branch, test, pending-sample and low-stock counts and the chart and
  // announcement lists always stay.
  DashboardData copyWith(const DashboardChanges &changes) const;
  bool operator==(const DashboardData &) const = default;
};

// Profit and loss; the record stores what it is given and computes nothing.
struct FinanceSummary {
  double totalPatientRevenue = 0.0;
  double totalOtherIncome = 0.0;
  double grossRevenue = 0.0;
  double totalExpenses = 0.0;
  double netProfit = 0.0;

  static FinanceSummary fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static FinanceSummary read(const V &value);
  Json toJson() const;
  bool operator==(const FinanceSummary &) const = default;
};

struct ReportsDirectoryStats {
  qint64 todayCount = 0;
  qint64 pendingCount = 0;
  qint64 verifiedCount = 0;
  double totalDue = 0.0;
  qint64 allCount = 0;
  qint64 sampleCollectedCount = 0;
  qint64 inProgressCount = 0;
  qint64 completedCount = 0;
  qint64 verifiedTabCount = 0;
  qint64 currentPage = 1;
  qint64 lastPage = 1;
  qint64 perPage = 15;
  qint64 totalFiltered = 0;

  // The flat form that toJson writes.
  static ReportsDirectoryStats fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static ReportsDirectoryStats read(const V &value);
  // The server's whole reply to the report list (status_counts, kpi,
  // pagination).
  static ReportsDirectoryStats fromResponse(const Json &reply);
  Json toJson() const;
  bool operator==(const ReportsDirectoryStats &) const = default;
};

void PrintTo(const DashboardData &r, std::ostream *os);
void PrintTo(const FinanceSummary &r, std::ostream *os);
void PrintTo(const ReportsDirectoryStats &r, std::ostream *os);
