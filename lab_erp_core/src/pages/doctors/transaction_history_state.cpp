/*
 * Formats the last payout history received for the dialog, and gives usable values before one
 * arrives: the opening scope name, zero totals and no rows. Everything depends on whether data is
 * set, not on the loading flag, so an earlier history stays visible during a reload.
 */
#include "pages/doctors/transaction_history_state.h"

#include "models/number_text.h"

QString TransactionHistoryState::scopeText() const { return data ? data->scopeName : openingScope; }

QList<QString> TransactionHistoryState::summaryTexts(const QString &currency) const {
  const DoctorTransactionData shown = data.value_or(DoctorTransactionData{});
  return {NumberText::currency(currency, data ? shown.totalCommission : 0.0, 2),
          NumberText::currency(currency, data ? shown.totalPaid : 0.0, 2),
          NumberText::currency(currency, data ? shown.totalUnpaid : 0.0, 2),
          QString::number(data ? shown.transactionCount : 0)};
}

QList<TransactionRow> TransactionHistoryState::rows(const QString &currency) const {
  QList<TransactionRow> out;
  if (!data) return out;
  // Numbers follow the order received, starting at 1 on each call.
  int position = 0;
  for (const DoctorTransactionModel &t : data->transactions) {
    TransactionRow r;
    r.position = QString::number(++position);
    r.paidAt = t.paidAtFormatted;
    r.doctorName = t.doctorName;
    if (t.clinic && !t.clinic->isEmpty()) r.clinic = t.clinic;
    // Only an absent report number falls back to the commission, as in "Entry #70".
    r.reportChip = t.reportNumber ? *t.reportNumber : QStringLiteral("Entry #") + QString::number(t.commissionId);
    r.patientName = t.patientName;
    r.paymentMode = t.paymentMode;
    r.amountText = NumberText::currency(currency, t.amount, 2);
    r.reference = t.paymentReference.value_or(QStringLiteral("-"));
    if (t.notes && !t.notes->isEmpty()) r.notes = t.notes;
    out.append(r);
  }
  return out;
}
