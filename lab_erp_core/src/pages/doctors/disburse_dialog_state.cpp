/*
 * Builds the state of a payout dialog and applies its amount rules. One of the two factories fixes
 * the texts, payment modes and unpaid balance, and fills the amount with that whole balance. From
 * then on the limit check, messages and remaining balance are worked out afresh from amountText on
 * each call, so no cached result can go stale when the user types. payment() comes last and
 * repeats the checks before it gives out anything to send.
 */
#include "pages/doctors/disburse_dialog_state.h"

#include "models/commission_money.h"

#include "models/json.h"
#include "models/number_text.h"
#include "pages/doctors/doctors_ledger_state.h"

namespace {
constexpr double kSlack = 0.01;
// A millionth of a unit: far below any currency's smallest coin, far above
// the error of subtracting two decimal amounts stored in binary.
constexpr double kNoise = 1e-6;

QString money(const QString &currency, double amount) { return NumberText::currency(currency, amount, 2); }
} // namespace

DisburseDialogState DisburseDialogState::forCommission(const DoctorCommissionModel &c, const QString &currency) {
  DisburseDialogState s;
  s.kind = Kind::singleCommission;
  s.targetId = c.id;
  s.currency = currency;
  s.unpaid = CommissionMoney::of(c).unpaid;
  s.title = QStringLiteral("Record Commission Payment #") + QString::number(c.id);
  s.firstLine = QStringLiteral("PAYOUT TO: ") + c.doctorName.value_or(QStringLiteral("REFERRAL DOCTOR"));
  // The line appears when either part is known, and the absent part shows as "-".
  if (c.reportNumber || c.patientName)
    s.secondLine = QStringLiteral("Report: ") + c.reportNumber.value_or(QStringLiteral("-")) +
                   QStringLiteral(" • Patient: ") + c.patientName.value_or(QStringLiteral("-"));
  s.figures = {{QStringLiteral("TOTAL COMM."), money(currency, c.commissionAmount)},
               {QStringLiteral("PAID SO FAR"), money(currency, c.paidAmount)},
               {QStringLiteral("UNPAID DUE"), money(currency, s.unpaid)}};
  for (const Json &entry : c.paymentHistory) {
    const Json &mode = jsonAt(entry, "payment_mode");
    s.previousPayments.append({DoctorsLedger::paidTimeText(asStr(jsonAt(entry, "paid_at"))) + QStringLiteral(" • ") +
                                   (mode.is_null() ? QStringLiteral("Cash") : asStr(mode)),
                               money(currency, asDouble(jsonAt(entry, "amount")))});
  }
  s.amountLabel = QStringLiteral("Payment Amount (") + currency + QStringLiteral(") *");
  // paymentMode is not set by either factory and keeps its default "UPI", so that text must remain
  // in both mode lists.
  s.paymentModes = {QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank Transfer"),
                    QStringLiteral("Cheque")};
  s.referenceHint = QStringLiteral("e.g. UPI / GooglePay Ref, Cash Receipt #...");
  s.notesHint = QStringLiteral("Partial / full commission settlement notes...");
  s.submitText = QStringLiteral("Save Payment");
  s.amountText = NumberText::fixed(s.unpaid, 2);
  return s;
}

DisburseDialogState DisburseDialogState::forDoctor(const ReferralDoctorModel &d, const QString &currency) {
  DisburseDialogState s;
  s.kind = Kind::doctorAggregate;
  s.targetId = d.id;
  s.currency = currency;
  // Taken as given, not computed from earned minus paid, so the three figures need not add up.
  s.unpaid = d.pendingPayout;
  s.title = QStringLiteral("Pay Doctor Referral Commission");
  s.firstLine = QStringLiteral("DOCTOR: ") + d.name.toUpper();
  s.figures = {{QStringLiteral("TOTAL COMM."), money(currency, d.totalEarned)},
               {QStringLiteral("PAID COMM."), money(currency, d.paidPayout)},
               {QStringLiteral("UNPAID DUE"), money(currency, d.pendingPayout)}};
  if (d.bankUpiDetails && !d.bankUpiDetails->isEmpty())
    s.savedPayoutInfo = QStringLiteral("Saved Payout Info: ") + *d.bankUpiDetails;
  s.amountLabel = QStringLiteral("Amount to Pay (") + currency + QStringLiteral(") *");
  s.paymentModes = {QStringLiteral("UPI"), QStringLiteral("Bank Transfer"), QStringLiteral("Cash"),
                    QStringLiteral("Cheque")};
  s.referenceHint = QStringLiteral("e.g. UPI Ref / Bank Txn / Cash Voucher");
  s.notesHint = QStringLiteral("Auto-allocates across oldest unpaid entries...");
  s.submitText = QStringLiteral("Record Payment");
  s.amountText = NumberText::fixed(d.pendingPayout, 2);
  return s;
}

double DisburseDialogState::entered() const { return NumberText::parseFinite(amountText.trimmed()).value_or(0.0); }

// Without kNoise, a balance of 100 and an entry of 100.01 would be refused, because their binary
// difference is slightly above 0.01. An entry of 100.02 is still over the limit.
bool DisburseDialogState::overLimit() const { return entered() - unpaid > kSlack + kNoise; }

double DisburseDialogState::remaining() const {
  const double left = unpaid - entered();
  // An entry within the slack can exceed the balance, for example 100.01 against 100; the result
  // is then 0, not -0.01, and settles() holds.
  return left > 0 ? left : 0.0;
}

std::optional<QString> DisburseDialogState::limitError() const {
  if (!overLimit()) return std::nullopt;
  return QStringLiteral("Amount exceeds unpaid balance (") + money(currency, unpaid) + QLatin1Char(')');
}

std::optional<QString> DisburseDialogState::remainingText() const {
  if (overLimit()) return std::nullopt;
  return QStringLiteral("Unpaid after payment: ") + money(currency, remaining());
}

// Goes through the text so a split behaves like typed input: half of 250 becomes "125.00".
// Rounding up by up to half a cent stays inside the slack, so a full split is not refused.
void DisburseDialogState::setSplit(double fraction) { amountText = NumberText::fixed(unpaid * fraction, 2); }

std::optional<DisbursePayment> DisburseDialogState::payment() const {
  // Refuses a second submission while one is marked as running.
  if (saving) return std::nullopt;
  const double amount = entered();
  // submitEnabled() does not look for a positive amount, so this is where a blank, zero or
  // negative entry is stopped.
  if (!(amount > 0) || overLimit()) return std::nullopt;
  return DisbursePayment{targetId, amount, paymentMode, reference.trimmed(), notes.trimmed()};
}
