#pragma once
// The dashboard's figures as plain values: the texts of its tiles, the
// announcement, the seven-day chart, the overview ring and the recent rows,
// all read from the session and the store's dashboard record. The screen only
// shows them; comparing a new DashboardFigures with the drawn one tells it
// what to update.
#include "models/json.h"
#include "models/patient_records.h"
#include "models/session.h"
#include "models/summary_records.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// One ring segment of the lab overview.
struct DashboardOverviewSegment {
  QRgb color = 0;
  QString label;
  int pct = 0;
  bool operator==(const DashboardOverviewSegment &) const = default;
};

// An arc of the ring: start angle and sweep in radians, clockwise from 12 o'clock.
struct DashboardArc {
  double start = 0;
  double sweep = 0;
};

// One day of the seven-day chart.
struct DashboardChartColumn {
  QString label;
  double tests = 0;
  double reports = 0;
  bool operator==(const DashboardChartColumn &) const = default;
};

// One figure tile: its value and the caption under it.
struct DashboardTile {
  QString value;
  QString caption;
  bool operator==(const DashboardTile &) const = default;
};

// One row of the recent table: a recent patient (with the recent report that
// belongs to them, if any) or, when no patients came, a recent report.
struct DashboardRecentRow {
  int number = 0;
  QString name;
  QString caption;                             // the patient's UHID (patient rows)
  QString phone;                               // "—" without one (patient rows)
  QString tests;                               // first two tests, else the report number, else "N report(s)"
  QString reportNumber;                        // report rows
  std::optional<DiagnosticReportModel> report; // opened by the row's action
  bool operator==(const DashboardRecentRow &) const = default;
};

struct DashboardFigures {
  QString greeting;
  QString welcomeSubtitle;
  std::optional<QString> announcement;
  // Total patients, tests performed, reports ready, today's revenue.
  QList<DashboardTile> tiles;
  QList<DashboardChartColumn> chart; // empty until the chart has labels
  double chartScale = 1;
  QList<DashboardOverviewSegment> overview;
  QString overviewCentre;
  bool recentArePatients = true;
  QList<DashboardRecentRow> recent;

  static DashboardFigures from(const LabSession &session, const DashboardData &dashboard);
  bool operator==(const DashboardFigures &) const = default;
};

// The recent table's rows: at most seven.
inline constexpr int kDashboardRecentRows = 7;

QList<DashboardOverviewSegment> dashboardOverviewSegments(const QList<Json> &chart);
QList<DashboardArc> dashboardArcs(const QList<double> &values);
// Tile columns for the grid's width: 4 from 980, 2 from 560, else 1.
int dashboardTileColumns(double width);
// A chart bar's height for a value on `scale`: at least 5, 124 at the scale.
double dashboardBarHeight(double value, double scale);
// "Title: message" of an announcement ("Announcement" without a title).
QString dashboardAnnouncementText(const Json &announcement);
// A whole amount after the lab's currency symbol: "₹1235".
QString dashboardMoney(const QString &currencySymbol, double amount);
QList<DashboardRecentRow> dashboardRecentRows(const DashboardData &dashboard);
