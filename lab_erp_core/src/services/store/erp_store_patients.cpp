// Patients and test entry: the patient fetch and quick search, registering,
// editing and deleting patients, and saving a test entry with its offline
// report and patient.
#include "services/store/erp_store.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"
#include "services/store/store_merge.h"

#include "models/clock.h"
#include "models/report_money.h"
#include "services/async_util.h"

#include <QSet>
#include <algorithm>

namespace {

// The numbers that one offline save takes from one reading of the clock, so
// the report number, the UHID and the local id always agree.
struct OfflineStamp {
  qint64 localId = 0;   // minus the milliseconds since the epoch
  QString fiveDigits;   // the milliseconds modulo 100000, zero-padded
  QString createdAt;    // local ISO-8601 time of the reading

  static OfflineStamp now() {
    const QDateTime t = Clock::now();
    const qint64 ms = t.toMSecsSinceEpoch();
    OfflineStamp s;
    s.localId = -ms;
    s.fiveDigits = QStringLiteral("%1").arg(ms % 100000, 5, 10, QLatin1Char('0'));
    s.createdAt = Clock::isoStamp(t);
    return s;
  }
};

QString labCodeOf(const std::optional<LabSession> &session) {
  return session ? session->lab.code : QStringLiteral("LAB");
}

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

// ---------------------------------------------------------------------------

QCoro::Task<> ErpStore::fetchPatients(QString search) {
  const FetchTurn asked = fetchTurn(ListFetch::patients);
  QueryParams query{{QStringLiteral("per_page"), QStringLiteral("60")}};
  const QString trimmed = search.trimmed();
  if (!trimmed.isEmpty()) query.append({QStringLiteral("search"), trimmed});
  QCoro::Task<Json> request = m_api->get(QStringLiteral("/patients"), query, m_limits.shortRequest);
  ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::networkLike);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(r, {"patients"});
  if (r.answered()) {
    setOnline();
    // The server's page replaces the cache; patients made offline wait in
    // the queue until the server has them.
    QList<PatientModel> fresh;
    for (const Json &p : jsonAt(r.answer, "patients")) fresh.append(PatientModel::fromJson(asMap(p)));
    m_lists.patients = std::move(fresh);
    syncDashboardFromLocalState();
    Async::startDetached(persistLocalDatabase());
  } else if (r.unreachable()) {
    setOffline();
  }
  notify();
}

QCoro::Task<QList<PatientModel>> ErpStore::searchPatientsQuick(QString text) {
  const SessionTicket asked = sessionTicket();
  QCoro::Task<Json> request =
      m_api->get(QStringLiteral("/patients/search"), QueryParams{{QStringLiteral("q"), text}}, m_limits.request);
  ServerOutcome r = co_await attempt(std::move(request));
  if (!isCurrent(asked)) co_return QList<PatientModel>{}; // signed out or in again meanwhile
  requireLists(r, {"patients"});
  if (r.answered()) {
    QList<PatientModel> found;
    for (const Json &p : jsonAt(r.answer, "patients")) found.append(PatientModel::fromJson(asMap(p)));
    co_return found;
  }
  // Whatever went wrong, the picker still offers what this workstation knows.
  constexpr int kLimit = 20;
  const QString t = text.trimmed().toLower();
  QList<PatientModel> found;
  for (const PatientModel &p : std::as_const(m_lists.patients)) {
    if (found.size() >= kLimit) break;
    if (t.isEmpty() || p.name.toLower().contains(t) || p.phone.value_or(QString()).toLower().contains(t) ||
        p.patientId.toLower().contains(t))
      found.append(p);
  }
  co_return found;
}

QCoro::Task<bool> ErpStore::savePatient(Json form, std::optional<qint64> patientId) {
  m_isBusy = true;
  m_errorMessage.reset();
  notify();
  if (!form.is_object()) form = Json::object();

  const bool editing = patientId.has_value();
  // An edit names its patient first; a form's own "id" would overwrite it.
  Json payload = form;
  if (editing) {
    payload = Json::object();
    payload["id"] = *patientId;
    for (const auto &[key, value] : form.items()) payload[key] = value;
  }
  QCoro::Task<Json> call = sendOnline(QStringLiteral("save_patient"), payload);
  ServerOutcome r = co_await attempt(std::move(call));
  requireRecord(r, "patient", QStringLiteral("patient"));

  if (r.answered()) {
    setOnline();
    const PatientModel saved = PatientModel::fromJson(asMap(jsonAt(r.answer, "patient")));
    if (!editing) {
      m_lists.patients.prepend(saved);
    } else {
      for (qsizetype i = 0; i < m_lists.patients.size(); ++i)
        if (m_lists.patients.at(i).id == saved.id) m_lists.patients.replace(i, saved);
    }
    recordSuccess(editing ? QStringLiteral("Patient Updated") : QStringLiteral("Patient Registered"),
                  answerMessage(r.answer, QStringLiteral("Patient saved.")));
    Async::startDetached(persistLocalDatabase());
    m_isBusy = false;
    notify();
    co_return true;
  }
  if (endedBusyByRejection(r, QStringLiteral("Save Failed"))) co_return false;

  // Unreachable: queue the change, then keep it here.
  setOffline();
  bool kept = false;
  std::exception_ptr error;
  try {
    if (!editing) {
      const OfflineStamp stamp = OfflineStamp::now();
      PatientModel p;
      p.id = stamp.localId;
      p.patientId = labCodeOf(m_session) + QStringLiteral("-P") + stamp.fiveDigits;
      p.name = textOf(form, "name").value_or(QStringLiteral("New Patient"));
      p.age = asInt(jsonAt(form, "age"), 30);
      p.ageUnit = asStr(jsonAt(form, "age_unit"), QStringLiteral("Years"));
      p.gender = asStr(jsonAt(form, "gender"), QStringLiteral("Male"));
      p.phone = textOf(form, "phone");
      p.email = textOf(form, "email");
      p.address = textOf(form, "address");
      p.referredBy = textOf(form, "referred_by");
      if (form.contains("branch_id")) p.branchId = asNullableInt(form["branch_id"]);
      p.reportsCount = 0;
      p.createdAt = stamp.createdAt;
      QCoro::Task<bool> queue =
          queueOfflineAction(r, QStringLiteral("Save Failed"), QStringLiteral("save_patient"), form, stamp.localId);
      kept = co_await std::move(queue);
      if (kept) m_lists.patients.prepend(p);
    } else {
      const qint64 id = *patientId;
      QCoro::Task<bool> queue =
          queueOfflineAction(r, QStringLiteral("Save Failed"), QStringLiteral("save_patient"), std::move(payload));
      kept = co_await std::move(queue);
      for (qsizetype i = 0; kept && i < m_lists.patients.size(); ++i) { // nothing changes unless queued
        const PatientModel &cached = m_lists.patients.at(i);
        if (cached.id != id) continue;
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
        m_lists.patients.replace(i, std::move(p));
        break;
      }
    }
    if (kept) {
      QCoro::Task<> finish =
          finishOffline(editing ? QStringLiteral("Patient Updated (Offline)") : QStringLiteral("Patient Registered (Offline)"),
                        QStringLiteral("Saved locally on computer. Queued for cloud sync."), true);
      co_await std::move(finish);
    }
  } catch (...) {
    error = std::current_exception();
  }
  m_isBusy = false;
  notify();
  if (error) std::rethrow_exception(error);
  co_return kept;
}

QCoro::Task<bool> ErpStore::deletePatient(qint64 patientId) {
  QCoro::Task<bool> deleted =
      deleteCached({QStringLiteral("Patient Deleted"), QStringLiteral("Patient deleted."),
                    QStringLiteral("delete_patient"), Json{{"patient_id", patientId}}},
                   [this, patientId] {
                     m_lists.patients.removeIf([patientId](const PatientModel &p) { return p.id == patientId; });
                   });
  co_return co_await std::move(deleted);
}

QCoro::Task<std::optional<DiagnosticReportModel>> ErpStore::createTestEntry(Json entry) {
  m_isBusy = true;
  m_errorMessage.reset();
  notify();
  if (!entry.is_object()) entry = Json::object();

  QCoro::Task<Json> call = sendOnline(QStringLiteral("test_entry"), entry);
  ServerOutcome r = co_await attempt(std::move(call));
  requireRecord(r, "report", QStringLiteral("report"));

  if (r.answered()) {
    setOnline();
    const DiagnosticReportModel report = DiagnosticReportModel::fromJson(asMap(jsonAt(r.answer, "report")));
    m_lists.reports = StoreMerge::putFirst(report, m_lists.reports);
    const Json &patientJson = jsonAt(r.answer, "patient");
    if (patientJson.is_object()) {
      const PatientModel patient = PatientModel::fromJson(patientJson);
      m_lists.patients = StoreMerge::putFirst(patient, m_lists.patients);
    }
    recordSuccess(QStringLiteral("Test Entry Saved"), answerMessage(r.answer, QStringLiteral("Test entry created.")));
    Async::startDetached(refreshDashboard());
    m_isBusy = false;
    notify();
    co_return report;
  }
  if (endedBusyByRejection(r, QStringLiteral("Save Failed"))) co_return std::nullopt;

  setOffline();
  std::optional<DiagnosticReportModel> local;
  std::exception_ptr error;
  try {
    const OfflineStamp stamp = OfflineStamp::now();
    // The entry is on disk before any cached list changes; one the queue
    // file cannot take is not kept at all.
    QCoro::Task<bool> queue =
        queueOfflineAction(r, QStringLiteral("Save Failed"), QStringLiteral("test_entry"), entry, stamp.localId);
    if (!co_await std::move(queue)) {
      m_isBusy = false;
      notify();
      co_return std::nullopt;
    }

    QSet<qint64> wanted;
    const Json &ids = jsonAt(entry, "test_ids");
    if (ids.is_array())
      for (const Json &id : ids) wanted.insert(asInt(id));
    QList<TestCatalogItem> selected;
    for (const TestCatalogItem &t : std::as_const(m_lists.tests))
      if (wanted.contains(t.id)) selected.append(t);

    double subtotal = 0.0;
    for (const TestCatalogItem &t : selected) subtotal += t.price;
    // The bill by the same rule the billing page and the record use, so the
    // local copy shows the due amount the server's copy will.
    const std::optional<double> paid =
        jsonHas(entry, "paid_amount") ? std::optional(asDouble(jsonAt(entry, "paid_amount"))) : std::nullopt;
    const ReportMoney money =
        ReportMoney::of(subtotal, asDouble(jsonAt(entry, "discount_amount")),
                        asDouble(jsonAt(entry, "surcharge_amount")), asDouble(jsonAt(entry, "round_off_amount")), paid);

    const QString labCode = labCodeOf(m_session);
    const QString reportNumber = labCode + QStringLiteral("-OFF-") + stamp.fiveDigits;
    const QString uhid = textOf(entry, "uhid").value_or(labCode + QStringLiteral("-P") + stamp.fiveDigits);

    PatientModel patient;
    if (const auto existingId = asNullableInt(jsonAt(entry, "existing_patient_id"))) {
      const auto it = std::find_if(m_lists.patients.cbegin(), m_lists.patients.cend(),
                                   [&](const PatientModel &p) { return p.id == *existingId; });
      patient = it != m_lists.patients.cend() ? entryChangesApplied(*it, entry)
                                              : newEntryPatient(entry, *existingId, uhid, stamp.createdAt);
    } else {
      patient = newEntryPatient(entry, stamp.localId, uhid, stamp.createdAt);
    }

    DiagnosticReportModel report;
    report.id = stamp.localId;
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
    report.createdAt = stamp.createdAt;
    report.isLocalPending = true;
    for (const TestCatalogItem &t : selected) report.items.append(entryLine(t, stamp.localId));

    m_lists.reports.prepend(report);
    m_lists.patients = StoreMerge::putFirst(patient, m_lists.patients);

    syncDashboardFromLocalState();
    QCoro::Task<> persist = persistLocalDatabase();
    co_await std::move(persist);
    recordSuccess(QStringLiteral("Saved Offline (Queued)"),
                  QStringLiteral("Offline: saved locally & queued for cloud sync."), true);
    local = report;
  } catch (...) {
    error = std::current_exception();
  }
  m_isBusy = false;
  notify();
  if (error) std::rethrow_exception(error);
  co_return local;
}
