/*
 * Builds the ledger's choices, chips and table rows as plain values from the page state and the
 * loaded lists. The keys in the choices are the strings DoctorsScreenState compares and sends,
 * while the labels are for display only. For a commission, the unpaid amount from unpaid() drives
 * the due colour, the pay button and, together with the status and the paid amount, the badge.
 * records() picks which table body is shown.
 */
#include "pages/doctors/doctors_ledger_state.h"

#include "models/commission_money.h"

#include "models/number_text.h"

#include <QDateTime>
#include <ostream>

namespace DoctorsLedger {
namespace {
QString ledgerMoney(const QString &currency, double amount) { return NumberText::currency(currency, amount, 2); }

// Folds empty text into none, so a row field has a single "absent" state to test. Text of spaces
// only is kept, as nothing is trimmed.
std::optional<QString> nonEmpty(const std::optional<QString> &text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}
} // namespace

QList<LedgerChoice> periodChips(const DoctorsScreenState &s) {
  // Both ends must be set before the chip shows a range such as "2026-01-05..2026-01-09". It goes
  // on showing that range while another period is selected, until the filter is reset.
  const QString custom =
      (s.rangeStart && s.rangeEnd)
          ? DoctorsScreenState::fmtYmd(*s.rangeStart) + QStringLiteral("..") + DoctorsScreenState::fmtYmd(*s.rangeEnd)
          : QStringLiteral("Custom Range");
  // The keys "day", "month" and "custom" must match those tested in tapPeriod() and ledgerQuery();
  // a changed key would skip its picker and send no date.
  return {
      {QStringLiteral("all"), QStringLiteral("All Dates")},
      {QStringLiteral("today"), QStringLiteral("Today")},
      {QStringLiteral("yesterday"), QStringLiteral("Yesterday")},
      {QStringLiteral("this_week"), QStringLiteral("This Week")},
      {QStringLiteral("this_month"), QStringLiteral("This Month")},
      {QStringLiteral("last_month"), QStringLiteral("Last Month")},
      {QStringLiteral("day"), QStringLiteral("Day-wise (") + DoctorsScreenState::fmtYmd(s.dayDate) + QLatin1Char(')')},
      {QStringLiteral("month"),
       QStringLiteral("Monthly (") + DoctorsScreenState::fmtYm(s.monthDate) + QLatin1Char(')')},
      {QStringLiteral("custom"), custom},
  };
}

const QList<LedgerChoice> &statusChoices() {
  // Built once on first use and kept until the program ends, which is what makes returning a
  // reference valid.
  static const QList<LedgerChoice> choices{
      {QStringLiteral("all"), QStringLiteral("— All Settlement Statuses —")},
      {QStringLiteral("unpaid"), QStringLiteral("Unpaid / Partial Due")},
      {QStringLiteral("pending"), QStringLiteral("Pending (Unpaid Only)")},
      {QStringLiteral("partial"), QStringLiteral("Partially Paid")},
      {QStringLiteral("paid"), QStringLiteral("Paid Out / Settled")},
  };
  return choices;
}

QList<LedgerDoctorChoice> doctorChoices(const QList<ReferralDoctorModel> &doctors) {
  // The leading choice has no id, the same value doctorFilterId holds when no doctor is selected.
  QList<LedgerDoctorChoice> out{{std::nullopt, QStringLiteral("— All Referral Doctors —")}};
  for (const ReferralDoctorModel &d : doctors)
    out.append({d.id, d.name + QStringLiteral(" (") + d.commissionLabel() + QLatin1Char(')')});
  return out;
}

QString breakdownTitle(const QString &periodLabel, qsizetype referredCases) {
  return QStringLiteral("Period Breakdown · ") + periodLabel + QStringLiteral(" (") + QString::number(referredCases) +
         QStringLiteral(" referred cases)");
}

QString dailyChipLabel(qsizetype entries) { return QStringLiteral("Day-wise (%1)").arg(entries); }
QString monthlyChipLabel(qsizetype entries) { return QStringLiteral("Monthly (%1)").arg(entries); }

QList<BreakdownChip> breakdownChips(const QList<Json> &summary, const QString &currency) {
  QList<BreakdownChip> out;
  for (const Json &e : summary) {
    // Checked before the append, so the list stops at exactly eight and a ninth entry is not read.
    if (out.size() == kMaxBreakdownChips) break;
    const QString label =
        asStr(jsonAt(e, "label")) + QStringLiteral(" · ") + QString::number(asInt(jsonAt(e, "cases_count"))) +
        QStringLiteral(" case(s) · Bill ") + NumberText::currency(currency, asDouble(jsonAt(e, "bill_total")), 0) +
        QStringLiteral(" · Comm ") + NumberText::currency(currency, asDouble(jsonAt(e, "commission_total")), 0);
    // The whole entry travels with its label, because applyBreakdownEntry() later needs its month
    // or date, which the label may not spell out.
    out.append({label, e});
  }
  return out;
}

LedgerRecords records(qsizetype commissions, qsizetype referredCases) {
  // Commissions take precedence: with 3 commissions and 10 referred cases the commission table
  // shows, and the cases appear only when there are no commissions.
  if (commissions > 0) return LedgerRecords::commissions;
  if (referredCases > 0) return LedgerRecords::referredCases;
  return LedgerRecords::empty;
}

double unpaid(const DoctorCommissionModel &c) { return CommissionMoney::of(c).unpaid; }

SettlementBadge badge(const DoctorCommissionModel &c) {
  // A zero remainder counts as paid whatever the status says, so 300 paid on a commission of 300
  // reads as paid even if the status is still "pending".
  if (c.status == QLatin1String("paid") || unpaid(c) == 0) return SettlementBadge::paid;
  // Any payment is enough for partial: 100 paid of 300 gets this badge under a "pending" status
  // too.
  if (c.status == QLatin1String("partial") || c.paidAmount > 0) return SettlementBadge::partial;
  return SettlementBadge::pending;
}

QString paidTimeText(const QString &stored) {
  const QString t = stored.trimmed();
  // A date alone is left as it is: it says no time of day.
  if (t.size() <= 10 || (t.at(10) != QLatin1Char('T') && t.at(10) != QLatin1Char(' '))) return stored;
  // A zone given in the text is honoured and then converted, so 15:26 UTC reads 20:56 where local
  // time is five and a half hours ahead. Without a zone the time is taken as local already.
  const QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
  // Text that fails to parse goes back exactly as stored, spaces included, rather than as an empty
  // cell.
  if (!at.isValid()) return stored;
  return at.toLocalTime().toString(QStringLiteral("dd MMM yyyy HH:mm"));
}

CommissionRow commissionRow(const DoctorCommissionModel &c, const QString &currency) {
  CommissionRow r;
  r.id = c.id;
  r.doctorId = c.referralDoctorId;
  r.idText = QLatin1Char('#') + QString::number(c.id);
  const QString created = c.createdAt.value_or(QString());
  // The date is cut out as text: "2026-12-16T15:26:00Z" gives "2026-12-16", and a value without a
  // "T" is kept whole.
  r.dateText = created.isEmpty() ? QStringLiteral("—") : created.section(QLatin1Char('T'), 0, 0);
  // The fallback covers an absent name only; a name that is present but empty stays empty.
  r.doctorName = c.doctorName.value_or(QStringLiteral("N/A"));
  r.doctorClinic = nonEmpty(c.doctorClinicHospitalName);
  r.patientName = c.patientName.value_or(QStringLiteral("N/A"));
  r.patientCode = nonEmpty(c.patientCode);
  r.reportNumber = nonEmpty(c.reportNumber);
  r.totalBillText = ledgerMoney(currency, c.totalBillAmount);
  r.rateLabel = c.rateLabel();
  r.fixedRate = c.isFixedRate();
  r.commissionText = ledgerMoney(currency, c.commissionAmount);
  r.paidText = ledgerMoney(currency, c.paidAmount);
  if (c.paymentHistory.size() >= 2) r.paymentsText = QStringLiteral("%1 payments").arg(c.paymentHistory.size());
  const double left = unpaid(c);
  r.unpaidDue = left > 0;
  r.unpaidText = r.unpaidDue ? ledgerMoney(currency, left) : currency + QStringLiteral("0.00");
  r.badge = badge(c);
  r.settledAt = nonEmpty(c.paidAt);
  // Runs after the empty check, since the formatter expects a real value to dereference.
  if (r.settledAt) r.settledAt = paidTimeText(*r.settledAt);
  // The reference depends on the settlement time: without a time it stays none, even if the
  // commission carries one.
  if (r.settledAt) r.settledReference = nonEmpty(c.paymentReference);
  // With 200 left, an earlier payment of 100 gives "Pay Balance" and no payment gives "Pay"; with
  // nothing left there is no button text.
  if (left > 0) r.payText = c.paidAmount > 0 ? QStringLiteral("Pay Balance") : QStringLiteral("Pay");
  // A partial payment is enough for a voucher; the commission need not be settled.
  r.canPrintVoucher = c.paidAmount > 0;
  // Passed on without the "N/A" used for the cell, so that the history dialog can tell an absent
  // name from a real one.
  r.historyName = c.doctorName;
  return r;
}

QList<CommissionRow> commissionRows(const QList<DoctorCommissionModel> &commissions, const QString &currency) {
  QList<CommissionRow> out;
  out.reserve(commissions.size());
  for (const DoctorCommissionModel &c : commissions) out.append(commissionRow(c, currency));
  return out;
}

ReferredCaseRow referredCaseRow(const Json &e, const QString &currency) {
  // Values are matched to ReferredCaseRow's members by position, and all are strings, so a swapped
  // pair would compile and show under the wrong heading.
  return {asStr(jsonAt(e, "created_at")),
          asStr(jsonAt(e, "doctor_name")),
          asStr(jsonAt(e, "patient_name")),
          asStr(jsonAt(e, "report_number")),
          ledgerMoney(currency, asDouble(jsonAt(e, "net_bill"))),
          NumberText::fixed(asDouble(jsonAt(e, "commission_percentage")), 0) + QLatin1Char('%'),
          asStr(jsonAt(e, "payment_status")).toUpper()};
}

QList<ReferredCaseRow> referredCaseRows(const QList<Json> &cases, const QString &currency) {
  QList<ReferredCaseRow> out;
  for (const Json &e : cases) out.append(referredCaseRow(e, currency));
  return out;
}
} // namespace DoctorsLedger

// An absent pay text prints as "-", and the patient and report fields are left out.
void PrintTo(const CommissionRow &r, std::ostream *os) {
  *os << "CommissionRow{" << r.idText.toStdString() << ", " << r.doctorName.toStdString()
      << ", paid=" << r.paidText.toStdString() << ", unpaid=" << r.unpaidText.toStdString()
      << (r.unpaidDue ? " due" : "") << ", badge=" << int(r.badge) << ", pay=" << r.payText.value_or("-").toStdString()
      << ", voucher=" << r.canPrintVoucher << "}";
}
