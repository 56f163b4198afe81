/*
 * Reads and writes referral doctors, their commissions and the payouts made on them, and words
 * commission rates for display. The three record types each have a template reader shared by
 * fromJson() and simdjson input, with toJson() writing the same keys back. The payout overview,
 * DoctorTransactionData, is read from the program's own tree only and builds its rows from
 * DoctorTransactionModel. Amounts, totals and statuses are taken from the JSON as they stand;
 * nothing is recalculated while reading. Both rate labels rest on the same small helpers, so a
 * doctor and a commission show a rate in the same form.
 */
#include "models/doctor_records.h"

#include "models/fast_json.h"
#include "models/json_view.h"

#include "models/number_text.h"
#include "models/record_io.h"

using recordio::nestedObject;

namespace {
// The one place that decides between the two kinds of commission. The comparison is exact and
// case-sensitive, so any other text, an empty one included, is treated as a percentage.
bool isFixed(const QString &type) { return type == QLatin1String("fixed_per_test"); }

// Percentages show one decimal unless whole, amounts per test two.
QString percentText(double v) { return NumberText::wholeOrFixed(v, 1) + QLatin1Char('%'); }
// A rate of 50 reads "₹50/test" and one of 12.5 reads "₹12.50/test".
QString perTestText(double v) { return QStringLiteral("₹") + NumberText::wholeOrFixed(v, 2) + QStringLiteral("/test"); }
} // namespace

// ---- ReferralDoctorModel ---------------------------------------------------

template <typename V> ReferralDoctorModel ReferralDoctorModel::read(const V &value) {
  const auto j = fieldsOf(value);
  ReferralDoctorModel d;
  d.id = asInt(jsonAt(j, "id"));
  d.name = asStr(jsonAt(j, "name"));
  d.clinicHospitalName = asNullableStr(jsonAt(j, "clinic_hospital_name"));
  d.phone = asNullableStr(jsonAt(j, "phone"));
  d.email = asNullableStr(jsonAt(j, "email"));
  d.specialization = asNullableStr(jsonAt(j, "specialization"));
  // With this fallback a doctor without a commission type is labelled by percentage, in line with
  // isFixed().
  d.commissionType = asStr(jsonAt(j, "commission_type"), QStringLiteral("percentage"));
  // Both rates are read whatever the type is, so the one not in use survives a read and a later
  // toJson().
  d.commissionPercentage = asDouble(jsonAt(j, "commission_percentage"));
  d.fixedRatePerTest = asDouble(jsonAt(j, "fixed_rate_per_test"));
  d.bankUpiDetails = asNullableStr(jsonAt(j, "bank_upi_details"));
  d.isActive = asBool(jsonAt(j, "is_active"), true);
  d.commissionsCount = asInt(jsonAt(j, "commissions_count"));
  // The three payout figures are independent inputs. Nothing here checks that paid and pending add
  // up to earned.
  d.totalEarned = asDouble(jsonAt(j, "total_earned"));
  d.paidPayout = asDouble(jsonAt(j, "paid_payout"));
  d.pendingPayout = asDouble(jsonAt(j, "pending_payout"));
  return d;
}

ReferralDoctorModel ReferralDoctorModel::fromJson(const Json &j) { return read(JsonRef(j)); }

// Amounts are written as plain numbers and the type as its raw text, not as the label, so that
// reading the result again finds the values it needs.
Json ReferralDoctorModel::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["name"] = jsonText(name);
  j["clinic_hospital_name"] = jsonNullableText(clinicHospitalName);
  j["phone"] = jsonNullableText(phone);
  j["email"] = jsonNullableText(email);
  j["specialization"] = jsonNullableText(specialization);
  j["commission_type"] = jsonText(commissionType);
  j["commission_percentage"] = commissionPercentage;
  j["fixed_rate_per_test"] = fixedRatePerTest;
  j["bank_upi_details"] = jsonNullableText(bankUpiDetails);
  j["is_active"] = isActive;
  j["commissions_count"] = commissionsCount;
  j["total_earned"] = totalEarned;
  j["paid_payout"] = paidPayout;
  j["pending_payout"] = pendingPayout;
  return j;
}

bool ReferralDoctorModel::isFixedRate() const { return isFixed(commissionType); }

// Shows just the rate that the type selects. A "fixed_per_test" doctor with a rate of 25 and a
// percentage of 10 reads "₹25/test"; under any other type the same doctor reads "10%".
QString ReferralDoctorModel::commissionLabel() const {
  return isFixedRate() ? perTestText(fixedRatePerTest) : percentText(commissionPercentage);
}

// ---- DoctorCommissionModel -------------------------------------------------

template <typename V> DoctorCommissionModel DoctorCommissionModel::read(const V &value) {
  const auto j = fieldsOf(value);
  DoctorCommissionModel c;
  c.id = asInt(jsonAt(j, "id"));
  c.referralDoctorId = asInt(jsonAt(j, "referral_doctor_id"));
  // The doctor's details come as a nested object and are flattened into doctor... fields. Only the
  // three texts read here are kept, so other keys of that object do not come back in toJson().
  const auto doctor = nestedObject(j, "doctor");
  c.doctorName = asNullableStr(jsonAt(doctor, "name"));
  c.doctorClinicHospitalName = asNullableStr(jsonAt(doctor, "clinic_hospital_name"));
  c.doctorBankUpiDetails = asNullableStr(jsonAt(doctor, "bank_upi_details"));
  const auto patient = nestedObject(j, "patient");
  c.patientName = asNullableStr(jsonAt(patient, "name"));
  // Inside the patient object "patient_id" is read as text, unlike the numeric key of the same
  // name in a sample record.
  c.patientCode = asNullableStr(jsonAt(patient, "patient_id"));
  c.diagnosticReportId = asNullableInt(jsonAt(j, "diagnostic_report_id"));
  c.reportNumber = asNullableStr(jsonAt(nestedObject(j, "report"), "report_number"));
  c.totalBillAmount = asDouble(jsonAt(j, "total_bill_amount"));
  c.commissionType = asStr(jsonAt(j, "commission_type"), QStringLiteral("percentage"));
  c.commissionPercentage = asDouble(jsonAt(j, "commission_percentage"));
  const auto rate = jsonAt(j, "commission_rate");
  // Needs commissionPercentage to be read already. A record with a percentage of 12.5 and no
  // commission_rate gets a rate of 12.5, while an explicit rate of 0 stays 0 and is dealt with in
  // rateLabel().
  c.commissionRate = rate.is_null() ? c.commissionPercentage : asDouble(rate);
  // A record without a count stands for one test, but a count of 0 in the JSON is kept as 0.
  c.testsCount = asInt(jsonAt(j, "tests_count"), 1);
  c.commissionAmount = asDouble(jsonAt(j, "commission_amount"));
  c.paidAmount = asDouble(jsonAt(j, "paid_amount"));
  // Kept as delivered and not compared with the amounts. CommissionMoney works out its own status
  // from commissionAmount and paidAmount, so the two texts come from different sources.
  c.status = asStr(jsonAt(j, "status"), QStringLiteral("pending"));
  c.paidAt = asNullableStr(jsonAt(j, "paid_at"));
  c.createdAt = asNullableStr(jsonAt(j, "created_at"));
  c.paymentReference = asNullableStr(jsonAt(j, "payment_reference"));
  c.notes = asNullableStr(jsonAt(j, "notes"));
  const auto history = jsonAt(j, "payment_history");
  // A missing or null history leaves the list empty. Any other value that is not a list throws,
  // which abandons the whole record rather than dropping its payments silently.
  if (!history.is_null()) {
    if (!history.is_array()) throw RecordFormatError(QStringLiteral("payment_history must be a list"));
    // Entries are kept as JSON without picking out fields, so keys unknown to this code survive a
    // later toJson(). The copy gives the record its own tree, whichever value type it was read
    // from.
    for (const auto e : history) c.paymentHistory.append(jsonCopy(asMap(e)));
  }
  return c;
}

DoctorCommissionModel DoctorCommissionModel::fromJson(const Json &j) { return read(JsonRef(j)); }

Json DoctorCommissionModel::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["referral_doctor_id"] = referralDoctorId;
  // Regroups the flattened texts under "doctor", "patient" and "report", where the reader looks
  // for them. These objects are written even when their texts are unset.
  j["doctor"] = Json{{"name", jsonNullableText(doctorName)},
                     {"clinic_hospital_name", jsonNullableText(doctorClinicHospitalName)},
                     {"bank_upi_details", jsonNullableText(doctorBankUpiDetails)}};
  j["patient"] = Json{{"name", jsonNullableText(patientName)}, {"patient_id", jsonNullableText(patientCode)}};
  j["report"] = Json{{"report_number", jsonNullableText(reportNumber)}};
  j["diagnostic_report_id"] = jsonNullableInt(diagnosticReportId);
  j["total_bill_amount"] = totalBillAmount;
  j["commission_type"] = jsonText(commissionType);
  // Writes the rate in effect after reading. A record that came without commission_rate now
  // carries its percentage under that key too, and a later read takes it from there.
  j["commission_rate"] = commissionRate;
  j["tests_count"] = testsCount;
  j["commission_percentage"] = commissionPercentage;
  j["commission_amount"] = commissionAmount;
  j["paid_amount"] = paidAmount;
  j["status"] = jsonText(status);
  j["paid_at"] = jsonNullableText(paidAt);
  j["created_at"] = jsonNullableText(createdAt);
  j["payment_reference"] = jsonNullableText(paymentReference);
  j["notes"] = jsonNullableText(notes);
  // Starting from an empty array makes a record without payments write [] rather than null; the
  // reader accepts both.
  Json history = Json::array();
  for (const auto &e : paymentHistory) history.push_back(e);
  j["payment_history"] = std::move(history);
  return j;
}

bool DoctorCommissionModel::isFixedRate() const { return isFixed(commissionType); }

QString DoctorCommissionModel::rateLabel() const {
  if (isFixedRate()) {
    // Counts below 1 are shown as 1 and the stored value is left alone. With a rate of 25, both 0
    // tests and 1 test read "₹25/test (1)".
    const qint64 tests = testsCount < 1 ? 1 : testsCount;
    // The number in brackets is the test count; the rate is not multiplied by it. A rate of 25 for
    // 3 tests reads "₹25/test (3)".
    return perTestText(commissionRate) + QStringLiteral(" (") + QString::number(tests) + QLatin1Char(')');
  }
  // A rate of 0 or less gives way to the percentage: rate 0 with percentage 10 reads "10%". The
  // fixed-rate branch above has no such substitute and shows the rate as it is.
  return percentText(commissionRate > 0.0 ? commissionRate : commissionPercentage);
}

// ---- DoctorTransactionModel ------------------------------------------------

template <typename V> DoctorTransactionModel DoctorTransactionModel::read(const V &value) {
  const auto j = fieldsOf(value);
  DoctorTransactionModel t;
  t.commissionId = asInt(jsonAt(j, "commission_id"));
  t.doctorId = asInt(jsonAt(j, "doctor_id"));
  // Unlike a commission, a payout row is flat, with doctor, patient and report details under keys
  // of their own. Display texts such as "Doctor", "N/A" and "-" stand in for missing values and
  // are written back by toJson() like real ones.
  t.doctorName = asStr(jsonAt(j, "doctor_name"), QStringLiteral("Doctor"));
  t.clinic = asNullableStr(jsonAt(j, "clinic"));
  t.patientName = asStr(jsonAt(j, "patient_name"), QStringLiteral("N/A"));
  t.patientPid = asNullableStr(jsonAt(j, "patient_pid"));
  t.reportId = asNullableInt(jsonAt(j, "report_id"));
  t.reportNumber = asNullableStr(jsonAt(j, "report_number"));
  t.reportUrl = asNullableStr(jsonAt(j, "report_url"));
  t.totalBillAmount = asDouble(jsonAt(j, "total_bill_amount"));
  t.commissionAmount = asDouble(jsonAt(j, "commission_amount"));
  t.commissionPaid = asDouble(jsonAt(j, "commission_paid"));
  t.commissionUnpaid = asDouble(jsonAt(j, "commission_unpaid"));
  // Upper case here, whereas a commission's fallback is "pending". A case-sensitive comparison
  // between the two records' statuses would not match.
  t.commissionStatus = asStr(jsonAt(j, "commission_status"), QStringLiteral("PENDING"));
  // The amount of this one payout; commissionPaid and commissionUnpaid above are separate figures
  // for the commission and are not derived from it.
  t.amount = asDouble(jsonAt(j, "amount"));
  t.paymentMode = asStr(jsonAt(j, "payment_mode"), QStringLiteral("Cash"));
  t.paymentReference = asNullableStr(jsonAt(j, "payment_reference"));
  t.notes = asNullableStr(jsonAt(j, "notes"));
  t.recordedBy = asNullableStr(jsonAt(j, "recorded_by"));
  t.paidAtFormatted = asStr(jsonAt(j, "paid_at_formatted"), QStringLiteral("-"));
  return t;
}

DoctorTransactionModel DoctorTransactionModel::fromJson(const Json &j) { return read(JsonRef(j)); }

// Keeps the flat layout of the reader, so a row must not be given the nested objects that
// DoctorCommissionModel writes.
Json DoctorTransactionModel::toJson() const {
  Json j = Json::object();
  j["commission_id"] = commissionId;
  j["doctor_id"] = doctorId;
  j["doctor_name"] = jsonText(doctorName);
  j["clinic"] = jsonNullableText(clinic);
  j["patient_name"] = jsonText(patientName);
  j["patient_pid"] = jsonNullableText(patientPid);
  j["report_id"] = jsonNullableInt(reportId);
  j["report_number"] = jsonNullableText(reportNumber);
  j["report_url"] = jsonNullableText(reportUrl);
  j["total_bill_amount"] = totalBillAmount;
  j["commission_amount"] = commissionAmount;
  j["commission_paid"] = commissionPaid;
  j["commission_unpaid"] = commissionUnpaid;
  j["commission_status"] = jsonText(commissionStatus);
  j["amount"] = amount;
  j["payment_mode"] = jsonText(paymentMode);
  j["payment_reference"] = jsonNullableText(paymentReference);
  j["notes"] = jsonNullableText(notes);
  j["recorded_by"] = jsonNullableText(recordedBy);
  j["paid_at_formatted"] = jsonText(paidAtFormatted);
  return j;
}

// ---- DoctorTransactionData -------------------------------------------------

DoctorTransactionData DoctorTransactionData::fromJson(const Json &j) {
  DoctorTransactionData d;
  d.scopeName = asStr(jsonAt(j, "scope_name"), QStringLiteral("All Referral Doctors"));
  // Both ids may be unset, in which case the fallback scope name speaks for all doctors.
  d.doctorId = asNullableInt(jsonAt(j, "doctor_id"));
  d.commissionId = asNullableInt(jsonAt(j, "commission_id"));
  const Json &summary = nestedObject(j, "summary");
  // The totals come from the "summary" object and are not added up from the rows, so
  // transactionCount is a figure of its own and need not equal the length of the list.
  d.totalCommission = asDouble(jsonAt(summary, "total_commission"));
  d.totalPaid = asDouble(jsonAt(summary, "total_paid"));
  d.totalUnpaid = asDouble(jsonAt(summary, "total_unpaid"));
  d.transactionCount = asInt(jsonAt(summary, "transaction_count"));
  d.transactions = recordio::strictList<DoctorTransactionModel>(jsonAt(j, "transactions"), "transactions");
  return d;
}

// ---- test output -----------------------------------------------------------

void PrintTo(const ReferralDoctorModel &r, std::ostream *os) { printRecordJson(r.toJson(), os); }
void PrintTo(const DoctorCommissionModel &r, std::ostream *os) { printRecordJson(r.toJson(), os); }
void PrintTo(const DoctorTransactionModel &r, std::ostream *os) { printRecordJson(r.toJson(), os); }

// Assembles the JSON from the keys that fromJson() reads, including the nested summary, so a
// failed test shows the totals beside the rows.
void PrintTo(const DoctorTransactionData &r, std::ostream *os) {
  Json j = Json::object();
  j["scope_name"] = jsonText(r.scopeName);
  j["doctor_id"] = jsonNullableInt(r.doctorId);
  j["commission_id"] = jsonNullableInt(r.commissionId);
  j["summary"] = Json{{"total_commission", r.totalCommission},
                      {"total_paid", r.totalPaid},
                      {"total_unpaid", r.totalUnpaid},
                      {"transaction_count", r.transactionCount}};
  j["transactions"] = recordio::writeList(r.transactions);
  printRecordJson(j, os);
}

// The readers exist for the program's own tree and for simdjson documents.
template ReferralDoctorModel ReferralDoctorModel::read(const JsonRef &);
// Other files can link only against these versions, since the template bodies are in this file.
// DoctorTransactionData is absent because its reader is an ordinary function.
template ReferralDoctorModel ReferralDoctorModel::read(const SimdValue &);
template DoctorCommissionModel DoctorCommissionModel::read(const JsonRef &);
template DoctorCommissionModel DoctorCommissionModel::read(const SimdValue &);
template DoctorTransactionModel DoctorTransactionModel::read(const JsonRef &);
template DoctorTransactionModel DoctorTransactionModel::read(const SimdValue &);
