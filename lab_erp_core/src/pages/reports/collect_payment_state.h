#pragma once
// CollectPaymentState: the collect-payment dialog of a report row: the amount
// as typed, the payment mode and what "Record" sends.
#include "models/patient_records.h"

#include <QString>
#include <QStringList>
#include <optional>

struct CollectPaymentState {
  qint64 reportId = 0;
  QString title;      // "Collect Payment — #<number>"
  QString amountText; // "Amount Received", as typed
  QString paymentMode = QStringLiteral("Cash");

  // Prefilled with the balance due, written so that accepting it records
  // exactly that due: no decimals when whole, else 2 ("249.50", never "250").
  static CollectPaymentState forReport(const DiagnosticReportModel &report);
  // "Cash", "UPI", "Card", "Net Banking".
  static const QStringList &paymentModes();
  // A mode chosen in the selector; an empty choice means "Cash".
  void choosePaymentMode(const QString &mode);
  // The amount to record after "Record": the trimmed text as a finite number,
  // only when above 0. Nothing for unreadable, zero or negative text.
  std::optional<double> amountToRecord() const;
};
