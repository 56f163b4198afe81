// Patients and test entry: the patient fetch and quick search, registering,
// editing and deleting patients, and saving a test entry with its offline
// report and patient.
#include "services/store/erp_store.h"
#include "services/store/changes/store_changes.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"
#include "services/store/store_merge.h"

#include "services/aside_run.h"
#include "services/async_util.h"

// ---------------------------------------------------------------------------

QCoro::Task<> ErpStore::fetchPatients(QString search) {
  const FetchTurn asked = fetchTurn(ListFetch::patients);
  QueryParams query{{QStringLiteral("per_page"), QStringLiteral("60")}};
  const QString trimmed = search.trimmed();
  if (!trimmed.isEmpty()) query.append({QStringLiteral("search"), trimmed});
  QCoro::Task<Json> request = m_api->get(QString::fromLatin1(StoreOps::Reads::patients), query, m_limits.shortRequest);
  ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::networkLike);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(r, {"patients"});
  if (r.answered()) {
    setOnline();
    // The server's page replaces the cache; patients made offline wait in
    // the queue until the server has them.
    QList<PatientModel> fresh;
    for (const Json &p : jsonAt(r.answer, "patients")) fresh.append(PatientModel::fromJson(asMap(p)));
    RecordList<PatientModel> patients(std::move(fresh));
    keepChangesIn(patients, &StoreLists::patients, asked, StoreOps::Kind::patient);
    Async::letGoOnWorker(std::exchange(m_lists.patients, std::move(patients)));
    syncDashboardFromLocalState();
    Async::startDetached(persistLocalDatabase());
  } else if (r.unreachable()) {
    setOffline();
  }
  notify();
}

QCoro::Task<QList<PatientModel>> ErpStore::searchPatientsQuick(QString text) {
  const SessionTicket asked = sessionTicket();
  QCoro::Task<Json> request = m_api->get(QString::fromLatin1(StoreOps::Reads::patientSearch),
                                         QueryParams{{QStringLiteral("q"), text}}, m_limits.request);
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
  if (!form.is_object()) form = Json::object();
  // An edit names its patient first; a form's own "id" would overwrite it.
  Json payload = form;
  if (patientId) {
    payload = Json::object();
    payload["id"] = *patientId;
    for (const auto &[key, value] : form.items()) payload[key] = value;
  }
  QCoro::Task<bool> run =
      change(patientId ? StoreChanges::updatePatient : StoreChanges::addPatient, std::move(payload));
  co_return co_await std::move(run);
}

QCoro::Task<bool> ErpStore::deletePatient(qint64 patientId) {
  QCoro::Task<bool> run = change(StoreChanges::deletePatient, Json{{"patient_id", patientId}});
  co_return co_await std::move(run);
}

QCoro::Task<std::optional<DiagnosticReportModel>> ErpStore::createTestEntry(Json entry) {
  QCoro::Task<ChangeRun> run = runChange(StoreChanges::testEntry, std::move(entry));
  const ChangeRun done = co_await std::move(run);
  co_return reportAfter(done, done.localId);
}
