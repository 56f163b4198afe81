// Report operations: the directory fetch, one report's detail, creating a
// report for a patient, deleting, findings, adding and removing tests,
// payments and the print switches.
#include "services/store/erp_store.h"
#include "services/store/changes/store_changes.h"
#include "models/report_money.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"
#include "services/store/store_merge.h"

#include "models/clock.h"
#include "services/aside_run.h"
#include "services/async_util.h"

#include <QSet>
#include <cstring>

namespace {

const QString kPrintPreferences = QString::fromLatin1(StoreOps::Type::updatePrintPreferences);

// Made on this workstation and not yet on the server.
bool isLocalPending(const DiagnosticReportModel &r) { return r.isLocalPending || r.id < 0; }

int indexOfReport(const RecordList<DiagnosticReportModel> &reports, qint64 id) {
  for (qsizetype i = 0; i < reports.size(); ++i)
    if (reports.at(i).id == id) return int(i);
  return -1;
}

// Puts the server's copy in place of every cached report with its id; a
// report the cache does not hold is not added.
void replaceInPlace(RecordList<DiagnosticReportModel> &reports, const DiagnosticReportModel &fresh) {
  for (qsizetype i = 0; i < reports.size(); ++i)
    if (reports.at(i).id == fresh.id) reports.replace(i, fresh);
}

DiagnosticReportModel reportOf(const Json &answer) {
  return DiagnosticReportModel::fromJson(asMap(jsonAt(answer, "report")));
}

// The four switches as the request names them, in the order they are sent.
const char *const kSwitchKeys[] = {"print_with_header", "print_with_footer", "print_with_comments",
                                   "print_with_signatures"};

} // namespace

// ---------------------------------------------------------------------------

QCoro::Task<> ErpStore::fetchReports(ReportsQuery q) {
  const FetchTurn asked = fetchTurn(ListFetch::reports);
  QueryParams query{{QStringLiteral("page"), QString::number(q.page)},
                    {QStringLiteral("per_page"), QStringLiteral("15")}};
  const QString all = QStringLiteral("all");
  if (q.status != all) query.append({QStringLiteral("status"), q.status});
  if (q.paymentStatus != all) query.append({QStringLiteral("payment_status"), q.paymentStatus});
  if (q.dateFilter != all && !q.dateFilter.isEmpty()) query.append({QStringLiteral("date_filter"), q.dateFilter});
  if (q.doctor != all && !q.doctor.isEmpty()) query.append({QStringLiteral("doctor"), q.doctor});
  const QString search = q.search.trimmed();
  if (!search.isEmpty()) query.append({QStringLiteral("search"), search});

  QCoro::Task<Json> request = m_api->get(QString::fromLatin1(StoreOps::Reads::reports), query, m_limits.shortRequest);
  ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::networkLike);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(r, {"reports"});
  if (r.unreachable()) {
    setOffline();
    notify();
    co_return;
  }
  if (r.rejected()) {
    m_errorMessage = r.message;
    notify();
    co_return;
  }
  if (r.failed()) {
    m_errorMessage = QStringLiteral("Fetch reports error: ") + r.message;
    notify();
    co_return;
  }

  setOnline();
  const Json &lab = jsonAt(r.answer, "lab");
  if (lab.is_object() && m_session) {
    m_session = m_session->copyWith(LabInfo::fromJson(lab), Clock::nowIso());
    std::optional<QString> saveError;
    try {
      QCoro::Task<> save = saveSessionFile(*m_session);
      co_await std::move(save);
    } catch (const std::exception &e) {
      saveError = QString::fromUtf8(e.what());
    }
    if (saveError) {
      m_errorMessage = QStringLiteral("Fetch reports error: ") + *saveError;
      notify();
      co_return;
    }
  }

  RecordList<DiagnosticReportModel> merged;
  QSet<qint64> localIds;
  for (const DiagnosticReportModel &cached : std::as_const(m_lists.reports)) {
    if (!isLocalPending(cached)) continue;
    merged.append(cached);
    localIds.insert(cached.id);
  }
  for (const Json &j : jsonAt(r.answer, "reports")) {
    DiagnosticReportModel report = DiagnosticReportModel::fromJson(asMap(j));
    if (localIds.contains(report.id)) continue;
    merged.append(std::move(report));
  }
  // The server may have read the list before a change this workstation saw
  // answered meanwhile (a payment, findings, a deletion): the copy here is
  // the newer.
  keepChangesIn(merged, &StoreLists::reports, asked, StoreOps::Kind::report);
  // The list replaced may be a year's reports: its last reference is let go
  // on a worker, as a load's are, so freeing it costs the window nothing.
  Async::letGoOnWorker(std::exchange(m_lists.reports, std::move(merged)));

  if (jsonAt(r.answer, "status_counts").is_object() || jsonAt(r.answer, "kpi").is_object() ||
      jsonAt(r.answer, "pagination").is_object())
    m_lists.reportsStats = ReportsDirectoryStats::fromResponse(r.answer);
  else
    m_lists.reportsStats.reset();

  syncDashboardFromLocalState();
  Async::startDetached(persistLocalDatabase());
  notify();
}

QCoro::Task<std::optional<DiagnosticReportModel>> ErpStore::fetchReportDetail(qint64 reportId) {
  const SessionTicket asked = sessionTicket();
  QCoro::Task<Json> request = m_api->get(StoreOps::reportPath(reportId), {}, m_limits.request);
  ServerOutcome r = co_await attempt(std::move(request));
  requireRecord(r, "report", QStringLiteral("report"));
  if (!isCurrent(asked)) co_return std::nullopt; // signed out or in again meanwhile
  if (r.answered()) {
    const DiagnosticReportModel report = reportOf(r.answer);
    replaceInPlace(m_lists.reports, report);
    notify();
    co_return report;
  }
  if (r.failed()) r.rethrow();
  // Rejected or unreachable alike: the editor shows why.
  m_errorMessage = r.message;
  notify();
  co_return std::nullopt;
}

QCoro::Task<std::optional<DiagnosticReportModel>>
ErpStore::createReportForPatient(PatientModel patient, QString paymentMode, std::optional<QString> referredBy,
                                 QList<qint64> testIds, double discountAmount, double paidAmount) {
  Json ids = Json::array();
  for (const qint64 id : testIds) ids.push_back(id);
  Json body = Json::object();
  body["patient_id"] = patient.id;
  body["test_ids"] = ids;
  body["referred_by"] = jsonNullableText(referredBy);
  body["discount_amount"] = discountAmount;
  body["paid_amount"] = paidAmount;
  body["payment_mode"] = jsonText(paymentMode);
  if (patient.branchId) body["branch_id"] = *patient.branchId;
  QCoro::Task<ChangeRun> run = runChange(StoreChanges::createReport, std::move(body));
  const ChangeRun done = co_await std::move(run);
  if (done.end == ChangeRun::End::answered) co_return reportOf(done.answer);
  if (done.end != ChangeRun::End::handedOver) co_return std::nullopt;

  // Unreachable: the same order goes through the test entry, which keeps it
  // locally and queues it when that request fails too.
  Json entry = Json::object();
  entry["existing_patient_id"] = patient.id;
  entry["patient_name"] = jsonText(patient.name);
  entry["phone"] = jsonNullableText(patient.phone);
  entry["age"] = patient.age;
  entry["age_unit"] = jsonText(patient.ageUnit);
  entry["gender"] = jsonText(patient.gender);
  entry["referred_by"] = jsonNullableText(referredBy);
  entry["test_ids"] = ids;
  entry["discount_amount"] = discountAmount;
  entry["paid_amount"] = paidAmount;
  entry["payment_mode"] = jsonText(paymentMode);
  if (patient.branchId) entry["branch_id"] = *patient.branchId;
  QCoro::Task<std::optional<DiagnosticReportModel>> handedOver = createTestEntry(std::move(entry));
  // The test entry has sent its request by now; the flag is clear while it waits.
  m_isBusy = false;
  notify();
  const std::optional<DiagnosticReportModel> result = co_await std::move(handedOver);
  co_return result;
}

QCoro::Task<bool> ErpStore::deleteReport(qint64 reportId) {
  QCoro::Task<bool> run = change(StoreChanges::deleteReport, Json{{"report_id", reportId}});
  co_return co_await std::move(run);
}

std::optional<DiagnosticReportModel> ErpStore::reportAfter(const ChangeRun &run, qint64 reportId) const {
  switch (run.end) {
  case ChangeRun::End::answered: return reportOf(run.answer);
  case ChangeRun::End::kept:
    if (const int i = indexOfReport(m_lists.reports, reportId); i >= 0) return m_lists.reports.at(i);
    break;
  case ChangeRun::End::refused:
  case ChangeRun::End::handedOver: break;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Findings

QCoro::Task<std::optional<DiagnosticReportModel>>
ErpStore::updateReportResults(qint64 reportId, std::optional<QString> status, std::optional<QString> clinicalNotes,
                              std::optional<QString> verifiedByName, QList<Json> results) {
  if (reportId == 0) {
    // No report has the number 0: nothing to send, and nothing to queue.
    m_isBusy = true;
    m_errorMessage.reset();
    notify();
    recordFailure(QStringLiteral("Save Failed"),
                  QStringLiteral("This report is not saved yet, so its findings cannot be saved."));
    m_isBusy = false;
    notify();
    co_return std::nullopt;
  }
  Json resultList = Json::array();
  for (const Json &r : results) resultList.push_back(r);
  Json payload = Json::object();
  payload["report_id"] = reportId;
  payload["status"] = jsonNullableText(status);
  payload["clinical_notes"] = jsonNullableText(clinicalNotes);
  payload["verified_by_name"] = jsonNullableText(verifiedByName);
  payload["results"] = resultList;
  // Also for a report made on this workstation: the replay sends the
  // findings to the server's report once the test entry has created it.
  QCoro::Task<ChangeRun> run = runChange(StoreChanges::saveFindings, std::move(payload));
  const ChangeRun done = co_await std::move(run);
  co_return reportAfter(done, reportId);
}

// ---------------------------------------------------------------------------
// Lines and payments

QCoro::Task<std::optional<DiagnosticReportModel>> ErpStore::addTestsToReport(qint64 reportId, QList<qint64> testIds) {
  Json ids = Json::array();
  for (const qint64 id : testIds) ids.push_back(id);
  QCoro::Task<ChangeRun> run = runChange(StoreChanges::addTests, Json{{"report_id", reportId}, {"test_ids", ids}});
  const ChangeRun done = co_await std::move(run);
  co_return reportAfter(done, reportId);
}

QCoro::Task<std::optional<DiagnosticReportModel>> ErpStore::removeReportItem(ReportLineId line, ReportId report) {
  QCoro::Task<ChangeRun> run =
      runChange(StoreChanges::removeTest, Json{{"report_id", report.value}, {"item_id", line.value}});
  const ChangeRun done = co_await std::move(run);
  co_return reportAfter(done, report.value);
}

QCoro::Task<std::optional<DiagnosticReportModel>> ErpStore::recordReportPayment(qint64 reportId, double amount,
                                                                                QString paymentMode) {
  QCoro::Task<ChangeRun> run =
      runChange(StoreChanges::recordPayment,
                Json{{"report_id", reportId}, {"amount", amount}, {"payment_mode", paymentMode.toStdString()}});
  const ChangeRun done = co_await std::move(run);
  co_return reportAfter(done, reportId);
}

// ---------------------------------------------------------------------------
// Print switches

QCoro::Task<bool> ErpStore::updatePrintPreferences(qint64 reportId, PrintSwitches switches) {
  const std::optional<bool> given[] = {switches.printWithHeader, switches.printWithFooter, switches.printWithComments,
                                       switches.printWithSignatures};
  Json body = Json::object();
  for (int i = 0; i < 4; ++i)
    if (given[i]) body[kSwitchKeys[i]] = *given[i];
  if (body.empty()) co_return true;
  body["report_id"] = reportId;

  // Applied here first, so the preview follows the switch at once.
  if (m_session) {
    Json settings = m_session->lab.settings.is_object() ? m_session->lab.settings : Json::object();
    for (int i = 0; i < 4; ++i)
      if (given[i]) settings[kSwitchKeys[i]] = *given[i];
    m_session = m_session->copyWith(m_session->lab.copyWith(std::move(settings)));
    QCoro::Task<> save = saveTelling(saveSessionFile(*m_session));
    co_await std::move(save);
  }
  for (qsizetype i = 0; i < m_lists.reports.size(); ++i) {
    if (m_lists.reports.at(i).id != reportId) continue;
    ReportChanges changes;
    changes.showReportComments = switches.printWithComments;
    changes.showReportSignatures = switches.printWithSignatures;
    m_lists.reports.replace(i, m_lists.reports.at(i).copyWith(changes));
  }
  notify();

  if (m_isOffline) {
    QCoro::Task<bool> queue = queuePrintPreferences(std::move(body));
    const bool queued = co_await std::move(queue);
    co_return queued;
  }

  QCoro::Task<Json> call = sendOnline(kPrintPreferences, body);
  const ServerOutcome r = co_await attempt(std::move(call), OfflineWhen::anyNonRejection);
  if (r.answered()) {
    setOnline();
    if (m_session) {
      const Json &lab = jsonAt(r.answer, "lab");
      const Json &settings = jsonAt(r.answer, "settings");
      if (lab.is_object())
        m_session = m_session->copyWith(LabInfo::fromJson(lab));
      else if (settings.is_object())
        m_session = m_session->copyWith(m_session->lab.copyWith(settings));
      QCoro::Task<> save = saveTelling(saveSessionFile(*m_session));
      co_await std::move(save);
    }
    Async::startDetached(persistLocalDatabase());
    notify();
    co_return true;
  }
  if (r.rejected()) {
    // The switch stays applied here; the preview says nothing more.
    QCoro::Task<> persist = persistLocalDatabase();
    co_await std::move(persist);
    co_return false;
  }
  QCoro::Task<bool> queue = queuePrintPreferences(std::move(body), r.requestKey);
  const bool queued = co_await std::move(queue);
  co_return queued;
}

QCoro::Task<bool> ErpStore::queuePrintPreferences(Json body, QString requestKey) {
  setOffline();
  // One waiting action per report carries every switch changed on it since
  // the last sync, each with its newest value. The header and footer
  // switches are lab-wide: the newest action carries their newest value and
  // older actions of other reports give them up. Only the signed-in lab's
  // actions are merged; another lab's wait for that lab.
  const std::optional<qint64> labId = m_session ? std::optional<qint64>(m_session->lab.id) : std::nullopt;
  const Json reportId = body["report_id"];
  auto labWide = [](const char *key) {
    return std::strcmp(key, "print_with_header") == 0 || std::strcmp(key, "print_with_footer") == 0;
  };
  // The older actions change only once the new one is on disk: the queue
  // file may refuse it, and they must not be lost then. By token, since the
  // queue may move meanwhile; none: the action goes.
  Json merged = Json::object();
  QList<std::pair<qint64, std::optional<OfflineQueueAction>>> older;
  for (qsizetype i = m_pendingQueue.size() - 1; i >= 0; --i) {
    const OfflineQueueAction &a = m_pendingQueue.at(i);
    if (a.type != kPrintPreferences || (a.labId && a.labId != labId)) continue;
    const bool sameReport = jsonAt(a.payload, "report_id") == reportId;
    // Walking from the newest, a switch already taken is newer.
    for (const char *key : kSwitchKeys)
      if ((sameReport || labWide(key)) && !merged.contains(key) && jsonAt(a.payload, key).is_boolean())
        merged[key] = jsonAt(a.payload, key);
    if (sameReport) {
      older.append({queueToken(int(i)), std::nullopt});
      continue;
    }
    OfflineQueueAction kept = a;
    bool switchesLeft = false;
    for (const char *key : kSwitchKeys) {
      if (labWide(key))
        kept.payload.erase(key);
      else if (jsonAt(kept.payload, key).is_boolean())
        switchesLeft = true;
    }
    if (!switchesLeft)
      older.append({queueToken(int(i)), std::nullopt});
    else if (!(kept.payload == a.payload))
      older.append({queueToken(int(i)), std::move(kept)});
  }
  Json payload = Json::object();
  for (const char *key : kSwitchKeys) {
    if (body.contains(key))
      payload[key] = body[key];
    else if (merged.contains(key))
      payload[key] = merged[key];
  }
  payload["report_id"] = reportId;

  QCoro::Task<bool> queue = queueOfflineActionKeyed(std::move(requestKey), QStringLiteral("Update Failed"),
                                                    kPrintPreferences, std::move(payload));
  const bool queued = co_await std::move(queue);
  if (queued) {
    for (const auto &[token, replacement] : std::as_const(older)) {
      const int index = queueIndexOf(token);
      if (index < 0) continue;
      if (replacement)
        replaceQueuedAt(index, *replacement);
      else
        removeQueuedAt(index);
    }
  }
  // Not queued, the switch stays applied here as after a refusal.
  QCoro::Task<> persist = persistLocalDatabase();
  co_await std::move(persist);
  if (queued) notify();
  co_return queued;
}
