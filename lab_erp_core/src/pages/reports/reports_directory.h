#pragma once
// What the reports directory shows at one moment: the figures of the tiles and
// pills, the selector options, the locally filtered list and the page of it
// on screen. Built by ReportsScreenState::directory() from the store's lists;
// the page compares its parts with what it drew and sets only what changed.
#include "models/patient_records.h"
#include "models/record_list.h"

#include <QList>
#include <QString>
#include <QStringList>

// One option of a filter selector: its value and its label.
struct ReportsFilterOption {
  QString value;
  QString label;
  bool operator==(const ReportsFilterOption &) const = default;
};

struct ReportsDirectory {
  QString currency;

  // Figures of the tiles and pills, after the rule of which the server's
  // counters win (ReportsScreenState::directory).
  qint64 todayCount = 0;
  qint64 allCount = 0;
  qint64 pendingCount = 0;
  qint64 verifiedCount = 0;
  double totalDue = 0;
  qint64 sampleCollectedCount = 0;
  qint64 inProgressCount = 0;
  qint64 completedCount = 0;
  qint64 verifiedTabCount = 0;

  // The doctor selector's options and the value it shows: the filter itself
  // when it is listed, else "all" (the filter stays in force).
  QList<ReportsFilterOption> doctorOptions;
  QString doctorSelectorValue = QStringLiteral("all");
  // The clear button shows while a search, date, payment or doctor filter is set.
  bool clearVisible = false;

  // The store's list as it was read (shared, not copied) and the positions in
  // it of the reports that passed the local filter, in the store's order.
  RecordList<DiagnosticReportModel> source;
  QList<int> filtered;

  // Paging: the server's when it holds more matching reports than the cache.
  bool serverPaging = false;
  qint64 total = 0;
  int lastPage = 1;
  int currentPage = 1;
  qint64 firstShown = 0;
  qint64 lastShown = 0;
  // The reports of the page on screen, in order.
  QList<DiagnosticReportModel> rows;

  // Every report that passed the filter (all pages): what the CSV export writes.
  QList<DiagnosticReportModel> filteredReports() const;

  // Texts.
  QString todayText() const { return QString::number(todayCount); }
  QString allCaption() const; // "(42 Total)"
  QString pendingText() const { return QString::number(pendingCount); }
  QString verifiedText() const { return QString::number(verifiedCount); }
  QString dueText() const; // currency and 2 decimals
  // The count of a status pill by its key.
  qint64 pillCount(const QString &key) const;
  bool showFooter() const { return total > 0; }
  bool showPager() const { return lastPage >= 2; }
  bool canGoPrevious() const { return currentPage > 1; }
  bool canGoNext() const { return currentPage < lastPage; }
  QString footerText() const;    // "Showing 16 to 30 of 31 reports"
  QString pageBadgeText() const; // "Page 2 / 3"

  // The fixed option tables, in display order.
  static const QList<ReportsFilterOption> &statusPills(); // key, label
  static const QList<ReportsFilterOption> &dateOptions();
  static const QList<ReportsFilterOption> &paymentOptions();
};
