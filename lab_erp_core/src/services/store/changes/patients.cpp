// Patients and test entry: the change rows and their applies.
#include "services/store/changes/store_changes.h"

#include "models/report_money.h"
#include "services/store/store_merge.h"
#include "services/store/store_operations.h"

#include <QSet>
#include <algorithm>

namespace StoreChanges {

namespace {

// Value of an optional integer key: read only when present and not null.
std::optional<qint64> intWhenGiven(const Json &map, std::string_view key) {
  if (!jsonHas(map, key)) return std::nullopt;
  return asInt(jsonAt(map, key));
}

std::optional<QString> textOf(const Json &map, std::string_view key) { return asNullableStr(jsonAt(map, key)); }

// The patient a new offline test entry registers (also used when the entry
// names a patient this workstation does not know).
PatientModel newEntryPatient(const Json &e, qint64 id, const QString &uhid, const QString &createdAt) {
  PatientModel p;
  p.id = id;
  p.patientId = uhid;
  p.title = textOf(e, "title");
  p.name = asStr(jsonAt(e, "patient_name"), QStringLiteral("Patient"));
  p.age = asInt(jsonAt(e, "age"), 30);
  p.ageUnit = asStr(jsonAt(e, "age_unit"), QStringLiteral("Years"));
  p.ageYears = intWhenGiven(e, "age_years");
  p.ageMonths = intWhenGiven(e, "age_months");
  p.ageDays = intWhenGiven(e, "age_days");
  p.gender = asStr(jsonAt(e, "gender"), QStringLiteral("Male"));
  p.phone = textOf(e, "phone");
  p.address = textOf(e, "address");
  p.area = textOf(e, "area");
  p.tpa = textOf(e, "tpa");
  p.hospitalName = textOf(e, "hospital_name");
  p.idProofType = textOf(e, "id_proof_type");
  p.idProofNumber = textOf(e, "id_proof_number");
  p.husbandName = textOf(e, "husband_name");
  p.referredBy = textOf(e, "referred_by");
  p.reportsCount = 0;
  p.createdAt = createdAt;
  return p;
}

// A cached patient with the changes a test entry carries; what the entry
// leaves out stays as cached.
PatientModel entryChangesApplied(const PatientModel &cached, const Json &e) {
  PatientChanges c;
  c.title = textOf(e, "title");
  c.name = textOf(e, "patient_name");
  c.phone = textOf(e, "phone");
  c.age = asNullableInt(jsonAt(e, "age"));
  c.ageUnit = textOf(e, "age_unit");
  c.ageYears = asNullableInt(jsonAt(e, "age_years"));
  c.ageMonths = asNullableInt(jsonAt(e, "age_months"));
  c.ageDays = asNullableInt(jsonAt(e, "age_days"));
  c.gender = textOf(e, "gender");
  c.address = textOf(e, "address");
  c.area = textOf(e, "area");
  c.tpa = textOf(e, "tpa");
  c.hospitalName = textOf(e, "hospital_name");
  c.idProofType = textOf(e, "id_proof_type");
  c.idProofNumber = textOf(e, "id_proof_number");
  c.husbandName = textOf(e, "husband_name");
  c.referredBy = textOf(e, "referred_by");
  return cached.copyWith(c);
}

// The line of an offline test entry for one catalogue test. The line keeps
// the catalogue id as its id until the server numbers it.
DiagnosticReportItemModel entryLine(const TestCatalogItem &t, qint64 reportId) {
  DiagnosticReportItemModel it;
  it.id = t.id;
  it.diagnosticReportId = reportId;
  it.testCatalogId = t.id;
  it.testName = t.name;
  it.testCode = t.code;
  it.category = t.category;
  it.sampleType = t.sampleType;
  it.method = t.method;
  it.price = t.price;
  it.units = t.units;
  it.catalogDescription = t.description;
  it.catalogLowDescription = t.lowDescription;
  it.catalogHighDescription = t.highDescription;
  it.referenceRange = t.normalRange;
  it.isAbnormal = false;
  return it;
}

} // namespace

void savePatientAnswered(StoreLists &lists, const Json &answer, const Json &payload) {
  const PatientModel saved = PatientModel::fromJson(asMap(jsonAt(answer, "patient")));
  if (!editsRecord(payload)) {
    lists.patients.prepend(saved);
    return;
  }
  for (qsizetype i = 0; i < lists.patients.size(); ++i)
    if (lists.patients.at(i).id == saved.id) lists.patients.replace(i, saved);
}

OfflineResult savePatientOffline(StoreLists &lists, const Json &form, const OfflineContext &context) {
  if (!editsRecord(form)) {
    PatientModel p;
    p.id = context.localId;
    p.patientId = context.labCode + QStringLiteral("-P") + context.fiveDigits();
    p.name = textOf(form, "name").value_or(QStringLiteral("New Patient"));
    p.age = asInt(jsonAt(form, "age"), 30);
    p.ageUnit = asStr(jsonAt(form, "age_unit"), QStringLiteral("Years"));
    p.gender = asStr(jsonAt(form, "gender"), QStringLiteral("Male"));
    p.phone = textOf(form, "phone");
    p.email = textOf(form, "email");
    p.address = textOf(form, "address");
    p.referredBy = textOf(form, "referred_by");
    if (form.contains("branch_id")) p.branchId = asNullableInt(jsonAt(form, "branch_id"));
    p.reportsCount = 0;
    p.createdAt = context.stamp();
    lists.patients.prepend(p);
    return {};
  }
  const qsizetype i = indexOfId(lists.patients, idIn(form, "id"));
  if (i < 0) return {};
  const PatientModel &cached = lists.patients.at(i);
  PatientModel p = cached; // title, age parts, area, ... stay as cached
  p.name = asStr(jsonAt(form, "name"), cached.name);
  p.age = asInt(jsonAt(form, "age"), cached.age);
  p.ageUnit = asStr(jsonAt(form, "age_unit"), cached.ageUnit);
  p.gender = asStr(jsonAt(form, "gender"), cached.gender);
  if (auto v = textOf(form, "phone")) p.phone = v;
  if (auto v = textOf(form, "email")) p.email = v;
  if (auto v = textOf(form, "address")) p.address = v;
  if (auto v = textOf(form, "referred_by")) p.referredBy = v;
  if (auto v = asNullableInt(jsonAt(form, "branch_id"))) p.branchId = v;
  lists.patients.replace(i, std::move(p));
  return {};
}

OfflineResult deletePatientApply(StoreLists &lists, const Json &payload, const OfflineContext &) {
  const qint64 id = idIn(payload, "patient_id");
  lists.patients.removeIf([id](const PatientModel &p) { return p.id == id; });
  return {};
}

void testEntryAnswered(StoreLists &lists, const Json &answer, const Json &) {
  lists.reports = StoreMerge::putFirst(DiagnosticReportModel::fromJson(asMap(jsonAt(answer, "report"))), lists.reports);
  const Json &patient = jsonAt(answer, "patient");
  if (patient.is_object()) lists.patients = StoreMerge::putFirst(PatientModel::fromJson(patient), lists.patients);
}

OfflineResult testEntryOffline(StoreLists &lists, const Json &entry, const OfflineContext &context) {
  QSet<qint64> wanted;
  const Json &ids = jsonAt(entry, "test_ids");
  if (ids.is_array())
    for (const Json &id : ids) wanted.insert(asInt(id));
  QList<TestCatalogItem> selected;
  for (const TestCatalogItem &t : std::as_const(lists.tests))
    if (wanted.contains(t.id)) selected.append(t);

  double subtotal = 0.0;
  for (const TestCatalogItem &t : selected) subtotal += t.price;
  // The bill by the same rule the billing page and the record use, so the
  // local copy shows the due amount the server's copy will.
  const std::optional<double> paid =
      jsonHas(entry, "paid_amount") ? std::optional(asDouble(jsonAt(entry, "paid_amount"))) : std::nullopt;
  const ReportMoney money =
      ReportMoney::of(subtotal, asDouble(jsonAt(entry, "discount_amount")), asDouble(jsonAt(entry, "surcharge_amount")),
                      asDouble(jsonAt(entry, "round_off_amount")), paid);

  const QString labCode = context.labCode;
  const QString reportNumber = labCode + QStringLiteral("-OFF-") + context.fiveDigits();
  const QString uhid = textOf(entry, "uhid").value_or(labCode + QStringLiteral("-P") + context.fiveDigits());

  PatientModel patient;
  if (const auto existingId = asNullableInt(jsonAt(entry, "existing_patient_id"))) {
    const auto it = std::find_if(lists.patients.cbegin(), lists.patients.cend(),
                                 [&](const PatientModel &p) { return p.id == *existingId; });
    patient = it != lists.patients.cend() ? entryChangesApplied(*it, entry)
                                          : newEntryPatient(entry, *existingId, uhid, context.stamp());
  } else {
    patient = newEntryPatient(entry, context.localId, uhid, context.stamp());
  }

  DiagnosticReportModel report;
  report.id = context.localId;
  report.reportNumber = reportNumber;
  report.daySrNo = intWhenGiven(entry, "day_sr_no");
  report.patientId = patient.id;
  report.patient = patient;
  report.status = QStringLiteral("sample_collected");
  report.paymentStatus = money.paymentStatus();
  report.totalAmount = money.gross;
  report.paidAmount = money.paid;
  report.discountAmount = money.discount;
  report.surchargeAmount = money.surcharge;
  report.roundOffAmount = money.roundOff;
  report.discountGivenBy = textOf(entry, "discount_given_by");
  report.paymentMode = asStr(jsonAt(entry, "payment_mode"), QStringLiteral("Cash"));
  report.referredBy = textOf(entry, "referred_by");
  report.source = textOf(entry, "source");
  if (!report.source) report.source = textOf(entry, "visit_type");
  report.area = textOf(entry, "area");
  report.tpa = textOf(entry, "tpa");
  report.hospitalName = textOf(entry, "hospital_name");
  report.idProofType = textOf(entry, "id_proof_type");
  report.idProofNumber = textOf(entry, "id_proof_number");
  report.brokerName = textOf(entry, "broker_name");
  report.lmpDate = textOf(entry, "lmp_date");
  report.pregnancyWeeks = textOf(entry, "pregnancy_weeks");
  report.husbandName = textOf(entry, "husband_name");
  report.sampleCollectedBy = textOf(entry, "sample_collected_by");
  report.clinicalNotes = textOf(entry, "clinical_notes");
  report.caseHistory = textOf(entry, "case_history");
  report.isEmergency = asBool(jsonAt(entry, "is_emergency"));
  report.showReportComments = true;
  report.showReportSignatures = true;
  report.createdAt = context.stamp();
  report.isLocalPending = true;
  for (const TestCatalogItem &t : selected) report.items.append(entryLine(t, context.localId));

  lists.reports.prepend(report);
  lists.patients = StoreMerge::putFirst(patient, lists.patients);
  return {};
}

// clang-format off
const Change addPatient{.type = StoreOps::Type::savePatient, .success = "Patient Registered",
    .answered = "Patient saved.", .failure = "Save Failed", .offline = "Patient Registered (Offline)",
    .offlineText = Said::savedForCloud, .answerRecord = "patient", .busy = true, .answerApply = savePatientAnswered,
    .offlineApply = savePatientOffline};
const Change updatePatient{.type = StoreOps::Type::savePatient, .success = "Patient Updated",
    .answered = "Patient saved.", .failure = "Save Failed", .offline = "Patient Updated (Offline)",
    .offlineText = Said::savedForCloud, .answerRecord = "patient", .busy = true, .answerApply = savePatientAnswered,
    .offlineApply = savePatientOffline};
const Change deletePatient{.type = StoreOps::Type::deletePatient, .success = "Patient Deleted",
    .answered = "Patient deleted.", .failure = "Delete Failed", .offline = "Patient Deleted (Offline)",
    .offlineText = Said::deletedLocally, .answerApply = sameOnAnswer<deletePatientApply>,
    .offlineApply = deletePatientApply};
const Change testEntry{.type = StoreOps::Type::testEntry, .success = "Test Entry Saved",
    .answered = "Test entry created.", .failure = "Save Failed", .offline = "Saved Offline (Queued)",
    .offlineText = "Offline: saved locally & queued for cloud sync.", .answerRecord = "report",
    .refreshesDashboard = true, .busy = true, .busyUntilKept = false, .answerApply = testEntryAnswered, .offlineApply = testEntryOffline};
// clang-format on

} // namespace StoreChanges
