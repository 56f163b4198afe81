/*
 * Turns the session and one dashboard record into display-ready texts, numbers and rows.
 * DashboardFigures::from() drives it and calls the announcement, money, overview and recent-row
 * helpers; it keeps no state between calls, so equal input gives figures that compare equal. Tile
 * columns, bar heights and ring arcs are not part of that result. They are separate functions that
 * work on a width, on a value with its scale, or on a list of values.
 */
#include "pages/dashboard/dashboard_figures.h"

#include "models/number_text.h"

#include <QtMath>

namespace {
constexpr double kBarMaxHeight = 124;
constexpr double kBarMinHeight = 5;
constexpr double kArcGap = 0.04;
// Segment colours by position when the server gives none that reads.
constexpr QRgb kOverviewPalette[] = {0xFF0066FF, 0xFF10B981, 0xFF6D28D9, 0xFFFF8800};

// Only a JSON null takes the fallback; an empty text passes through unchanged.
QString textOr(const Json &value, const QString &fallback) { return value.is_null() ? fallback : jsonTextForm(value); }
} // namespace

int dashboardTileColumns(double width) {
  if (width >= 980) return 4;
  if (width >= 560) return 2;
  return 1;
}

double dashboardBarHeight(double value, double scale) {
  // A scale of zero or less becomes 1, so the division below is defined.
  if (scale <= 0) scale = 1;
  // With a scale of 12, a value of 3 gives 3 / 12 * 124 = 31, and 0 is raised to 5 so the bar
  // stays visible. There is no upper cap, so the scale must be at least the largest value.
  return qMax(kBarMinHeight, value / scale * kBarMaxHeight);
}

QString dashboardAnnouncementText(const Json &announcement) {
  return textOr(jsonAt(announcement, "title"), QStringLiteral("Announcement")) + QStringLiteral(": ") +
         textOr(jsonAt(announcement, "message"), QString());
}

QString dashboardMoney(const QString &currencySymbol, double amount) {
  return currencySymbol + NumberText::fixed(amount, 0);
}

QList<DashboardOverviewSegment> dashboardOverviewSegments(const QList<Json> &chart) {
  QList<DashboardOverviewSegment> segments;
  for (int i = 0; i < chart.size(); ++i) {
    const Json &entry = chart[i];
    const Json pctValue = jsonAt(entry, "pct");
    bool whole = false;
    // The percentage is read through its text form, so a number and a numeric string both work.
    // Null, or text that is not a whole number such as "12.5", leaves whole false and the entry is
    // skipped.
    const int pct = pctValue.is_null() ? 0 : jsonTextForm(pctValue).toInt(&whole);
    if (!whole || pct <= 0) continue;
    QString hex = textOr(jsonAt(entry, "color"), QString());
    hex.remove(QLatin1Char('#'));
    bool isHex = false;
    const uint rgb = hex.size() == 6 ? hex.toUInt(&isHex, 16) : 0;
    DashboardOverviewSegment s;
    // The palette index is the entry's position in the input, skipped entries included. If entry 0
    // is dropped, entry 1 still gets the second colour.
    s.color = isHex ? (0xFF000000u | rgb) : kOverviewPalette[i % 4];
    s.label = textOr(jsonAt(entry, "label"), QStringLiteral("Category"));
    s.pct = pct;
    segments.append(s);
  }
  return segments;
}

// Values need not add up to 100, as each is taken as a share of their total. The values 1 and 3
// give full sweeps of about 1.571 and 4.712 radians, drawn as 1.531 and 4.672. The result has one
// arc per value in the same order, or none when the total is not positive.
QList<DashboardArc> dashboardArcs(const QList<double> &values) {
  double total = 0;
  for (double v : values) total += v;
  QList<DashboardArc> result;
  if (total <= 0) return result;
  double start = -M_PI / 2;
  for (double v : values) {
    const double sweep = v / total * 2 * M_PI;
    // A segment too small for the gap is drawn empty, never backwards.
    result.append({start, qMax(0.0, sweep - kArcGap)});
    // Advances by the full sweep, not the shortened one, so the gap stays at the end of each arc
    // and rounding the ring still adds up to a full turn.
    start += sweep;
  }
  return result;
}

QList<DashboardRecentRow> dashboardRecentRows(const DashboardData &d) {
  QList<DashboardRecentRow> rows;
  if (!d.recentPatients.isEmpty()) {
    for (int i = 0; i < qMin(kDashboardRecentRows, int(d.recentPatients.size())); ++i) {
      const PatientModel &patient = d.recentPatients[i];
      DashboardRecentRow row;
      row.number = i + 1;
      row.name = patient.name;
      row.caption = patient.patientId;
      row.phone = patient.phone.value_or(QStringLiteral("—"));
      for (const DiagnosticReportModel &r : d.recentReports) {
        // Matches on the patient's id, not on the patientId text shown as the caption. The first
        // match in list order wins.
        if (r.patientId == patient.id) {
          row.report = r;
          break;
        }
      }
      if (row.report && !row.report->items.isEmpty()) {
        QStringList names;
        for (int t = 0; t < qMin(2, int(row.report->items.size())); ++t) names << row.report->items[t].testName;
        row.tests = names.join(QStringLiteral(", "));
      } else if (row.report) {
        row.tests = row.report->reportNumber;
      } else {
        row.tests = QString::number(patient.reportsCount) + QStringLiteral(" report(s)");
      }
      rows.append(row);
    }
    return rows;
  }
  for (int i = 0; i < qMin(kDashboardRecentRows, int(d.recentReports.size())); ++i) {
    const DiagnosticReportModel &report = d.recentReports[i];
    DashboardRecentRow row;
    row.number = i + 1;
    row.name = report.patient ? report.patient->name : QStringLiteral("Patient");
    row.reportNumber = report.reportNumber;
    row.report = report;
    rows.append(row);
  }
  return rows;
}

DashboardFigures DashboardFigures::from(const LabSession &session, const DashboardData &d) {
  DashboardFigures f;
  f.greeting = QStringLiteral("Welcome Back, ") + session.user.name + QStringLiteral("!");
  f.welcomeSubtitle = QStringLiteral("Manage ") + session.lab.name +
                      QStringLiteral(" efficiently — track patient entries, sample pipelines, diagnostic reports, "
                                     "and accounts.");
  if (!d.announcements.isEmpty()) f.announcement = dashboardAnnouncementText(d.announcements.first());
  const QString symbol = session.lab.currencySymbol();
  f.tiles = {
      {QString::number(d.patientCount), QStringLiteral("Today: ") + QString::number(d.todayPatientCount)},
      {QString::number(d.testsPerformedCount), QStringLiteral("Reports: ") + QString::number(d.reportCount)},
      {QString::number(d.reportsReadyCount), QStringLiteral("Pending: ") + QString::number(d.pendingReportsCount)},
      {dashboardMoney(symbol, d.todayRevenue), QStringLiteral("Total: ") + dashboardMoney(symbol, d.totalRevenue) +
                                                   QStringLiteral(" · Due: ") + dashboardMoney(symbol, d.totalDue)},
  };
  if (!d.labels.isEmpty()) {
    // The scale starts at 1 and only grows, so a week of zeros never yields a zero scale.
    for (qint64 v : d.tests) f.chartScale = qMax(f.chartScale, double(v));
    for (qint64 v : d.reports) f.chartScale = qMax(f.chartScale, double(v));
    for (int i = 0; i < d.labels.size(); ++i) {
      // The labels decide the number of columns; a shorter tests or reports list is filled up with
      // 0.
      f.chart.append({d.labels[i], i < d.tests.size() ? double(d.tests[i]) : 0.0,
                      i < d.reports.size() ? double(d.reports[i]) : 0.0});
    }
  }
  f.overview = dashboardOverviewSegments(d.labOverviewChart);
  f.overviewCentre = QString::number(d.testsPerformedCount) + QStringLiteral("\nTests");
  // Mirrors the choice in dashboardRecentRows(): report rows appear only when there are reports
  // and no patients. With both lists empty this stays true.
  f.recentArePatients = !d.recentPatients.isEmpty() || d.recentReports.isEmpty();
  f.recent = dashboardRecentRows(d);
  return f;
}
