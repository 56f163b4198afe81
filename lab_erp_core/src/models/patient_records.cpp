/*
 * Turns patients, diagnostic reports and report lines from JSON into records and back, and derives
 * the texts and sums shown from them. One templated read per record serves both the program's own
 * JSON tree and simdjson documents; the report's read calls the patient's read and, through
 * lenientList, the line's. Missing values become defaults or unset optionals, so a reader of these
 * records rarely needs to know what the source left out. The writers mirror the readers key by
 * key, except for a few values taken from nested objects that are read but not written back. A
 * changed record is made by copyWith, which leaves the original as it was, and money is worked out
 * from the stored amounts on each call.
 */
#include "models/patient_records.h"

#include "models/fast_json.h"
#include "models/json_view.h"

#include "models/record_io.h"
#include "models/text_util.h"

using recordio::nestedObject;
using recordio::putWhenSet;

namespace {
// Tests whether a change is given, not what it is, so a given false, 0 or empty text does replace
// the old value. ReportChanges relies on this: showReportComments set to false switches the
// comments off, while unset leaves them alone.
template <typename T> void keep(T &field, const std::optional<T> &v) {
  if (v) field = *v;
}
// Taken for optional fields, where the overload above cannot deduce one T for both arguments. An
// unset change means "keep", so there is no way to pass "make this field unset" through it.
template <typename T> void keep(std::optional<T> &field, const std::optional<T> &v) {
  if (v) field = v;
}
// Neither template fits an OptionalText field with an optional QString change, since T would have
// to be two types at once, so this pair needs an overload of its own. The assignment gives the
// field a new or shared box and leaves the box of the copied record untouched.
void keep(OptionalText &field, const std::optional<QString> &v) {
  if (v) field = *v;
}

// Key absent: true. Key present: asBool of its value, so an explicit null is
// false.
template <typename O> bool presentFlag(const O &j, std::string_view key) {
  // Contains is asked only of an object; a value of another kind gives true, the same default the
  // report's two flags have in the struct.
  if (!j.is_object()) return true;
  return j.contains(key) ? asBool(jsonAt(j, key)) : true;
}
} // namespace

// ---- PatientModel ---------------------------------------------------------

template <typename V> PatientModel PatientModel::read(const V &value) {
  // All lookups below go through this view of the value, whichever JSON source it came from. The
  // fallback texts repeat the member defaults in the header, so a record read from an empty object
  // equals a freshly made one only while both places agree; change them together.
  const auto j = fieldsOf(value);
  PatientModel p;
  p.id = asInt(jsonAt(j, "id"));
  p.patientId = asStr(jsonAt(j, "patient_id"), QStringLiteral("UHID-PENDING"));
  p.title = asNullableStr(jsonAt(j, "title"));
  p.name = asStr(jsonAt(j, "name"));
  p.age = asInt(jsonAt(j, "age"));
  p.ageUnit = asStr(jsonAt(j, "age_unit"), QStringLiteral("Years"));
  p.ageYears = asNullableInt(jsonAt(j, "age_years"));
  p.ageMonths = asNullableInt(jsonAt(j, "age_months"));
  p.ageDays = asNullableInt(jsonAt(j, "age_days"));
  p.gender = asStr(jsonAt(j, "gender"), QStringLiteral("Male"));
  p.phone = asNullableStr(jsonAt(j, "phone"));
  p.email = asNullableStr(jsonAt(j, "email"));
  p.address = asNullableStr(jsonAt(j, "address"));
  p.area = asNullableStr(jsonAt(j, "area"));
  p.tpa = asNullableStr(jsonAt(j, "tpa"));
  p.hospitalName = asNullableStr(jsonAt(j, "hospital_name"));
  p.idProofType = asNullableStr(jsonAt(j, "id_proof_type"));
  p.idProofNumber = asNullableStr(jsonAt(j, "id_proof_number"));
  p.husbandName = asNullableStr(jsonAt(j, "husband_name"));
  p.referredBy = asNullableStr(jsonAt(j, "referred_by"));
  p.formattedReferredBy = asNullableStr(jsonAt(j, "formatted_referred_by"));
  p.branchId = asNullableInt(jsonAt(j, "branch_id"));
  // A branch that is not an object counts as absent and leaves the name unset. toJson writes only
  // branch_id, so a patient written and read back loses this name, and since == compares it, the
  // two are then unequal.
  p.branchName = asNullableStr(jsonAt(nestedObject(j, "branch"), "name"));
  p.reportsCount = asInt(jsonAt(j, "reports_count"));
  p.createdAt = asNullableStr(jsonAt(j, "created_at"));
  return p;
}

PatientModel PatientModel::fromJson(const Json &j) { return read(JsonRef(j)); }

// Unset values are written in two ways: keys assigned directly are present in every record, while
// putWhenSet leaves the key out altogether. Which way a key takes is part of the written form, so
// moving a field from one to the other changes what readers of the JSON find.
Json PatientModel::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["patient_id"] = jsonText(patientId);
  putWhenSet(j, "title", title);
  j["name"] = jsonText(name);
  j["age"] = age;
  j["age_unit"] = jsonText(ageUnit);
  putWhenSet(j, "age_years", ageYears);
  putWhenSet(j, "age_months", ageMonths);
  putWhenSet(j, "age_days", ageDays);
  j["gender"] = jsonText(gender);
  j["phone"] = jsonNullableText(phone);
  j["email"] = jsonNullableText(email);
  j["address"] = jsonNullableText(address);
  putWhenSet(j, "area", area);
  putWhenSet(j, "tpa", tpa);
  putWhenSet(j, "hospital_name", hospitalName);
  putWhenSet(j, "id_proof_type", idProofType);
  putWhenSet(j, "id_proof_number", idProofNumber);
  putWhenSet(j, "husband_name", husbandName);
  j["referred_by"] = jsonNullableText(referredBy);
  putWhenSet(j, "formatted_referred_by", formattedReferredBy);
  j["branch_id"] = jsonNullableInt(branchId);
  j["reports_count"] = reportsCount;
  j["created_at"] = jsonNullableText(createdAt);
  return j;
}

// The age and its split parts are changed independently, and ageDisplay prefers the parts. With
// ageYears 5, a change of age alone to 6 still displays "5 Y", so a caller changing the age has to
// give the parts as well. A part cannot be unset here, but giving 0 takes it out of the display.
PatientModel PatientModel::copyWith(const PatientChanges &c) const {
  PatientModel p = *this;
  keep(p.name, c.name);
  keep(p.age, c.age);
  keep(p.ageUnit, c.ageUnit);
  keep(p.gender, c.gender);
  keep(p.title, c.title);
  keep(p.ageYears, c.ageYears);
  keep(p.ageMonths, c.ageMonths);
  keep(p.ageDays, c.ageDays);
  keep(p.phone, c.phone);
  keep(p.address, c.address);
  keep(p.area, c.area);
  keep(p.tpa, c.tpa);
  keep(p.hospitalName, c.hospitalName);
  keep(p.idProofType, c.idProofType);
  keep(p.idProofNumber, c.idProofNumber);
  keep(p.husbandName, c.husbandName);
  keep(p.referredBy, c.referredBy);
  return p;
}

// An empty name gives an empty text even when a title is set, so a title never stands alone. The
// prefix test ignores case and the name keeps its own spelling: title "Mr." with name "Rao" gives
// "Mr. Rao", with name "mr. Rao" it gives "mr. Rao".
QString PatientModel::displayName() const {
  const QString n = unicodeTrim(name);
  const QString t = unicodeTrim(title.value_or(QString()));
  if (t.isEmpty() || n.isEmpty()) return n;
  if (n.toLower().startsWith(t.toLower())) return n;
  return t + QLatin1Char(' ') + n;
}

// Parts that are unset, zero or negative are left out: 5 years, 0 months and 12 days give "5 Y 12
// D". Only when no part remains does the plain age appear, so age 40 with unit "Years" gives "40
// Years". A comparison with value_or(0) passes only for a set part, which is what allows the *
// after it.
QString PatientModel::ageDisplay() const {
  QStringList parts;
  if (ageYears.value_or(0) > 0) parts << QString::number(*ageYears) + QStringLiteral(" Y");
  if (ageMonths.value_or(0) > 0) parts << QString::number(*ageMonths) + QStringLiteral(" M");
  if (ageDays.value_or(0) > 0) parts << QString::number(*ageDays) + QStringLiteral(" D");
  if (!parts.isEmpty()) return parts.join(QLatin1Char(' '));
  return QString::number(age) + QLatin1Char(' ') + ageUnit;
}

// ---- DiagnosticReportItemModel -------------------------------------------

template <typename V> DiagnosticReportItemModel DiagnosticReportItemModel::read(const V &value) {
  const auto j = fieldsOf(value);
  DiagnosticReportItemModel it;
  it.id = asInt(jsonAt(j, "id"));
  it.diagnosticReportId = asInt(jsonAt(j, "diagnostic_report_id"));
  it.testCatalogId = asNullableInt(jsonAt(j, "test_catalog_id"));
  it.testName = asStr(jsonAt(j, "test_name"));
  it.testCode = asNullableStr(jsonAt(j, "test_code"));
  it.category = asNullableStr(jsonAt(j, "category"));
  // With a nested catalogue object its keys win outright, even missing ones;
  // only without it are the flat copies of the written form read.
  const auto catalog = jsonAt(j, "test_catalog");
  if (catalog.is_object()) {
    it.catalogName = asNullableStr(jsonAt(catalog, "name"));
    it.catalogCode = asNullableStr(jsonAt(catalog, "code"));
    it.catalogCategory = asNullableStr(jsonAt(catalog, "category"));
    it.catalogDescription = asNullableStr(jsonAt(catalog, "description"));
    it.catalogLowDescription = asNullableStr(jsonAt(catalog, "low_description"));
    it.catalogHighDescription = asNullableStr(jsonAt(catalog, "high_description"));
    const auto price = jsonAt(catalog, "price");
    // A null price leaves catalogPrice unset instead of 0. The choice of price further down treats
    // the two alike, but == and PrintTo tell them apart.
    if (!price.is_null()) it.catalogPrice = asDouble(price);
  } else {
    // The flat form carries no catalogue price, and catalogPrice stays unset here. Nothing is lost
    // for the bill: a line that took 250 from the catalogue on its first read was written with
    // price 250, which now counts as its own.
    it.catalogName = asNullableStr(jsonAt(j, "test_catalog_name"));
    it.catalogCode = asNullableStr(jsonAt(j, "test_catalog_code"));
    it.catalogCategory = asNullableStr(jsonAt(j, "test_catalog_category"));
    it.catalogDescription = asNullableStr(jsonAt(j, "test_catalog_description"));
    it.catalogLowDescription = asNullableStr(jsonAt(j, "test_catalog_low_description"));
    it.catalogHighDescription = asNullableStr(jsonAt(j, "test_catalog_high_description"));
  }
  it.sampleType = asNullableStr(jsonAt(j, "sample_type"));
  it.method = asNullableStr(jsonAt(j, "method"));
  // A line without a positive price of its own takes the catalogue's price;
  // a negative catalogue price is not taken either, so no line ever carries a
  // negative price into a bill.
  const double own = asDouble(jsonAt(j, "price"));
  const double fromCatalog = it.catalogPrice.value_or(0.0);
  // Has to follow the catalogue block, which sets catalogPrice. With a catalogue price of 250, an
  // own price of 300 stays 300, while 0 or -5 becomes 250; with own 0 and a catalogue price of -10
  // the result is 0.
  it.price = own > 0.0 ? own : (fromCatalog > 0.0 ? fromCatalog : 0.0);
  it.resultValue = asNullableStr(jsonAt(j, "result_value"));
  it.units = asNullableStr(jsonAt(j, "units"));
  it.referenceRange = asNullableStr(jsonAt(j, "reference_range"));
  it.isAbnormal = asBool(jsonAt(j, "is_abnormal"));
  it.remarks = asNullableStr(jsonAt(j, "remarks"));
  return it;
}

DiagnosticReportItemModel DiagnosticReportItemModel::fromJson(const Json &j) { return read(JsonRef(j)); }

// Catalogue texts go out under flat test_catalog_ keys and no nested test_catalog object is
// written, so reading the result back takes the flat branch of read. A new catalogue text needs
// its key in both branches there and here.
Json DiagnosticReportItemModel::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["diagnostic_report_id"] = diagnosticReportId;
  j["test_catalog_id"] = jsonNullableInt(testCatalogId);
  j["test_name"] = jsonText(testName);
  j["test_code"] = jsonNullableText(testCode);
  j["category"] = jsonNullableText(category);
  putWhenSet(j, "test_catalog_name", catalogName);
  putWhenSet(j, "test_catalog_code", catalogCode);
  putWhenSet(j, "test_catalog_category", catalogCategory);
  putWhenSet(j, "test_catalog_description", catalogDescription);
  putWhenSet(j, "test_catalog_low_description", catalogLowDescription);
  putWhenSet(j, "test_catalog_high_description", catalogHighDescription);
  j["sample_type"] = jsonNullableText(sampleType);
  j["method"] = jsonNullableText(method);
  j["price"] = price;
  j["result_value"] = jsonNullableText(resultValue);
  j["units"] = jsonNullableText(units);
  j["reference_range"] = jsonNullableText(referenceRange);
  j["is_abnormal"] = isAbnormal;
  j["remarks"] = jsonNullableText(remarks);
  return j;
}

// Unlike the two texts, the abnormal flag has no "keep" value: it is replaced on every call, so a
// caller changing only the remarks passes the current flag. An empty text that is set does
// overwrite the old result; only nullopt keeps it.
DiagnosticReportItemModel DiagnosticReportItemModel::copyWith(bool abnormal, std::optional<QString> result,
                                                              std::optional<QString> newRemarks) const {
  DiagnosticReportItemModel it = *this;
  it.isAbnormal = abnormal;
  keep(it.resultValue, result);
  keep(it.remarks, newRemarks);
  return it;
}

// ---- DiagnosticReportModel ------------------------------------------------

template <typename V> DiagnosticReportModel DiagnosticReportModel::read(const V &value) {
  const auto j = fieldsOf(value);
  DiagnosticReportModel r;
  r.id = asInt(jsonAt(j, "id"));
  r.reportNumber = asStr(jsonAt(j, "report_number"), QStringLiteral("REP-PENDING"));
  r.daySrNo = asNullableInt(jsonAt(j, "day_sr_no"));
  r.patientId = asInt(jsonAt(j, "patient_id"));
  const auto patient = jsonAt(j, "patient");
  // A missing, null or non-object patient leaves the field unset, not filled with a default
  // patient, so callers can tell a report without its patient from one whose patient has few
  // details.
  if (patient.is_object()) r.patient = PatientModel::read(patient);
  r.branchId = asNullableInt(jsonAt(j, "branch_id"));
  r.branchName = asNullableStr(jsonAt(nestedObject(j, "branch"), "name"));
  r.status = asStr(jsonAt(j, "status"), QStringLiteral("sample_collected"));
  r.paymentStatus = asStr(jsonAt(j, "payment_status"), QStringLiteral("paid"));
  r.totalAmount = asDouble(jsonAt(j, "total_amount"));
  r.paidAmount = asDouble(jsonAt(j, "paid_amount"));
  r.discountAmount = asDouble(jsonAt(j, "discount_amount"));
  r.discountGivenBy = asNullableStr(jsonAt(j, "discount_given_by"));
  r.surchargeAmount = asDouble(jsonAt(j, "surcharge_amount"));
  r.roundOffAmount = asDouble(jsonAt(j, "round_off_amount"));
  r.paymentMode = asStr(jsonAt(j, "payment_mode"), QStringLiteral("Cash"));
  r.referredBy = asNullableStr(jsonAt(j, "referred_by"));
  r.formattedReferredBy = asNullableStr(jsonAt(j, "formatted_referred_by"));
  r.source = asNullableStr(jsonAt(j, "source"));
  r.area = asNullableStr(jsonAt(j, "area"));
  r.tpa = asNullableStr(jsonAt(j, "tpa"));
  r.hospitalName = asNullableStr(jsonAt(j, "hospital_name"));
  r.idProofType = asNullableStr(jsonAt(j, "id_proof_type"));
  r.idProofNumber = asNullableStr(jsonAt(j, "id_proof_number"));
  r.brokerName = asNullableStr(jsonAt(j, "broker_name"));
  r.lmpDate = asNullableStr(jsonAt(j, "lmp_date"));
  r.pregnancyWeeks = asNullableStr(jsonAt(j, "pregnancy_weeks"));
  r.husbandName = asNullableStr(jsonAt(j, "husband_name"));
  r.sampleCollectedBy = asNullableStr(jsonAt(j, "sample_collected_by"));
  r.clinicalNotes = asNullableStr(jsonAt(j, "clinical_notes"));
  r.caseHistory = asNullableStr(jsonAt(j, "case_history"));
  r.isEmergency = asBool(jsonAt(j, "is_emergency"));
  // These two flags default to true when the key is missing, unlike the plain asBool flags around
  // them, so reports from a source without these keys still show comments and signatures.
  r.showReportComments = presentFlag(j, "show_report_comments");
  r.showReportSignatures = presentFlag(j, "show_report_signatures");
  r.qrCodeToken = asNullableStr(jsonAt(j, "qr_code_token"));
  r.barcode = asNullableStr(jsonAt(j, "barcode"));
  r.verifiedByName = asNullableStr(jsonAt(j, "verified_by_name"));
  r.sampleCollectedAt = asNullableStr(jsonAt(j, "sample_collected_at"));
  r.expectedReportAt = asNullableStr(jsonAt(j, "expected_report_at"));
  r.reportedAt = asNullableStr(jsonAt(j, "reported_at"));
  r.createdAt = asNullableStr(jsonAt(j, "created_at"));
  // An element that is not an object still takes its place as a line of defaults, so the number of
  // lines matches the source list. Something other than a list gives no lines and raises no error.
  r.items = recordio::lenientList<DiagnosticReportItemModel>(jsonAt(j, "items"));
  r.isLocalPending = asBool(jsonAt(j, "is_local_pending"));
  return r;
}

DiagnosticReportModel DiagnosticReportModel::fromJson(const Json &j) { return read(JsonRef(j)); }

Json DiagnosticReportModel::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["report_number"] = jsonText(reportNumber);
  putWhenSet(j, "day_sr_no", daySrNo);
  j["patient_id"] = patientId;
  // The key is written even without a patient; read takes the null as no patient, so the unset
  // state survives a round trip.
  j["patient"] = patient ? patient->toJson() : Json(nullptr);
  j["branch_id"] = jsonNullableInt(branchId);
  j["status"] = jsonText(status);
  j["payment_status"] = jsonText(paymentStatus);
  j["total_amount"] = totalAmount;
  j["paid_amount"] = paidAmount;
  j["discount_amount"] = discountAmount;
  putWhenSet(j, "discount_given_by", discountGivenBy);
  j["surcharge_amount"] = surchargeAmount;
  j["round_off_amount"] = roundOffAmount;
  j["payment_mode"] = jsonText(paymentMode);
  j["referred_by"] = jsonNullableText(referredBy);
  putWhenSet(j, "formatted_referred_by", formattedReferredBy);
  putWhenSet(j, "source", source);
  putWhenSet(j, "area", area);
  putWhenSet(j, "tpa", tpa);
  putWhenSet(j, "hospital_name", hospitalName);
  putWhenSet(j, "id_proof_type", idProofType);
  putWhenSet(j, "id_proof_number", idProofNumber);
  putWhenSet(j, "broker_name", brokerName);
  putWhenSet(j, "lmp_date", lmpDate);
  putWhenSet(j, "pregnancy_weeks", pregnancyWeeks);
  putWhenSet(j, "husband_name", husbandName);
  putWhenSet(j, "sample_collected_by", sampleCollectedBy);
  j["clinical_notes"] = jsonNullableText(clinicalNotes);
  putWhenSet(j, "case_history", caseHistory);
  j["is_emergency"] = isEmergency;
  j["show_report_comments"] = showReportComments;
  j["show_report_signatures"] = showReportSignatures;
  j["qr_code_token"] = jsonNullableText(qrCodeToken);
  putWhenSet(j, "barcode", barcode);
  j["verified_by_name"] = jsonNullableText(verifiedByName);
  j["sample_collected_at"] = jsonNullableText(sampleCollectedAt);
  putWhenSet(j, "expected_report_at", expectedReportAt);
  j["reported_at"] = jsonNullableText(reportedAt);
  j["created_at"] = jsonNullableText(createdAt);
  j["items"] = recordio::writeList(items);
  j["is_local_pending"] = isLocalPending;
  return j;
}

// Given items replace the whole list, and no amount is recalculated from them: a caller changing
// the lines passes the new totalAmount too. Discount, surcharge and round-off are not among the
// changes and carry over as they are.
DiagnosticReportModel DiagnosticReportModel::copyWith(const ReportChanges &c) const {
  DiagnosticReportModel r = *this;
  keep(r.status, c.status);
  keep(r.paymentStatus, c.paymentStatus);
  keep(r.totalAmount, c.totalAmount);
  keep(r.paidAmount, c.paidAmount);
  keep(r.paymentMode, c.paymentMode);
  keep(r.clinicalNotes, c.clinicalNotes);
  keep(r.showReportComments, c.showReportComments);
  keep(r.showReportSignatures, c.showReportSignatures);
  keep(r.verifiedByName, c.verifiedByName);
  keep(r.items, c.items);
  return r;
}

// Nothing is cached, so the figures follow the amounts of this very record, also after copyWith.
// All five arguments are numbers, so swapping two of them would still compile; keep the order
// total, discount, surcharge, round-off, paid.
ReportMoney DiagnosticReportModel::money() const {
  return ReportMoney::of(totalAmount, discountAmount, surchargeAmount, roundOffAmount, paidAmount);
}

double DiagnosticReportModel::balanceDue() const { return money().due; }

// ---- test output -----------------------------------------------------------

void PrintTo(const PatientModel &r, std::ostream *os) {
  Json j = r.toJson();
  j["(branch_name)"] = jsonNullableText(r.branchName);
  printRecordJson(j, os);
}

void PrintTo(const DiagnosticReportItemModel &r, std::ostream *os) {
  Json j = r.toJson();
  // Shows null for an unset catalogue price and a number for a set one, so a line with a price of
  // 0 can be told from one with none.
  j["(catalog_price)"] = r.catalogPrice ? Json(*r.catalogPrice) : Json(nullptr);
  printRecordJson(j, os);
}

// Only the report's own branch name is added. Its lines and patient come from their toJson,
// without the extra keys that printing them directly gives.
void PrintTo(const DiagnosticReportModel &r, std::ostream *os) {
  Json j = r.toJson();
  j["(branch_name)"] = jsonNullableText(r.branchName);
  printRecordJson(j, os);
}

// The readers exist for the program's own tree and for simdjson documents.
template PatientModel PatientModel::read(const JsonRef &);
// The bodies of read are in this source file, so other files can link only to the forms
// instantiated here. Another value type used from elsewhere needs a line for each of the three
// records.
template PatientModel PatientModel::read(const SimdValue &);
template DiagnosticReportItemModel DiagnosticReportItemModel::read(const JsonRef &);
template DiagnosticReportItemModel DiagnosticReportItemModel::read(const SimdValue &);
template DiagnosticReportModel DiagnosticReportModel::read(const JsonRef &);
template DiagnosticReportModel DiagnosticReportModel::read(const SimdValue &);
