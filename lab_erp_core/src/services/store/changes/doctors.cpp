// Referral doctors and their payouts: the change rows and their applies.
#include "services/store/changes/store_changes.h"

#include "models/commission_money.h"
#include "services/store/store_operations.h"

namespace StoreChanges {

namespace {

// The payment fields of a payload, read once, so that the ledger row and the commissions it
// touches carry the same mode, reference and notes.
struct Payout {
  double amount = 0;
  QString mode, reference, notes;
  static Payout of(const Json &p) {
    return {asDouble(jsonAt(p, "paid_amount")), asStr(jsonAt(p, "payment_mode")), asStr(jsonAt(p, "payment_reference")),
            asStr(jsonAt(p, "notes"))};
  }
};

// A commission after a payment of `part`: "paid" or "partial" by the
// commission money rule, which also reads the sum's binary noise (0.1 + 0.7
// of 0.8) as paid wherever the figures are shown.
DoctorCommissionModel paidCopy(const DoctorCommissionModel &c, double part, const Payout &pay, const QString &at) {
  DoctorCommissionModel n = c;
  n.paidAmount = c.paidAmount + part;
  // Judged on the copy, after its paid amount was raised; `c` would still show the state before
  // this payment.
  n.status = CommissionMoney::of(n).fullyPaid() ? QStringLiteral("paid") : QStringLiteral("partial");
  // Date, reference and notes describe the latest payment only; earlier ones remain in the payment
  // history.
  n.paidAt = at;
  n.paymentReference = pay.reference;
  n.notes = pay.notes;
  Json e = Json::object();
  // The part this commission took, which may be less than the whole payout in the ledger row.
  e["amount"] = part;
  e["payment_mode"] = jsonText(pay.mode);
  e["payment_reference"] = jsonText(pay.reference);
  e["notes"] = jsonText(pay.notes);
  e["paid_at"] = jsonText(at);
  n.paymentHistory.append(e);
  return n;
}

// The doctor's balance after a payout: paid up by the amount, the pending
// payout down by it by the commission money rule (never below 0, and less
// than half a cent left is nothing left, as for the commissions).
void payDoctor(QList<ReferralDoctorModel> &doctors, qint64 id, double amount) {
  // A doctor who is not cached has no balance to change.
  const qsizetype i = indexOfId(doctors, id);
  if (i < 0) return;
  ReferralDoctorModel d = doctors.at(i);
  d.paidPayout += amount;
  // With 100 pending, a payout of 30 leaves 70 and one of 150 leaves 0. The paid total above rises
  // by the full amount in both cases.
  d.pendingPayout = CommissionMoney::of(d.pendingPayout, amount).unpaid;
  doctors.replace(i, std::move(d));
}

// Turns an empty text into no value, so that value_or() at the callers replaces empty names as
// well as missing ones.
std::optional<QString> nonEmpty(const std::optional<QString> &v) {
  if (v && !v->isEmpty()) return v;
  return std::nullopt;
}

// Fills what both kinds of payout share; the caller adds the ids and the names. The amount is the
// whole payment, even when it is split over several commissions.
DoctorTransactionModel ledgerRow(const Payout &pay, const OfflineContext &context) {
  DoctorTransactionModel row;
  row.commissionStatus = QStringLiteral("PENDING");
  row.amount = pay.amount;
  row.paymentMode = pay.mode;
  row.paymentReference = pay.reference;
  row.notes = pay.notes;
  row.recordedBy = context.recorder;
  row.paidAtFormatted = context.now.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  return row;
}

} // namespace

// Adds a doctor under the local id or edits the cached one; an edit of a doctor who is not cached
// changes nothing.
OfflineResult saveDoctorOffline(StoreLists &lists, const Json &form, const OfflineContext &context) {
  // The local copy takes the active flag that is queued (absent: a new
  // doctor is active, an edit keeps the cached flag), so a doctor saved
  // inactive leaves the referral choices at once.
  const Json &activeFlag = jsonAt(form, "is_active");
  if (!editsRecord(form)) {
    ReferralDoctorModel d;
    d.id = context.localId;
    d.name = asStr(jsonAt(form, "name"));
    d.clinicHospitalName = asNullableStr(jsonAt(form, "clinic_hospital_name"));
    d.phone = asNullableStr(jsonAt(form, "phone"));
    d.email = asNullableStr(jsonAt(form, "email"));
    d.specialization = asNullableStr(jsonAt(form, "specialization"));
    d.bankUpiDetails = asNullableStr(jsonAt(form, "bank_upi_details"));
    d.commissionType = asStr(jsonAt(form, "commission_type"), QStringLiteral("percentage"));
    d.commissionPercentage = asDouble(jsonAt(form, "commission_percentage"));
    d.fixedRatePerTest = asDouble(jsonAt(form, "fixed_rate_per_test"));
    d.isActive = asBool(activeFlag, true);
    lists.doctors.prepend(d);
    return {};
  }
  const qsizetype i = indexOfId(lists.doctors, idIn(form, "id"));
  if (i < 0) return {};
  // Refers into the list and supplies the fallbacks below, so every read of it must come before
  // the replace().
  const ReferralDoctorModel &d = std::as_const(lists.doctors).at(i);
  ReferralDoctorModel n = d;
  n.name = asStr(jsonAt(form, "name"), d.name);
  // For the contact fields an empty text keeps the cached value; a name or commission type that is
  // present replaces the old one even when empty.
  n.clinicHospitalName = givenOr(form, "clinic_hospital_name", d.clinicHospitalName);
  n.phone = givenOr(form, "phone", d.phone);
  n.email = givenOr(form, "email", d.email);
  n.specialization = givenOr(form, "specialization", d.specialization);
  n.bankUpiDetails = givenOr(form, "bank_upi_details", d.bankUpiDetails);
  n.commissionType = asStr(jsonAt(form, "commission_type"), d.commissionType);
  n.commissionPercentage = asDouble(jsonAt(form, "commission_percentage"), d.commissionPercentage);
  n.fixedRatePerTest = asDouble(jsonAt(form, "fixed_rate_per_test"), d.fixedRatePerTest);
  n.isActive = asBool(activeFlag, d.isActive);
  lists.doctors.replace(i, std::move(n));
  return {};
}

// Flips the cached flag without reading a wanted state, so running it twice restores the first
// state.
OfflineResult toggleDoctorOffline(StoreLists &lists, const Json &payload, const OfflineContext &) {
  if (const qsizetype i = indexOfId(lists.doctors, idIn(payload, "doctor_id")); i >= 0)
    lists.doctors[i].isActive = !lists.doctors.at(i).isActive;
  return {};
}

// Only the doctor goes; the cached commissions and ledger rows that carry this id stay.
OfflineResult deleteDoctorApply(StoreLists &lists, const Json &payload, const OfflineContext &) {
  const qint64 id = idIn(payload, "doctor_id");
  lists.doctors.removeIf([id](const ReferralDoctorModel &d) { return d.id == id; });
  return {};
}

// Pays a doctor as a whole: raises the doctor's balance, spreads the amount over the unpaid
// commissions and adds one ledger row. A payout of 100 over unpaid parts of 60, 30 and 50 gives
// 60, 30 and 10, so the third becomes partial.
OfflineResult disburseDoctorOffline(StoreLists &lists, const Json &payload, const OfflineContext &context) {
  const qint64 doctorId = idIn(payload, "doctor_id");
  const Payout pay = Payout::of(payload);
  DoctorTransactionModel row = ledgerRow(pay, context);
  // The payout may cover several commissions, so the row names none of them, and the patient is
  // replaced by a fixed text.
  row.commissionId = 0;
  row.doctorId = doctorId;
  row.doctorName = QStringLiteral("Referral Doctor");
  row.patientName = QStringLiteral("Disbursed (Offline)");
  // For a doctor who is not cached the general name stays, and the row is still written.
  if (const qsizetype i = indexOfId(lists.doctors, doctorId); i >= 0) {
    row.doctorName = lists.doctors.at(i).name;
    row.clinic = lists.doctors.at(i).clinicHospitalName;
  }
  payDoctor(lists.doctors, doctorId, pay.amount);
  // Oldest listed commission first, each up to its unpaid part; a surplus
  // is applied nowhere. Only a commission that takes a part is written.
  double remaining = pay.amount;
  for (qsizetype i = 0; i < lists.commissions.size() && remaining > 0; ++i) {
    // Refers into the list entry that is replaced below; `part` is worked out first and `c` is not
    // read after the replace().
    const DoctorCommissionModel &c = std::as_const(lists.commissions).at(i);
    if (c.referralDoctorId != doctorId) continue;
    const double unpaid = CommissionMoney::of(c).unpaid;
    if (unpaid <= 0) continue;
    const double part = std::min(remaining, unpaid);
    lists.commissions.replace(i, paidCopy(c, part, pay, context.stamp()));
    // With unpaid parts of 140 in all, a payout of 200 ends with 60 left here, while the doctor's
    // paid total and the ledger row show the full 200.
    remaining -= part;
  }
  lists.doctorTransactions.prepend(row);
  return {};
}

// Pays one commission. The full amount goes to it and to its doctor's balance: with 50 unpaid, a
// payment of 80 still raises the paid amount by 80.
OfflineResult disburseCommissionOffline(StoreLists &lists, const Json &payload, const OfflineContext &context) {
  const qint64 commissionId = idIn(payload, "commission_id");
  const Payout pay = Payout::of(payload);
  DoctorTransactionModel row = ledgerRow(pay, context);
  row.commissionId = commissionId;
  // These values stand when the commission is not cached: the ledger row is still added, but no
  // commission or balance changes.
  row.doctorId = 0;
  row.doctorName = QStringLiteral("Referral Doctor");
  row.patientName = QStringLiteral("Patient");
  if (const qsizetype i = indexOfId(lists.commissions, commissionId); i >= 0) {
    // Copied, not referenced: the doctor's id is read again after the entry has been replaced.
    const DoctorCommissionModel c = lists.commissions.at(i);
    row.doctorId = c.referralDoctorId;
    row.doctorName = nonEmpty(c.doctorName).value_or(QStringLiteral("Referral Doctor"));
    row.clinic = c.doctorClinicHospitalName;
    row.patientName = nonEmpty(c.patientName).value_or(QStringLiteral("Patient"));
    row.reportNumber = c.reportNumber;
    lists.commissions.replace(i, paidCopy(c, pay.amount, pay, context.stamp())); // not capped
    payDoctor(lists.doctors, c.referralDoctorId, pay.amount);
  }
  lists.doctorTransactions.prepend(row);
  return {};
}

// clang-format off
const Change addDoctor{.type = StoreOps::Type::saveDoctor, .success = "Doctor Added", .answered = "Doctor saved.",
    .failure = "Save Failed", .offline = "Doctor Added (Offline)", .offlineText = Said::savedForCloud,
    .refetch = Refetch::doctors, .offlineApply = saveDoctorOffline};
// Shares its apply with addDoctor; the form decides whether a doctor is added or edited.
const Change updateDoctor{.type = StoreOps::Type::saveDoctor, .success = "Doctor Updated", .answered = "Doctor saved.",
    .failure = "Save Failed", .offline = "Doctor Updated (Offline)", .offlineText = Said::savedForCloud,
    .refetch = Refetch::doctors, .offlineApply = saveDoctorOffline};
// Names no answer apply: the doctors are fetched again instead, so the flip is made only offline.
const Change toggleDoctorStatus{.type = StoreOps::Type::toggleDoctorStatus, .success = "Doctor Status Updated",
    .answered = "Doctor status updated.", .failure = "Status Update Failed", .offline = "Doctor Status Updated (Offline)",
    .offlineText = Said::switchedLocally, .refetch = Refetch::doctors, .offlineApply = toggleDoctorOffline};
// The one row here without a refetch: the payload's id is enough for the same removal on both
// sides.
const Change deleteDoctor{.type = StoreOps::Type::deleteDoctor, .success = "Doctor Deleted",
    .answered = "Referral doctor deleted.", .failure = "Delete Failed", .offline = "Doctor Deleted (Offline)",
    .offlineText = Said::deletedLocally, .answerApply = sameOnAnswer<deleteDoctorApply>,
    .offlineApply = deleteDoctorApply};
// The split over the commissions is worked out locally only for the offline case; after an answer
// the figures come from the refetch.
const Change disburseDoctor{.type = StoreOps::Type::disburseDoctor, .success = "Commission Payout Saved",
    .answered = "Commission payout recorded.", .failure = "Save Failed", .offline = "Commission Payout Saved (Offline)",
    .offlineText = Said::savedForCloud, .refetch = Refetch::doctors, .offlineApply = disburseDoctorOffline};
const Change disburseCommission{.type = StoreOps::Type::disburseSingleCommission,
    .success = "Commission Payment Recorded", .answered = "Commission payment recorded.", .failure = "Payment Failed",
    .offline = "Commission Payment Recorded (Offline)",
    .offlineText = "Payment recorded locally on computer. Queued for cloud sync.", .refetch = Refetch::doctors,
    .offlineApply = disburseCommissionOffline};
// clang-format on

} // namespace StoreChanges
