#pragma once
// The commission ledger as values: the period chips, the settlement statuses
// and doctors of the two drop-downs, the breakdown, and the row values of
// the commission and referred-case tables. All of it is computed from the
// page state and the store's lists at each refresh; the server computes the
// amounts, statuses, summaries and period label, the page only shows them.
#include "models/doctor_records.h"
#include "models/json.h"
#include "pages/doctors/doctors_screen_state.h"

#include <QList>
#include <QString>
#include <optional>

struct LedgerChoice {
  QString key;
  QString label;
  bool operator==(const LedgerChoice &) const = default;
};

struct LedgerDoctorChoice {
  std::optional<qint64> doctorId; // none: all doctors
  QString label;
  bool operator==(const LedgerDoctorChoice &) const = default;
};

// PAID before PARTIAL before PENDING: a "paid" status wins over what the
// amounts say, so a row may read PAID beside a red unpaid amount.
enum class SettlementBadge { paid, partial, pending };

struct CommissionRow {
  qint64 id = 0;
  qint64 doctorId = 0;
  QString idText;     // "#70"
  QString dateText;   // the date of created_at, or "—"
  QString doctorName; // "N/A" when absent
  std::optional<QString> doctorClinic;
  QString patientName; // "N/A" when absent
  std::optional<QString> patientCode;
  std::optional<QString> reportNumber; // none: "—" in place of the chip
  QString totalBillText;
  QString rateLabel;
  bool fixedRate = false;
  QString commissionText;
  QString paidText;
  std::optional<QString> paymentsText; // "3 payments" from two payments up
  QString unpaidText;
  bool unpaidDue = false; // red when due, grey "0.00" otherwise
  SettlementBadge badge = SettlementBadge::pending;
  std::optional<QString> settledAt;
  std::optional<QString> settledReference;
  std::optional<QString> payText; // "Pay", "Pay Balance", or none when nothing is unpaid
  bool canPrintVoucher = false;
  // The name the payout history opens with; none gives its default.
  std::optional<QString> historyName;

  bool operator==(const CommissionRow &) const = default;
};

struct ReferredCaseRow {
  QString dateText;
  QString doctorName;
  QString patientName;
  QString reportNumber;
  QString netBillText;
  QString rateText;
  QString statusText;
  bool operator==(const ReferredCaseRow &) const = default;
};

struct BreakdownChip {
  QString label;
  Json entry; // what a tap hands to DoctorsScreenState::applyBreakdownEntry
  bool operator==(const BreakdownChip &) const = default;
};

// Which of the three bodies the records area shows.
enum class LedgerRecords { commissions, referredCases, empty };

namespace DoctorsLedger {
inline constexpr int kMaxBreakdownChips = 8;

// The nine period chips in order, their labels following the state.
QList<LedgerChoice> periodChips(const DoctorsScreenState &state);
// The five settlement statuses.
const QList<LedgerChoice> &statusChoices();
// "— All Referral Doctors —", then "name (commission label)" per doctor.
QList<LedgerDoctorChoice> doctorChoices(const QList<ReferralDoctorModel> &doctors);

// "Period Breakdown · <label> (<n> referred cases)".
QString breakdownTitle(const QString &periodLabel, qsizetype referredCases);
QString dailyChipLabel(qsizetype entries);
QString monthlyChipLabel(qsizetype entries);
// The first eight entries of the chosen summary.
QList<BreakdownChip> breakdownChips(const QList<Json> &summary, const QString &currency);

LedgerRecords records(qsizetype commissions, qsizetype referredCases);
SettlementBadge badge(const DoctorCommissionModel &commission);
// commission − paid, never below 0.
double unpaid(const DoctorCommissionModel &commission);
// A payment time as the ledger and the payout dialog show it. A time stamp
// (the store's own for a payment made offline, or a server's in ISO form)
// reads "16 Dec 2026 20:56" in local time, like the times the server
// writes for people; any other text is shown as it is.
QString paidTimeText(const QString &stored);
CommissionRow commissionRow(const DoctorCommissionModel &commission, const QString &currency);
QList<CommissionRow> commissionRows(const QList<DoctorCommissionModel> &commissions, const QString &currency);
ReferredCaseRow referredCaseRow(const Json &entry, const QString &currency);
QList<ReferredCaseRow> referredCaseRows(const QList<Json> &cases, const QString &currency);
} // namespace DoctorsLedger

void PrintTo(const CommissionRow &row, std::ostream *os);
