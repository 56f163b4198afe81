// The operation pattern's helpers, the offline queue and its replay.
#include "services/store/erp_store.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"

#include "models/clock.h"
#include "services/async_util.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QTimer>
#include <deque>
#include <set>

// Marks a running replay; a request for a replay while one runs waits for
// its `finished`.
class ReplayGate : public QObject {
  Q_OBJECT
signals:
  void finished();
};

using StoreOps::integerOf;
namespace Kind = StoreOps::Kind;

namespace {

// Statuses after which the server may well take the action later: the
// action stays queued.
bool keepsAfterRejection(int status) {
  return status == 401 || status == 403 || status == 408 || status == 429 || status >= 500;
}

// Whether a change goes with a record made offline when the record's queued
// create is taken out: its edits (not the create itself), status switches
// and stock movements. A change that only mentions the record (a bill naming
// the doctor) stays.
bool aimsAt(const OfflineQueueAction &a, const QString &kind, qint64 id) {
  const StoreOps::Operation *op = StoreOps::operationOf(a.type);
  if (!op || !op->target || op->deletes() || kind != QLatin1String(op->target.kind)) return false;
  auto keyIs = [&](const char *key) {
    const auto v = integerOf(jsonAt(a.payload, key));
    return v && *v == id;
  };
  if (op->idRule) return keyIs("id") && !a.localId;
  return keyIs(op->target.key) ||
         (op->alsoNames && kind == QLatin1String(op->alsoNames.kind) && keyIs(op->alsoNames.key));
}

// A change no request can be made of (it names no record the server has, or
// record 0) is refused here like a rejection: nothing goes out, nothing is
// queued, and the user is told.
QCoro::Task<Json> refusedRequest(QString type) {
  (void)type;
  throw ApiException(0, QStringLiteral("This record is not on the server, so the change could not be sent. Nothing "
                                       "was changed."));
  co_return Json();
}

} // namespace

// ---------------------------------------------------------------------------
// The operation pattern

void ErpStore::ServerOutcome::rethrow() const {
  if (error) std::rethrow_exception(error);
  throw std::runtime_error("request failed");
}

QCoro::Task<ErpStore::ServerOutcome> ErpStore::attempt(QCoro::Task<Json> request, OfflineWhen policy) {
  ServerOutcome out;
  try {
    out.answer = co_await std::move(request);
    if (!out.answer.is_object()) out.answer = Json::object();
    out.kind = ServerOutcome::Kind::answered;
    // Checked when the answer arrives, against whoever is signed in then.
    const Json &lab = jsonAt(out.answer, "lab");
    if (lab.is_object() && !isOwnLab(LabInfo::fromJson(lab))) refuseAnswer(out, foreignLabMessage());
    co_return out;
  } catch (const ApiException &e) {
    out.error = std::current_exception();
    out.message = e.message;
    out.statusCode = e.statusCode;
    out.requestKey = e.requestKey;
    out.kind = e.networkError ? ServerOutcome::Kind::unreachable : ServerOutcome::Kind::rejected;
  } catch (const std::exception &e) {
    out.error = std::current_exception();
    out.message = QString::fromUtf8(e.what());
    const bool offline =
        policy == OfflineWhen::anyNonRejection || (policy == OfflineWhen::networkLike && isNetworkException(e));
    out.kind = offline ? ServerOutcome::Kind::unreachable : ServerOutcome::Kind::failed;
  } catch (...) {
    out.error = std::current_exception();
    out.message = QStringLiteral("Unknown error");
    out.kind = policy == OfflineWhen::anyNonRejection ? ServerOutcome::Kind::unreachable : ServerOutcome::Kind::failed;
  }
  co_return out;
}

QString ErpStore::answerMessage(const Json &answer, const QString &fallback) {
  const Json &m = jsonAt(answer, "message");
  if (m.is_null()) return fallback;
  return jsonTextForm(m);
}

qint64 ErpStore::newLocalId() { return -Clock::nowMs(); }

QCoro::Task<Json> ErpStore::sendOnline(QString type, Json payload) {
  const StoreOps::Operation *op = StoreOps::operationOf(type);
  if (!op) return refusedRequest(std::move(type));
  StoreOps::Request request = StoreOps::requestOf(*op, payload, StoreOps::Side::online);
  if (request.kind != StoreOps::Request::Kind::send) return refusedRequest(std::move(type));
  const auto limit = op->limit == StoreOps::Limit::shortRequest ? m_limits.shortRequest : m_limits.request;
  return callServer(std::move(request), limit, QString());
}

QCoro::Task<Json> ErpStore::callServer(StoreOps::Request request, std::optional<std::chrono::milliseconds> limit,
                                       QString requestKey) {
  switch (request.method) {
  case StoreOps::Method::post:
    return m_api->post(std::move(request.path), std::move(request.body), limit, std::move(requestKey));
  case StoreOps::Method::put:
    return m_api->put(std::move(request.path), std::move(request.body), limit, std::move(requestKey));
  case StoreOps::Method::del: break;
  }
  return m_api->del(std::move(request.path), limit, std::move(requestKey));
}

// ---------------------------------------------------------------------------
// The queue in memory and on disk

void ErpStore::appendQueued(const OfflineQueueAction &action) {
  m_pendingQueue.append(action);
  // Every action is named by its request id in the queue's journal; actions
  // of files written before the id existed get one here.
  if (m_pendingQueue.last().requestId.isEmpty()) m_pendingQueue.last().requestId = ErpApiClient::newRequestKey();
  m_queueTokens.append(m_nextQueueToken++);
}

void ErpStore::replaceQueue(const QList<OfflineQueueAction> &actions) {
  m_pendingQueue.clear();
  m_queueTokens.clear();
  m_pendingQueue.reserve(actions.size());
  m_queueTokens.reserve(actions.size());
  for (const OfflineQueueAction &a : actions) appendQueued(a);
  m_queueFileStale = true;
}

QFuture<QString> ErpStore::recordQueueChange(QByteArray journalLine, Journal journal) {
  if (m_queueFileStale) {
    m_queueFileStale = false;
    dropHeldJournal();
    if (m_idMap->unsaved) startSavingIdMap();
    return m_storage->startSavingPendingQueue(m_pendingQueue);
  }
  if (journal == Journal::now) return startJournal(std::move(journalLine));
  m_heldJournal += journalLine;
  ++m_heldOutcomes;
  return {};
}

QFuture<QString> ErpStore::startJournal(QByteArray lines) {
  if (!m_heldJournal.isEmpty()) lines.prepend(std::exchange(m_heldJournal, QByteArray()));
  m_heldOutcomes = 0;
  // The ids of the creates these lines take off the queue go first.
  if (m_idMap->unsaved) startSavingIdMap();
  return m_storage->startJournalLines(std::move(lines));
}

QFuture<QString> ErpStore::flushHeldJournal() {
  if (m_heldJournal.isEmpty()) return {};
  return startJournal(QByteArray());
}

int ErpStore::queueIndexOf(qint64 token) const { return int(m_queueTokens.indexOf(token)); }

QFuture<QString> ErpStore::removeQueuedAt(qsizetype index, Journal journal) {
  const QString requestId = m_pendingQueue.at(index).requestId;
  m_pendingQueue.removeAt(index);
  m_queueTokens.removeAt(index);
  return recordQueueChange(LocalStorageService::journalDropLine(requestId), journal);
}

QFuture<QString> ErpStore::replaceQueuedAt(qsizetype index, const OfflineQueueAction &action, Journal journal) {
  m_pendingQueue[index] = action;
  return recordQueueChange(LocalStorageService::journalPutLine(action), journal);
}

void ErpStore::dropQueuedActions(const QString &type) {
  for (qsizetype i = m_pendingQueue.size() - 1; i >= 0; --i)
    if (m_pendingQueue.at(i).type == type) removeQueuedAt(i);
}

QCoro::Task<> ErpStore::saveQueue() {
  m_queueFileStale = false;
  dropHeldJournal();
  if (m_idMap->unsaved) startSavingIdMap();
  QCoro::Task<> save = m_storage->savePendingQueue(m_pendingQueue);
  co_await std::move(save);
}

QCoro::Task<> ErpStore::queueOfflineAction(QString type, Json payload, std::optional<qint64> localId,
                                           Json localItemIds) {
  OfflineQueueAction a;
  a.type = std::move(type);
  a.payload = payload.is_object() ? std::move(payload) : Json::object();
  a.localId = localId;
  if (localItemIds.is_object() && !localItemIds.empty()) a.localItemIds = std::move(localItemIds);
  QCoro::Task<> queued = enqueueAction(std::move(a));
  co_await std::move(queued);
}

QCoro::Task<bool> ErpStore::queueOfflineAction(const ServerOutcome &cause, QString failureTitle, QString type,
                                               Json payload, std::optional<qint64> localId, Json localItemIds,
                                               std::optional<QDateTime> madeAt) {
  // Not a coroutine: everything is copied into the task before this returns.
  OfflineQueueAction a;
  a.type = std::move(type);
  a.payload = payload.is_object() ? std::move(payload) : Json::object();
  a.localId = localId;
  if (localItemIds.is_object() && !localItemIds.empty()) a.localItemIds = std::move(localItemIds);
  a.requestId = cause.requestKey;
  if (madeAt) {
    a.id = QStringLiteral("Q-") + QString::number(madeAt->toMSecsSinceEpoch());
    a.createdAt = Clock::isoStamp(*madeAt);
  }
  return keepQueued(std::move(a), std::move(failureTitle));
}

QCoro::Task<bool> ErpStore::queueOfflineActionKeyed(QString requestKey, QString failureTitle, QString type,
                                                    Json payload, std::optional<qint64> localId) {
  OfflineQueueAction a;
  a.type = std::move(type);
  a.payload = payload.is_object() ? std::move(payload) : Json::object();
  a.localId = localId;
  a.requestId = std::move(requestKey);
  QCoro::Task<bool> kept = keepQueued(std::move(a), std::move(failureTitle));
  co_return co_await std::move(kept);
}

QCoro::Task<bool> ErpStore::keepQueued(OfflineQueueAction action, QString failureTitle) {
  QString failure;
  try {
    QCoro::Task<> queued = enqueueAction(std::move(action));
    co_await std::move(queued);
  } catch (const StorageError &e) {
    failure = QString::fromUtf8(e.what());
  }
  if (failure.isEmpty()) co_return true;
  // Said like a refusal: nothing was kept, and the user still has what was
  // typed to try again.
  recordFailure(
      failureTitle,
      QStringLiteral("This computer could not keep the change. %1 Nothing was saved or queued for sync.").arg(failure));
  notify();
  co_return false;
}

QCoro::Task<> ErpStore::enqueueAction(OfflineQueueAction a) {
  if (a.id.isEmpty()) a.id = QStringLiteral("Q-") + QString::number(Clock::nowMs());
  if (a.createdAt.isEmpty()) a.createdAt = Clock::nowIso();
  if (a.requestId.isEmpty()) a.requestId = ErpApiClient::newRequestKey();
  if (!a.payload.is_object()) a.payload = Json::object();
  if (m_session) {
    if (!a.labId) a.labId = m_session->lab.id;
    if (!a.userId) a.userId = m_session->user.id;
  }
  QCoro::Task<bool> folding = foldIntoQueuedCreate(a);
  if (co_await std::move(folding)) co_return;
  // On disk before it is in memory: a replay never sends an action the file
  // does not hold, and one that cannot be written leaves nothing behind.
  QFuture<QString> write;
  if (m_queueFileStale) {
    m_queueFileStale = false;
    QList<OfflineQueueAction> whole = m_pendingQueue;
    whole.append(a);
    dropHeldJournal();
    if (m_idMap->unsaved) startSavingIdMap();
    write = m_storage->startSavingPendingQueue(std::move(whole));
  } else {
    write = startJournal(LocalStorageService::journalPutLine(a));
  }
  QCoro::Task<QString> put = m_storage->settle(write);
  const QString failure = co_await std::move(put);
  if (!failure.isEmpty()) {
    // Whatever part of it reached the disk, the next write replaces the file
    // whole with what memory holds.
    m_queueFileStale = true;
    throw StorageError(failure.toStdString());
  }
  appendQueued(a);
}

QCoro::Task<bool> ErpStore::foldIntoQueuedCreate(OfflineQueueAction a) {
  // The record this change edits or deletes, when it was made offline.
  QString kind;
  qint64 target = 0;
  bool deletes = false;
  const StoreOps::Operation *op = StoreOps::operationOf(a.type);
  if (op && op->idRule && !a.localId) {
    const auto id = integerOf(jsonAt(a.payload, "id"));
    // A switch of the active flag is no field of the create: it is sent on its own.
    if (id && *id < 0 && !a.payload.contains("toggle_active")) {
      kind = QString::fromLatin1(op->target.kind);
      target = *id;
    }
  }
  if (op && op->deletes()) {
    const auto id = integerOf(jsonAt(a.payload, op->target.key));
    if (id && *id < 0) {
      kind = QString::fromLatin1(op->target.kind);
      target = *id;
      deletes = true;
    }
  }
  if (kind.isEmpty()) co_return false;

  // The record's own create, still waiting and not being sent right now.
  qsizetype createAt = -1;
  for (qsizetype i = m_pendingQueue.size() - 1; i >= 0; --i) {
    const OfflineQueueAction &q = m_pendingQueue.at(i);
    if (q.localId != target || q.labId != a.labId || q.type == QLatin1String(StoreOps::Type::testEntry)) continue;
    const auto created = StoreOps::createdBy(q.type, q.payload);
    if (created && created->kind == kind) createAt = i;
    break;
  }
  if (createAt < 0 || m_queueTokens.at(createAt) == m_sendingToken) co_return false;

  // Memory changes first, so a second change of the record made while this
  // one is on its way to the disk folds into the create as this one left
  // it. What it was is kept by token, to be put back if the file refuses
  // the change.
  const qint64 createToken = m_queueTokens.at(createAt);
  const OfflineQueueAction original = m_pendingQueue.at(createAt);
  std::optional<OfflineQueueAction> folded;
  QList<std::pair<qint64, OfflineQueueAction>> taken; // queue order
  QFuture<QString> written;
  if (!deletes) {
    OfflineQueueAction create = original;
    for (const auto &[key, value] : a.payload.items())
      if (key != "id") create.payload[key] = value;
    folded = create;
    written = replaceQueuedAt(createAt, create);
  } else {
    // The server never heard of the record: the create and what was queued
    // for the record itself go; nothing is sent. Changes that only mention
    // the record (a bill naming the doctor) stay. One journal write for all.
    QByteArray lines;
    for (qsizetype i = m_pendingQueue.size() - 1; i >= createAt; --i) {
      if (i > createAt && (m_queueTokens.at(i) == m_sendingToken || !aimsAt(m_pendingQueue.at(i), kind, target)))
        continue;
      taken.prepend({m_queueTokens.at(i), m_pendingQueue.at(i)});
      lines += LocalStorageService::journalDropLine(m_pendingQueue.at(i).requestId);
      m_pendingQueue.removeAt(i);
      m_queueTokens.removeAt(i);
    }
    written = recordQueueChange(std::move(lines));
  }
  QCoro::Task<QString> settled = m_storage->settle(written);
  const QString failure = co_await std::move(settled);
  if (failure.isEmpty()) co_return true;

  // Not kept: the queue goes back to what it was, except where other work
  // has changed it meanwhile; the next write replaces the file whole.
  if (folded) {
    const int index = queueIndexOf(createToken);
    if (index >= 0 && m_pendingQueue.at(index) == *folded) m_pendingQueue[index] = original;
  } else {
    for (const auto &[token, action] : std::as_const(taken)) {
      if (queueIndexOf(token) >= 0) continue;
      // Tokens grow along the queue: the action goes back before the first later one.
      qsizetype at = 0;
      while (at < m_queueTokens.size() && m_queueTokens.at(at) < token) ++at;
      m_pendingQueue.insert(at, action);
      m_queueTokens.insert(at, token);
    }
  }
  m_queueFileStale = true;
  throw StorageError(failure.toStdString());
}

QCoro::Task<> ErpStore::finishOffline(QString title, QString message, bool recomputeDashboard) {
  if (recomputeDashboard) syncDashboardFromLocalState();
  QCoro::Task<> persist = persistLocalDatabase();
  co_await std::move(persist);
  recordSuccess(title, message, true);
  notify();
}

// ---------------------------------------------------------------------------
// Alerts that wait for the shell

void ErpStore::holdAlert(const QString &title, const QString &message) {
  ++m_alertSequence;
  m_heldAlerts.append(ErpAlertEvent{m_alertSequence, title, message, false, true});
  m_errorMessage = message;
}

QList<ErpAlertEvent> ErpStore::takeHeldAlerts() {
  QList<ErpAlertEvent> out;
  out.swap(m_heldAlerts);
  return out;
}

void ErpStore::reportUnreadableAccounts(bool found) {
  if (m_reportedUnreadableAccounts || !found) return;
  m_reportedUnreadableAccounts = true;
  holdAlert(QStringLiteral("Offline Accounts Unreadable"),
            QStringLiteral("The saved offline sign-ins could not be read. The file is kept aside; sign in online "
                           "once to use this computer offline again."));
}

// ---------------------------------------------------------------------------
// Requests of the queued actions

ErpStore::QueuedRequest ErpStore::requestFor(const OfflineQueueAction &action) const {
  QueuedRequest out;
  out.requestKey = action.requestId;
  const StoreOps::Operation *op = StoreOps::operationOf(action.type);
  if (!op) {
    out.kind = QueuedRequest::Kind::unknown;
    return out;
  }
  out.request = StoreOps::requestOf(*op, action.payload, StoreOps::Side::replay);
  if (out.request.kind != StoreOps::Request::Kind::send) {
    out.kind = QueuedRequest::Kind::unusable;
    return out;
  }
  if (!op->protectsPassword || !out.request.body) return out;
  Json &body = *out.request.body;
  if (body.contains("password") && body["password"].is_string()) {
    // The password waits on disk protected; it is revealed for this request only.
    const auto revealed = m_storage->secrets().unprotect(asStr(body["password"]));
    // Another user's or a damaged secret: the account cannot be made as asked.
    if (!revealed)
      out.kind = QueuedRequest::Kind::lostSecret;
    else
      body["password"] = jsonText(*revealed);
  }
  return out;
}

QCoro::Task<ErpStore::ServerOutcome> ErpStore::send(QueuedRequest request) {
  // The task is built before it is awaited: no temporaries inside co_await.
  QCoro::Task<Json> call = callServer(std::move(request.request), m_limits.request, request.requestKey);
  ServerOutcome outcome = co_await attempt(std::move(call));
  co_return outcome;
}

// ---------------------------------------------------------------------------
// The replay

QCoro::Task<> ErpStore::syncPendingQueue() {
  if (m_replay) {
    // Join the running replay: each action is sent once, by that replay.
    std::shared_ptr<ReplayGate> gate = m_replay;
    co_await qCoro(gate.get(), &ReplayGate::finished);
    co_return;
  }
  if (m_pendingQueue.isEmpty() || !m_session) co_return;
  // Deleted later: the joined replays resume from its signal (Async::LaterDeleter).
  auto gate = std::shared_ptr<ReplayGate>(new ReplayGate, Async::LaterDeleter{});
  m_replay = gate;
  std::exception_ptr error;
  try {
    QCoro::Task<> replay = runReplay();
    co_await std::move(replay);
  } catch (...) {
    error = std::current_exception();
  }
  m_replay.reset();
  emit gate->finished();
  if (error) std::rethrow_exception(error);
}

struct ErpStore::ReplayRun {
  qint64 labId = 0;
  SessionTicket asked = 0;
  int sent = 0;
  std::optional<QString> stopMessage;
  // Local ids whose create is still queued: actions that refer to them wait
  // with it, so an edit never overtakes (or duplicates) its create.
  std::set<std::pair<QString, qint64>> waiting;
  // Each outcome goes to the queue's journal, held a few at a time and
  // handed over as one write (m_heldJournal); at most
  // replayUnrecordedOutcomes outcomes, held or on their way, may be off the
  // disk when the next action is sent.
  struct Write {
    QFuture<QString> done;
    std::size_t outcomes = 1;
  };
  std::deque<Write> unrecorded;
  std::size_t onTheirWay = 0; // the outcomes of `unrecorded`
  bool queueChanged = false;
  bool idMapChanged = false;
  std::set<std::pair<QString, qint64>> lookedUp; // ids searched for in this replay
  std::set<qint64> linesLookedUp;                // reports whose lines were fetched
  int keptForIds = 0;
  QStringList refusals;
  QStringList lostAccounts;

  // A write started for the queue (or its id map); none when the change
  // was held.
  void record(QFuture<QString> write, std::size_t outcomes = 1) {
    queueChanged = true;
    if (!write.isValid()) return;
    unrecorded.push_back({std::move(write), outcomes});
    onTheirWay += outcomes;
  }
  Write takeOldest() {
    Write w = std::move(unrecorded.front());
    unrecorded.pop_front();
    onTheirWay -= w.outcomes;
    return w;
  }
  // The action waits; so does whatever refers to what it creates.
  void holdBack(const OfflineQueueAction &a) {
    if (const auto created = StoreOps::createdBy(a.type, a.payload); created && a.localId) {
      waiting.insert({created->kind, *a.localId});
      // An entry for a new patient makes the patient under the same local id.
      if (created->kind == Kind::report && jsonAt(a.payload, "existing_patient_id").is_null())
        waiting.insert({Kind::patient, *a.localId});
    }
    if (a.localItemIds.is_object())
      for (const auto &[key, value] : a.localItemIds.items())
        if (const auto id = integerOf(value)) waiting.insert({Kind::line, *id});
  }
};

QCoro::Task<> ErpStore::runReplay() {
  m_isBusy = true;
  notify();
  ReplayRun run;
  run.labId = m_session ? m_session->lab.id : 0;
  run.asked = sessionTicket();
  const QList<qint64> tokens = m_queueTokens; // actions appended later wait for the next replay
  try {
    for (const qint64 token : tokens) {
      QCoro::Task<PreparedAction> preparing = prepareQueued(run, token);
      PreparedAction prepared = co_await std::move(preparing);
      if (prepared.step == ReplayStep::stop) break;
      if (prepared.step == ReplayStep::skip) continue;
      QCoro::Task<bool> sending = sendQueued(run, token, std::move(prepared));
      if (!co_await std::move(sending)) break;
    }
    QCoro::Task<> ending = endReplay(run);
    co_await std::move(ending);
  } catch (...) {
    // What the walk held still goes to the disk.
    flushHeldJournal();
    m_sendingToken = 0;
    m_isBusy = false;
    notify();
    throw;
  }
  m_isBusy = false;
  notify();
}

QCoro::Task<ErpStore::PreparedAction> ErpStore::prepareQueued(ReplayRun &run, qint64 token) {
  PreparedAction out;
  // Signed out (or in again) meanwhile: the rest waits.
  auto signedInHere = [this, &run] { return m_session && m_session->lab.id == run.labId && isCurrent(run.asked); };
  auto gone = [&out] {
    out.step = ReplayStep::stop;
    return out;
  };
  if (!signedInHere()) co_return gone();
  int index = queueIndexOf(token);
  if (index < 0) co_return out; // removed while the replay ran: not sent
  // Another lab's actions stay queued for that lab's next sign-in.
  if (m_pendingQueue.at(index).labId && *m_pendingQueue.at(index).labId != run.labId) {
    run.holdBack(m_pendingQueue.at(index));
    co_return out;
  }

  // Ids the server gave records made offline. A create answered without
  // an id is looked up in the list its operation fetches; lines a
  // report's answer did not list, in the report. Each once per replay.
  out.original = m_pendingQueue.at(index);
  out.action = withMappedIds(out.original);
  bool lookedSomethingUp = false;
  for (const auto &ref : localReferences(out.action)) {
    if (ref.first == Kind::line || !m_idlessCreates.count(ref) || !run.lookedUp.insert(ref).second) continue;
    QCoro::Task<std::optional<qint64>> find = findCreatedId(ref.first, ref.second);
    if (co_await std::move(find)) run.idMapChanged = true;
    lookedSomethingUp = true;
  }
  if (hasUnmappedLines(out.original)) {
    const auto written = integerOf(jsonAt(out.original.payload, "report_id"));
    const auto server = integerOf(jsonAt(out.action.payload, "report_id"));
    if (written && server && *server > 0 && run.linesLookedUp.insert(*written).second) {
      QCoro::Task<> lines = fetchLinesOf(*written, *server);
      co_await std::move(lines);
      lookedSomethingUp = run.idMapChanged = true;
    }
  }
  if (lookedSomethingUp) {
    if (!signedInHere()) co_return gone();
    index = queueIndexOf(token);
    if (index < 0) co_return out;
    out.original = m_pendingQueue.at(index);
    out.action = withMappedIds(out.original);
  }

  bool dependsOnWaiting = false;
  bool idUnknown = false;
  const StoreOps::Operation *op = StoreOps::operationOf(out.action.type);
  const QString selfKind = op && op->idRule ? QString::fromLatin1(op->target.kind) : QString();
  for (const auto &ref : localReferences(out.action)) {
    if (run.waiting.count(ref)) {
      dependsOnWaiting = true;
    } else if (ref.first == selfKind && !out.action.localId &&
               integerOf(jsonAt(out.action.payload, "id")) == ref.second && !m_idlessCreates.count(ref)) {
      // No create of this record is known anywhere (a file written
      // before creates carried their local id): the action is the create.
      out.action.localId = ref.second;
    } else {
      // A record made offline whose server id is not known: a local id
      // is never sent.
      idUnknown = true;
    }
  }
  if (!dependsOnWaiting && hasUnmappedLines(out.original)) idUnknown = true;
  if (!(out.action.payload == out.original.payload) || out.action.localId != out.original.localId)
    run.record(replaceQueuedAt(index, out.action, Journal::held));
  if (dependsOnWaiting || idUnknown) {
    run.holdBack(out.action);
    if (idUnknown && !m_reportedKept.contains(out.action.requestId)) {
      m_reportedKept.insert(out.action.requestId);
      ++run.keptForIds;
    }
    co_return out;
  }

  // The disk keeps up with the outcomes before the next request goes. The
  // held lines go as one write once they are half of what may be off the
  // disk, so the write runs while the next requests are answered.
  const std::size_t offDiskAtMost = m_limits.replayUnrecordedOutcomes;
  if (m_heldOutcomes > 0 && m_heldOutcomes >= std::max<std::size_t>(1, (offDiskAtMost + 1) / 2)) {
    const std::size_t outcomes = m_heldOutcomes;
    run.record(flushHeldJournal(), outcomes);
  }
  while (m_heldOutcomes + run.onTheirWay > offDiskAtMost) {
    if (run.unrecorded.empty()) {
      const std::size_t outcomes = m_heldOutcomes;
      run.record(flushHeldJournal(), outcomes);
    }
    QCoro::Task<QString> oldest = m_storage->settle(run.takeOldest().done);
    co_await std::move(oldest);
  }
  if (!signedInHere()) co_return gone();
  if (queueIndexOf(token) >= 0) out.step = ReplayStep::send;
  co_return out;
}

QCoro::Task<bool> ErpStore::sendQueued(ReplayRun &run, qint64 token, PreparedAction prepared) {
  const OfflineQueueAction &action = prepared.action;
  const QueuedRequest request = requestFor(action);
  const bool known = request.kind != QueuedRequest::Kind::unknown;
  ServerOutcome outcome;
  if (request.kind == QueuedRequest::Kind::send) {
    m_sendingToken = token;
    QCoro::Task<ServerOutcome> sending = send(request);
    outcome = co_await std::move(sending);
    m_sendingToken = 0;
  } else {
    outcome.kind = ServerOutcome::Kind::failed; // unusable or unknown: dropped unsent
    if (request.kind == QueuedRequest::Kind::lostSecret)
      run.lostAccounts << asStr(jsonAt(action.payload, "email"), asStr(jsonAt(action.payload, "name")));
  }

  bool keep = false;
  bool stop = false;
  if (known && outcome.answered()) {
    ++run.sent;
    // The map reaches the disk before the create leaves the queue: it is
    // written just before the journal line that takes the create off.
    const quint64 before = m_idMap->changes;
    if (rememberCreatedIds(prepared.original, action, outcome.answer) && m_idMap->changes != before)
      run.idMapChanged = m_idMap->unsaved = true;
  } else if (known && outcome.unreachable()) {
    keep = true;
  } else if (known && outcome.rejected() && keepsAfterRejection(outcome.statusCode)) {
    keep = true;
    if (outcome.statusCode == 401) {
      // The token is no longer accepted: nothing else can go through.
      run.stopMessage = outcome.message;
      stop = true;
    } else if (outcome.statusCode == 403 && !m_reportedKept.contains(action.requestId)) {
      m_reportedKept.insert(action.requestId);
      run.refusals << outcome.message;
    }
  }

  const int index = queueIndexOf(token);
  if (keep) {
    run.holdBack(action);
  } else if (index >= 0) {
    run.record(removeQueuedAt(index, Journal::held));
  }
  co_return !stop;
}

QCoro::Task<> ErpStore::endReplay(ReplayRun &run) {
  // Every outcome on disk, then the queue file whole again.
  const std::size_t held = m_heldOutcomes;
  run.record(flushHeldJournal(), held);
  while (!run.unrecorded.empty()) {
    QCoro::Task<QString> oldest = m_storage->settle(run.takeOldest().done);
    co_await std::move(oldest);
  }
  if (run.queueChanged) {
    try {
      QCoro::Task<> whole = saveQueue();
      co_await std::move(whole);
    } catch (...) {
      // The journal still holds every outcome; the next read applies it.
    }
  }

  // What went out is off the queue either way; the alert, the warnings
  // about kept changes and the refresh belong to the session that sent it.
  if (!isCurrent(run.asked)) {
    run.sent = 0;
    run.stopMessage.reset();
    run.refusals.clear();
    run.keptForIds = 0;
  }

  if (run.sent > 0) {
    setOnline();
    recordSuccess(QStringLiteral("Cloud Sync Complete"), QStringLiteral("Synced ") + QString::number(run.sent) +
                                                             QStringLiteral(" queued offline record(s) to cloud."));
  }
  if (!run.refusals.isEmpty())
    holdAlert(QStringLiteral("Queued Changes Refused"),
              QStringLiteral("The server refused %1 queued change(s): %2 They stay queued and are sent again at the "
                             "next sync.")
                  .arg(run.refusals.size())
                  .arg(run.refusals.first()));
  if (run.keptForIds > 0)
    holdAlert(QStringLiteral("Queued Changes Waiting"),
              QStringLiteral("%1 queued change(s) refer to records made offline whose id on the server is not "
                             "known. They stay queued and are not sent until it is.")
                  .arg(run.keptForIds));
  for (const QString &account : std::as_const(run.lostAccounts))
    holdAlert(QStringLiteral("Staff Account Not Sent"),
              QStringLiteral("The staff account queued offline for %1 was not sent: its password cannot be read "
                             "on this computer. Add the account again.")
                  .arg(account));
  // The expired sign-in is said last, after the success alert (which
  // clears the banner) and after the held warnings (each of which puts its
  // own text there): nothing else can be sent until the user signs in
  // again, so that is what the banner must say.
  if (run.stopMessage) m_errorMessage = run.stopMessage;
  if (run.sent > 0) {
    QCoro::Task<> bootstrap = syncBootstrap();
    co_await std::move(bootstrap);
    QCoro::Task<> dashboard = refreshDashboard();
    co_await std::move(dashboard);
    QCoro::Task<> persist = persistLocalDatabase();
    co_await std::move(persist);
  }
  const quint64 before = m_idMap->changes;
  pruneIdMap();
  if (run.idMapChanged || m_idMap->changes != before) {
    // A map that cannot be written now is written with the next change.
    QCoro::Task<QString> saveMap = m_storage->settle(startSavingIdMap());
    co_await std::move(saveMap);
  }
}

#include "erp_store_queue.moc"

bool ErpStore::endedByRejection(const ServerOutcome &r, const QString &title) {
  if (r.failed()) r.rethrow();
  if (!r.rejected()) return false;
  recordFailure(title, r.message);
  notify();
  return true;
}

bool ErpStore::endedBusyByRejection(const ServerOutcome &r, const QString &title) {
  if (!r.rejected() && !r.failed()) return false;
  m_isBusy = false;
  if (r.failed()) {
    notify();
    r.rethrow();
  }
  recordFailure(title, r.message);
  notify();
  return true;
}
