#pragma once
// DoctorsScreenState: the referral doctors page's own values, in the order
// the page keeps them. The directory reads the first three; the commission
// ledger reads the rest and changes them through the operations below, each
// one state change, so the chips and drop-downs show a new choice at once.
#include "models/json.h"
#include "services/store/store_queries.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// What a tap on a period chip asks the page to do next.
enum class LedgerPeriodTap { fetch, pickDay, pickMonth, pickRange };

struct DoctorsScreenState {
  static inline const QString kDirectoryTab = QStringLiteral("directory");
  static inline const QString kCommissionsTab = QStringLiteral("commissions");
  static inline const QString kDaily = QStringLiteral("daily");
  static inline const QString kMonthly = QStringLiteral("monthly");

  QString doctorSearch;
  QString ledgerSearch;
  QString tab = kDirectoryTab;
  std::optional<qint64> doctorFilterId;
  QString statusFilter = QStringLiteral("all");
  QString periodFilter = QStringLiteral("all");
  QDateTime dayDate;
  QDateTime monthDate;
  std::optional<QDateTime> rangeStart;
  std::optional<QDateTime> rangeEnd;
  QString breakdown = kDaily;

  // The start values at `now`: the day is now, the month its first day at 00:00.
  static DoctorsScreenState startingAt(const QDateTime &now);

  // "Ledger" on a directory row: the ledger tab filtered to that doctor, the
  // settlement status back at "all" and the ledger search emptied; the
  // period stays.
  void viewDoctorLedger(qint64 doctorId);

  // yyyy-MM-dd and yyyy-MM of the local date.
  static QString fmtYmd(const QDateTime &when);
  static QString fmtYm(const QDateTime &when);

  // The nine filters of a ledger load. The directory's search always goes
  // along, so the tab counts and tiles follow the same doctors.
  ErpDoctorsQuery ledgerQuery() const;

  // A period chip was tapped (also the selected one). The three keys with a
  // picker change nothing here and ask for their picker; any other key
  // becomes the period, with the monthly breakdown for the two month keys.
  LedgerPeriodTap tapPeriod(const QString &key);
  // A picker's answer.
  void applyPickedDay(const QDate &day);
  void applyPickedMonth(const QDate &firstOfMonth);
  void applyPickedRange(const QDate &start, const QDate &end);
  // The custom picker opens on the chosen range, or on the last 7 days.
  std::pair<QDate, QDate> rangePickerInitial(const QDateTime &now) const;

  // A breakdown chip was tapped: the monthly entry's `month` + "-01" or the
  // daily entry's `date` becomes the month or day period. False (nothing
  // changed) when that text does not read as a date.
  bool applyBreakdownEntry(const Json &entry);

  // Clears the ledger's filters; the day, the month and the directory's
  // search stay.
  void resetLedgerFilter();

  bool operator==(const DoctorsScreenState &) const = default;
};

// A date text as a date: an ISO date or the date of an ISO date-time.
std::optional<QDate> readLedgerDate(const QString &text);
