#pragma once
// TransactionHistoryState: the payout history dialog's scope, its loading
// flag and the last history received, and what the dialog shows of them.
// The scope only widens: one commission, then all of its doctor, then all
// doctors; each widening is a new load.
#include "models/doctor_records.h"

#include <QList>
#include <QString>
#include <optional>

struct TransactionRow {
  QString position; // counting from 1
  QString paidAt;
  QString doctorName;
  std::optional<QString> clinic;
  QString reportChip; // the report number, or "Entry #<commission id>"
  QString patientName;
  QString paymentMode;
  QString amountText;
  QString reference; // "-" when absent
  std::optional<QString> notes;
  bool operator==(const TransactionRow &) const = default;
};

struct TransactionHistoryState {
  static inline const QString kDefaultScope = QStringLiteral("All Referral Doctors");

  // The name shown until the first history arrives.
  QString openingScope = kDefaultScope;
  std::optional<qint64> doctorId;
  std::optional<qint64> commissionId;
  bool loading = true;
  std::optional<DoctorTransactionData> data;

  // The scope of the last history received (also while a reload runs), else
  // the opening name.
  QString scopeText() const;
  // Scope buttons, hidden while a load runs.
  bool canShowDoctorOnly() const { return !loading && doctorId && commissionId; }
  bool canShowAllDoctors() const { return !loading && (doctorId || commissionId); }
  // The print action stays through a reload while the previous history had rows.
  bool canPrint() const { return data && !data->transactions.isEmpty(); }
  bool showsEmpty() const { return !data || data->transactions.isEmpty(); }

  // Narrow or widen the scope for the next load.
  void showDoctorOnly() { commissionId.reset(); }
  void showAllDoctors() {
    doctorId.reset();
    commissionId.reset();
  }

  // The four figures of the summary strip: total, paid, unpaid (2 decimals)
  // and the summary's own count.
  QList<QString> summaryTexts(const QString &currency) const;
  QList<TransactionRow> rows(const QString &currency) const;

  bool operator==(const TransactionHistoryState &) const = default;
};
