#pragma once
// DoctorsScreenState: the referral doctors page's own values, in the order
// the page keeps them. The directory reads the first three; the commission
// ledger reads the rest.
#include <QDateTime>
#include <QString>
#include <optional>

struct DoctorsScreenState {
  static inline const QString kDirectoryTab = QStringLiteral("directory");
  static inline const QString kCommissionsTab = QStringLiteral("commissions");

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
  QString breakdown = QStringLiteral("daily");

  // The start values at `now`: the day is now, the month its first day at 00:00.
  static DoctorsScreenState startingAt(const QDateTime &now);

  // "Ledger" on a directory row: the ledger tab filtered to that doctor, the
  // settlement status back at "all" and the ledger search emptied; the
  // period stays.
  void viewDoctorLedger(qint64 doctorId);

  bool operator==(const DoctorsScreenState &) const = default;
};
