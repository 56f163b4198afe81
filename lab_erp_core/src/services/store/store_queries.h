#pragma once
// The filters and switches the store's operations take, apart from the
// store's own header so that page logic can hold and build them without
// depending on the whole store. ErpStore names them as its own
// (ErpStore::ReportsQuery, ...).
#include <QString>
#include <optional>

// The directory's filters; "all" (and for the date and doctor, empty)
// filters nothing.
struct ErpReportsQuery {
  int page = 1;
  QString status = QStringLiteral("all");
  QString paymentStatus = QStringLiteral("all");
  QString dateFilter = QStringLiteral("all");
  QString doctor = QStringLiteral("all");
  QString search{};
};

// The report preview's print switches; only those set are changed.
struct ErpPrintSwitches {
  std::optional<bool> printWithHeader{};
  std::optional<bool> printWithFooter{};
  std::optional<bool> printWithComments{};
  std::optional<bool> printWithSignatures{};
};

// The directory's and the ledger's filters; empty texts (and "all") filter nothing.
struct ErpDoctorsQuery {
  QString search{};
  std::optional<QString> commissionSearch{}, commissionStatus{}, dateFilter{}, date{}, month{}, dateFrom{}, dateTo{};
  std::optional<qint64> doctorId{};
};
