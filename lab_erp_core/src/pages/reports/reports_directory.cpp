/*
 * Derives display texts, pill counts and the export list from figures that are already filled in,
 * and holds the fixed filter option tables. Nothing here filters or counts reports. The option
 * values double as keys: those of the status pills are the ones pillCount answers to.
 */
#include "pages/reports/reports_directory.h"

#include "models/number_text.h"

QList<DiagnosticReportModel> ReportsDirectory::filteredReports() const {
  QList<DiagnosticReportModel> out;
  out.reserve(filtered.size());
  // The positions are valid only for the `source` they were computed from, so the two must be
  // replaced together.
  for (int i : filtered) out.append(source.at(i));
  return out;
}

QString ReportsDirectory::allCaption() const {
  return QStringLiteral("(") + QString::number(allCount) + QStringLiteral(" Total)");
}

QString ReportsDirectory::dueText() const { return NumberText::currency(currency, totalDue, 2); }

qint64 ReportsDirectory::pillCount(const QString &key) const {
  if (key == QLatin1StringView("sample_collected")) return sampleCollectedCount;
  if (key == QLatin1StringView("in_progress")) return inProgressCount;
  if (key == QLatin1StringView("completed")) return completedCount;
  // Reads the tab's own counter, which is a separate field from the verifiedCount shown on the
  // tile.
  if (key == QLatin1StringView("verified")) return verifiedTabCount;
  // Serves "all" and also any key not listed above, so a new pill without a branch here would show
  // the full count.
  return allCount;
}

QString ReportsDirectory::footerText() const {
  // Each arg() fills the lowest marker left, so the order of the calls matters: 16, 30 and 31 give
  // "Showing 16 to 30 of 31 reports".
  return QStringLiteral("Showing %1 to %2 of %3 reports").arg(firstShown).arg(lastShown).arg(total);
}

QString ReportsDirectory::pageBadgeText() const {
  return QStringLiteral("Page %1 / %2").arg(currentPage).arg(lastPage);
}

const QList<ReportsFilterOption> &ReportsDirectory::statusPills() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // returned reference.
  static const QList<ReportsFilterOption> pills{
      {QStringLiteral("all"), QStringLiteral("All Reports")},
      {QStringLiteral("sample_collected"), QStringLiteral("Sample Collected")},
      {QStringLiteral("in_progress"), QStringLiteral("In Progress")},
      {QStringLiteral("completed"), QStringLiteral("Completed")},
      {QStringLiteral("verified"), QStringLiteral("Verified / Finalized")},
  };
  return pills;
}

const QList<ReportsFilterOption> &ReportsDirectory::dateOptions() {
  static const QList<ReportsFilterOption> options{
      {QStringLiteral("all"), QStringLiteral("All Dates")},
      {QStringLiteral("today"), QStringLiteral("Today")},
      {QStringLiteral("yesterday"), QStringLiteral("Yesterday")},
      {QStringLiteral("this_week"), QStringLiteral("This Week")},
      {QStringLiteral("this_month"), QStringLiteral("This Month")},
  };
  return options;
}

const QList<ReportsFilterOption> &ReportsDirectory::paymentOptions() {
  static const QList<ReportsFilterOption> options{
      {QStringLiteral("all"), QStringLiteral("All Payments")},
      {QStringLiteral("paid"), QStringLiteral("Paid in Full")},
      {QStringLiteral("partial"), QStringLiteral("Partially Paid")},
      {QStringLiteral("due"), QStringLiteral("Payment Due")},
  };
  return options;
}
