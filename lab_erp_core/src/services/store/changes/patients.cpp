// Patients and test entry: the change rows and their applies.
#include "services/store/changes/store_changes.h"

#include "models/report_money.h"
#include "services/store/store_merge.h"
#include "services/store/store_operations.h"

#include <QSet>
#include <algorithm>

namespace StoreChanges {

namespace {

std::optional<QString> textOf(const Json &map, std::string_view key) { return asNullableStr(jsonAt(map, key)); }

// The patient a new offline test entry registers (also used when the entry
// names a patient this workstation does not know). The entry names the
// patient's fields as the server's patient record does (but for the name),
// so the record is read from the entry by the reader of the server's
// answers, and the two cannot read a field differently.
PatientModel newEntryPatient(const Json &e, qint64 id, const QString &uhid, const QString &createdAt) {
  Json record = e;
  // The branch is the server's to assign: a local copy names none until the
  // server's answer does.
  record.erase("branch_id");
  record["id"] = id;
  record["patient_id"] = jsonText(uhid);
  record["name"] = jsonText(asStr(jsonAt(e, "patient_name"), QStringLiteral("Patient")));
  record["age"] = asInt(jsonAt(e, "age"), 30);
  record["reports_count"] = 0;
  record["created_at"] = jsonText(createdAt);
  return PatientModel::fromJson(record);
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

  // The report as the server's answer would give it: the entry's fields
  // under the record's own keys, read by the answer's reader, with what
  // this computer works out itself (its number, the bill, the lines).
  Json record = entry;
  record.erase("branch_id"); // the server's to assign, as for the patient
  record["id"] = context.localId;
  record["report_number"] = jsonText(reportNumber);
  record["patient_id"] = patient.id;
  record["patient"] = patient.toJson();
  record["status"] = "sample_collected";
  record["payment_status"] = jsonText(money.paymentStatus());
  record["total_amount"] = money.gross;
  record["paid_amount"] = money.paid;
  record["discount_amount"] = money.discount;
  record["surcharge_amount"] = money.surcharge;
  record["round_off_amount"] = money.roundOff;
  if (!textOf(entry, "source")) record["source"] = jsonAt(entry, "visit_type");
  record["show_report_comments"] = true;
  record["show_report_signatures"] = true;
  record["created_at"] = jsonText(context.stamp());
  record["is_local_pending"] = true;
  Json lines = Json::array();
  for (const TestCatalogItem &t : selected) lines.push_back(entryLine(t, context.localId).toJson());
  record["items"] = std::move(lines);
  const DiagnosticReportModel report = DiagnosticReportModel::fromJson(record);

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
