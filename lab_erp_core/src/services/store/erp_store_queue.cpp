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


namespace {

const QString kPatient = QStringLiteral("patient");
const QString kReport = QStringLiteral("report");
const QString kLine = QStringLiteral("line");
const QString kTest = QStringLiteral("test");
const QString kTestMaster = QStringLiteral("test_master");
const QString kDoctor = QStringLiteral("doctor");
const QString kSample = QStringLiteral("sample");
const QString kInventoryItem = QStringLiteral("inventory_item");
const QString kExpense = QStringLiteral("expense");
const QString kIncome = QStringLiteral("income");
const QString kStaff = QStringLiteral("staff");
const QString kBranch = QStringLiteral("branch");

// Payload keys that name another record, with the kind of record they name.
struct ForeignKey {
  const char *key;
  const QString *kind;
};
const ForeignKey kForeignKeys[] = {
    {"patient_id", &kPatient},          {"existing_patient_id", &kPatient}, {"report_id", &kReport},
    {"diagnostic_report_id", &kReport}, {"test_id", &kTest},                {"test_catalog_id", &kTest},
    {"category_id", &kTestMaster},      {"doctor_id", &kDoctor},            {"referral_doctor_id", &kDoctor},
    {"sample_id", &kSample},            {"inventory_item_id", &kInventoryItem}, {"expense_id", &kExpense},
    {"income_id", &kIncome},            {"staff_id", &kStaff},              {"branch_id", &kBranch},
};

// A create: which record kind it makes and under which answer keys the
// server returns the new record.
struct CreateKind {
  QString kind;
  QStringList answerKeys;
};

// The record kind whose id the payload's "id" is, for the id-rule types.
QString idRuleKind(const QString &type) {
  if (type == QLatin1String("save_patient") || type == QLatin1String("create_patient")) return kPatient;
  if (type == QLatin1String("save_test")) return kTest;
  if (type == QLatin1String("save_test_master")) return kTestMaster;
  if (type == QLatin1String("save_doctor")) return kDoctor;
  return {};
}

std::optional<qint64> integerValue(const Json &v) {
  if (!jsonIsInteger(v)) return std::nullopt;
  return v.is_number_unsigned() ? qint64(v.get<quint64>()) : v.get<qint64>();
}

// The id rule: an absent, null or negative "id" creates (POST); any other
// integer edits (PUT). A present id that is not an integer is unusable.
enum class IdRule { create, edit, invalid };
IdRule idRuleOf(const Json &payload, qint64 &id) {
  const Json &v = jsonAt(payload, "id");
  if (v.is_null()) return IdRule::create;
  const auto n = integerValue(v);
  if (!n) return IdRule::invalid;
  if (*n < 0) return IdRule::create;
  id = *n;
  return IdRule::edit;
}

std::optional<CreateKind> createKindOf(const OfflineQueueAction &a) {
  const QString &t = a.type;
  qint64 unused = 0;
  const bool posts = idRuleOf(a.payload, unused) == IdRule::create;
  if (t == QLatin1String("test_entry")) return CreateKind{kReport, {QStringLiteral("report")}};
  if ((t == QLatin1String("save_patient") || t == QLatin1String("create_patient")) && posts)
    return CreateKind{kPatient, {QStringLiteral("patient")}};
  if (t == QLatin1String("save_test") && posts) return CreateKind{kTest, {QStringLiteral("test")}};
  if (t == QLatin1String("save_test_master") && posts)
    return CreateKind{kTestMaster, {QStringLiteral("category"), QStringLiteral("test_master")}};
  if (t == QLatin1String("save_doctor") && posts) return CreateKind{kDoctor, {QStringLiteral("doctor")}};
  if (t == QLatin1String("create_sample")) return CreateKind{kSample, {QStringLiteral("sample")}};
  if (t == QLatin1String("create_inventory_item")) return CreateKind{kInventoryItem, {QStringLiteral("item")}};
  if (t == QLatin1String("save_expense")) return CreateKind{kExpense, {QStringLiteral("expense")}};
  if (t == QLatin1String("save_income")) return CreateKind{kIncome, {QStringLiteral("income")}};
  if (t == QLatin1String("create_staff"))
    return CreateKind{kStaff, {QStringLiteral("staff"), QStringLiteral("member"), QStringLiteral("user")}};
  if (t == QLatin1String("create_branch")) return CreateKind{kBranch, {QStringLiteral("branch")}};
  return std::nullopt;
}

// The server's id of the record an answer returns under one of `keys`, or
// the answer's own "id".
std::optional<qint64> answeredId(const Json &answer, const QStringList &keys) {
  for (const QString &k : keys) {
    const Json &rec = jsonAt(answer, k.toStdString());
    if (rec.is_object()) {
      const auto id = integerValue(jsonAt(rec, "id"));
      if (id && *id > 0) return id;
    }
  }
  const auto id = integerValue(jsonAt(answer, "id"));
  if (id && *id > 0) return id;
  return std::nullopt;
}

// The list that the operation creating a record of `kind` fetches after an
// answered create; the replay searches it when the answer carried no id.
struct CreatedListLookup {
  const char *path;
  const char *answerKey;
  QueryParams query;
};
std::optional<CreatedListLookup> createdListOf(const QString &kind) {
  if (kind == kDoctor) return CreatedListLookup{"/doctors", "doctors", {}};
  if (kind == kTestMaster) return CreatedListLookup{"/test-master", "categories", {}};
  if (kind == kTest) return CreatedListLookup{"/tests", "tests", {{QStringLiteral("all"), QStringLiteral("1")}}};
  if (kind == kExpense) return CreatedListLookup{"/expenses", "expenses", {}};
  if (kind == kIncome) return CreatedListLookup{"/expenses", "incomes", {}};
  if (kind == kInventoryItem) return CreatedListLookup{"/inventory", "items", {}};
  if (kind == kStaff) return CreatedListLookup{"/staff", "staff", {}};
  if (kind == kBranch) return CreatedListLookup{"/settings", "branches", {}};
  if (kind == kSample) return CreatedListLookup{"/samples", "samples", {{QStringLiteral("per_page"), QStringLiteral("60")}}};
  return std::nullopt;
}

// Whether a server record matches what a create sent: every plain value the
// payload and the record both hold is the same (numbers by value, texts
// exactly); the password and ids are not compared. At least one value must
// have been compared.
bool recordMatchesPayload(const Json &record, const Json &payload) {
  if (!record.is_object() || !payload.is_object()) return false;
  int compared = 0;
  for (const auto &[key, sent] : payload.items()) {
    if (key == "id" || key == "password" || !(sent.is_string() || sent.is_number() || sent.is_boolean())) continue;
    const Json &held = jsonAt(record, key);
    if (!(held.is_string() || held.is_number() || held.is_boolean())) continue;
    ++compared;
    if (sent.is_number() && held.is_number()) {
      if (sent.get<double>() != held.get<double>()) return false;
    } else if (sent != held) {
      return false;
    }
  }
  return compared > 0;
}

// The deletions that take an offline record's queued create out of the
// queue, by the record kind they delete and the payload key of its id.
struct DeleteOf {
  const char *type;
  const char *key;
  const QString *kind;
};
const DeleteOf kDeletes[] = {
    {"delete_patient", "patient_id", &kPatient},      {"delete_test", "test_id", &kTest},
    {"delete_test_master", "category_id", &kTestMaster}, {"delete_doctor", "doctor_id", &kDoctor},
    {"delete_expense", "expense_id", &kExpense},      {"delete_income", "income_id", &kIncome},
    {"delete_staff", "staff_id", &kStaff},
};

// Changes aimed at one record that go with it when its create is taken out
// of the queue: its edits, status switches and stock movements.
bool aimsAt(const OfflineQueueAction &a, const QString &kind, qint64 id);

// Statuses after which the server may well take the action later: the
// action stays queued.
bool keepsAfterRejection(int status) {
  return status == 401 || status == 403 || status == 408 || status == 429 || status >= 500;
}

bool aimsAt(const OfflineQueueAction &a, const QString &kind, qint64 id) {
  const QString &t = a.type;
  if (idRuleKind(t) == kind) {
    const auto own = integerValue(jsonAt(a.payload, "id"));
    if (own && *own == id && !a.localId) return true;
  }
  auto keyIs = [&](const char *key) {
    const auto v = integerValue(jsonAt(a.payload, key));
    return v && *v == id;
  };
  if (kind == kDoctor && t == QLatin1String("toggle_doctor_status")) return keyIs("doctor_id");
  if (kind == kStaff && t == QLatin1String("toggle_staff_status")) return keyIs("staff_id");
  if (kind == kSample && t == QLatin1String("update_sample_status")) return keyIs("sample_id");
  if (kind == kInventoryItem && t == QLatin1String("stock_movement"))
    return keyIs("inventory_item_id") || keyIs("item_id");
  return false;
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
    const bool offline = policy == OfflineWhen::anyNonRejection ||
                         (policy == OfflineWhen::networkLike && isNetworkException(e));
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

QFuture<QString> ErpStore::recordQueueChange(QByteArray journalLine) {
  if (!m_queueFileStale) return m_storage->startJournalLines(std::move(journalLine));
  m_queueFileStale = false;
  return m_storage->startSavingPendingQueue(m_pendingQueue);
}

int ErpStore::queueIndexOf(qint64 token) const { return int(m_queueTokens.indexOf(token)); }

QFuture<QString> ErpStore::removeQueuedAt(qsizetype index) {
  const QString requestId = m_pendingQueue.at(index).requestId;
  m_pendingQueue.removeAt(index);
  m_queueTokens.removeAt(index);
  return recordQueueChange(LocalStorageService::journalDropLine(requestId));
}

QFuture<QString> ErpStore::replaceQueuedAt(qsizetype index, const OfflineQueueAction &action) {
  m_pendingQueue[index] = action;
  return recordQueueChange(LocalStorageService::journalPutLine(action));
}

void ErpStore::dropQueuedActions(const QString &type) {
  for (qsizetype i = m_pendingQueue.size() - 1; i >= 0; --i)
    if (m_pendingQueue.at(i).type == type) removeQueuedAt(i);
}

QCoro::Task<> ErpStore::saveQueue() {
  m_queueFileStale = false;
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
                                              Json payload, std::optional<qint64> localId, Json localItemIds) {
  // Not a coroutine: everything is copied into the task before this returns.
  OfflineQueueAction a;
  a.type = std::move(type);
  a.payload = payload.is_object() ? std::move(payload) : Json::object();
  a.localId = localId;
  if (localItemIds.is_object() && !localItemIds.empty()) a.localItemIds = std::move(localItemIds);
  a.requestId = cause.requestKey;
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
  recordFailure(failureTitle, QStringLiteral("This computer could not keep the change: %1. Nothing was saved or "
                                             "queued for sync.")
                                  .arg(failure));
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
    write = m_storage->startSavingPendingQueue(std::move(whole));
  } else {
    write = m_storage->startJournalLines(LocalStorageService::journalPutLine(a));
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
  const QString selfKind = idRuleKind(a.type);
  if (!selfKind.isEmpty() && !a.localId) {
    const auto id = integerValue(jsonAt(a.payload, "id"));
    // A switch of the active flag is no field of the create: it is sent on its own.
    if (id && *id < 0 && !a.payload.contains("toggle_active")) {
      kind = selfKind;
      target = *id;
    }
  }
  for (const DeleteOf &d : kDeletes) {
    if (a.type != QLatin1String(d.type)) continue;
    const auto id = integerValue(jsonAt(a.payload, d.key));
    if (id && *id < 0) {
      kind = *d.kind;
      target = *id;
      deletes = true;
    }
  }
  if (kind.isEmpty()) co_return false;

  // The record's own create, still waiting and not being sent right now.
  qsizetype createAt = -1;
  for (qsizetype i = m_pendingQueue.size() - 1; i >= 0; --i) {
    const OfflineQueueAction &q = m_pendingQueue.at(i);
    if (q.localId != target || q.labId != a.labId || q.type == QLatin1String("test_entry")) continue;
    const auto created = createKindOf(q);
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
// Id mapping of records made offline

OfflineQueueAction ErpStore::withMappedIds(const OfflineQueueAction &action) const {
  OfflineQueueAction a = action;
  Json &p = a.payload;
  if (!p.is_object()) return a;
  auto mapOne = [this](const QString &kind, Json &v) {
    const auto id = integerValue(v);
    if (!id || *id >= 0) return;
    const auto it = m_serverIds.find({kind, *id});
    if (it != m_serverIds.end()) v = it->second;
  };
  // Line ids are looked up under the report id as the action wrote it.
  const auto writtenReport = integerValue(jsonAt(action.payload, "report_id"));
  auto mapLine = [this, &writtenReport](Json &v) {
    const auto id = integerValue(v);
    if (!id || !writtenReport) return;
    const auto it = m_serverLineIds.find({*writtenReport, *id});
    if (it != m_serverLineIds.end()) v = it->second;
  };

  const QString selfKind = idRuleKind(a.type);
  if (!selfKind.isEmpty() && p.contains("id")) mapOne(selfKind, p["id"]);
  for (const ForeignKey &fk : kForeignKeys)
    if (p.contains(fk.key)) mapOne(*fk.kind, p[fk.key]);
  if (p.contains("test_ids") && p["test_ids"].is_array())
    for (Json &t : p["test_ids"]) mapOne(kTest, t);
  if (a.type == QLatin1String("stock_movement") && p.contains("item_id")) mapOne(kInventoryItem, p["item_id"]);
  if (a.type == QLatin1String("remove_test") && p.contains("item_id")) mapLine(p["item_id"]);
  if (a.type == QLatin1String("update_findings") && p.contains("results") && p["results"].is_array()) {
    for (Json &r : p["results"]) {
      if (!r.is_object()) continue;
      if (r.contains("item_id") && !r["item_id"].is_null())
        mapLine(r["item_id"]);
      // The findings editor names each line by both keys.
      if (r.contains("id")) mapLine(r["id"]);
    }
  }
  return a;
}

QList<std::pair<QString, qint64>> ErpStore::localReferences(const OfflineQueueAction &a) const {
  QList<std::pair<QString, qint64>> refs;
  const Json &p = a.payload;
  auto add = [&refs](const QString &kind, const Json &v) {
    const auto id = integerValue(v);
    if (id && *id < 0) refs.append({kind, *id});
  };
  const QString selfKind = idRuleKind(a.type);
  if (!selfKind.isEmpty()) add(selfKind, jsonAt(p, "id"));
  for (const ForeignKey &fk : kForeignKeys) add(*fk.kind, jsonAt(p, fk.key));
  const Json &tests = jsonAt(p, "test_ids");
  if (tests.is_array())
    for (const Json &t : tests) add(kTest, t);
  if (a.type == QLatin1String("stock_movement")) add(kInventoryItem, jsonAt(p, "item_id"));
  if (a.type == QLatin1String("remove_test")) add(kLine, jsonAt(p, "item_id"));
  if (a.type == QLatin1String("update_findings") && jsonAt(p, "results").is_array()) {
    for (const Json &r : jsonAt(p, "results")) {
      const Json &item = jsonAt(r, "item_id");
      add(kLine, item.is_null() ? jsonAt(r, "id") : item);
    }
  }
  return refs;
}

void ErpStore::rememberLines(qint64 writtenReportId, std::optional<qint64> sentReportId, const Json &report,
                             const Json &localItemIds) {
  const Json &items = jsonAt(report, "items");
  if (!items.is_array()) return;
  if (localItemIds.is_object()) {
    // Lines added offline: each local line id becomes the id of the server's
    // line for the same catalogue test (the newest such line).
    for (const auto &[testKey, localLine] : localItemIds.items()) {
      bool ok = false;
      qint64 testId = QString::fromStdString(testKey).toLongLong(&ok);
      const auto lineId = integerValue(localLine);
      if (!ok || !lineId) continue;
      if (testId < 0) {
        const auto it = m_serverIds.find({kTest, testId});
        if (it != m_serverIds.end()) testId = it->second;
      }
      std::optional<qint64> serverLine;
      for (const Json &item : items)
        if (integerValue(jsonAt(item, "test_catalog_id")) == testId) serverLine = integerValue(jsonAt(item, "id"));
      if (!serverLine) continue;
      m_serverLineIds[{writtenReportId, *lineId}] = *serverLine;
      if (sentReportId) m_serverLineIds[{*sentReportId, *lineId}] = *serverLine;
    }
    return;
  }
  // The lines of an offline entry carry their catalogue test ids as ids.
  for (const Json &item : items) {
    const auto catalogId = integerValue(jsonAt(item, "test_catalog_id"));
    const auto lineId = integerValue(jsonAt(item, "id"));
    if (catalogId && lineId && !m_serverLineIds.count({writtenReportId, *catalogId}))
      m_serverLineIds[{writtenReportId, *catalogId}] = *lineId;
  }
}

void ErpStore::rememberCreatedIds(const OfflineQueueAction &original, const OfflineQueueAction &action,
                                  const Json &answer) {
  if (action.type == QLatin1String("add_tests") && action.localItemIds.is_object()) {
    const auto writtenReport = integerValue(jsonAt(original.payload, "report_id"));
    if (writtenReport)
      rememberLines(*writtenReport, integerValue(jsonAt(action.payload, "report_id")), jsonAt(answer, "report"),
                    action.localItemIds);
    return;
  }
  const auto created = createKindOf(action);
  if (!created || !action.localId) return;
  const qint64 localId = *action.localId;
  const auto serverId = answeredId(answer, created->answerKeys);
  if (serverId) {
    m_serverIds[{created->kind, localId}] = *serverId;
    if (created->kind == kReport) m_replayedReports[localId] = *serverId;
  } else {
    // The answer does not say which record was made: the changes queued for
    // it wait until the id is found.
    m_idlessCreates[{created->kind, localId}] = action.payload;
  }

  if (action.type == QLatin1String("test_entry")) {
    const Json &report = jsonAt(answer, "report");
    // A new patient made by the entry shares the report's local id.
    if (jsonAt(action.payload, "existing_patient_id").is_null()) {
      auto patientId = answeredId(answer, {QStringLiteral("patient")});
      if (!patientId) {
        const auto fromReport = integerValue(jsonAt(report, "patient_id"));
        if (fromReport && *fromReport > 0) patientId = fromReport;
      }
      if (patientId) m_serverIds[{kPatient, localId}] = *patientId;
    }
    rememberLines(localId, std::nullopt, report, nullptr);
  }
}

bool ErpStore::hasUnmappedLines(const OfflineQueueAction &original) const {
  const Json &p = original.payload;
  const auto report = integerValue(jsonAt(p, "report_id"));
  if (!report) return false;
  // Lines of a report made offline are named by catalogue ids, lines added
  // offline by negative ids: both need the server's line id.
  auto unmapped = [&](const Json &v) {
    const auto line = integerValue(v);
    if (!line || (*report >= 0 && *line >= 0)) return false;
    return !m_serverLineIds.count({*report, *line});
  };
  if (original.type == QLatin1String("remove_test")) return unmapped(jsonAt(p, "item_id"));
  if (original.type != QLatin1String("update_findings") || !jsonAt(p, "results").is_array()) return false;
  for (const Json &r : jsonAt(p, "results")) {
    const Json &item = jsonAt(r, "item_id");
    if (unmapped(item.is_null() ? jsonAt(r, "id") : item)) return true;
  }
  return false;
}

QCoro::Task<> ErpStore::fetchLinesOf(qint64 localReportId, qint64 serverReportId) {
  QCoro::Task<Json> request = m_api->get(QStringLiteral("/reports/%1").arg(serverReportId), {}, m_limits.request);
  const ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::networkLike);
  if (!r.answered()) co_return;
  const Json &report = jsonAt(r.answer, "report").is_object() ? jsonAt(r.answer, "report") : r.answer;
  rememberLines(localReportId, std::nullopt, report, nullptr);
  // Lines added offline to this report, by the actions that added them.
  for (const OfflineQueueAction &a : m_pendingQueue)
    if (a.type == QLatin1String("add_tests") && a.localItemIds.is_object() &&
        integerValue(jsonAt(a.payload, "report_id")) == localReportId)
      rememberLines(localReportId, serverReportId, report, a.localItemIds);
}

QCoro::Task<std::optional<qint64>> ErpStore::findCreatedId(QString kind, qint64 localId) {
  const auto pending = m_idlessCreates.find({kind, localId});
  const auto lookup = createdListOf(kind);
  if (pending == m_idlessCreates.end() || !lookup) co_return std::nullopt;
  const Json sent = pending->second;
  QCoro::Task<Json> request = m_api->get(QString::fromLatin1(lookup->path), lookup->query, m_limits.request);
  const ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::networkLike);
  if (!r.answered()) co_return std::nullopt;
  // Records the workstation already knew, or already matched to another
  // create, are not the new one.
  std::set<qint64> known;
  for (const auto &[key, serverId] : m_serverIds)
    if (key.first == kind) known.insert(serverId);
  std::optional<qint64> found;
  int matches = 0;
  const Json &list = jsonAt(r.answer, lookup->answerKey);
  if (list.is_array()) {
    for (const Json &record : list) {
      const auto id = integerValue(jsonAt(record, "id"));
      if (!id || *id <= 0 || known.count(*id) || cachedListHolds(kind, *id)) continue;
      if (!recordMatchesPayload(record, sent)) continue;
      ++matches;
      found = id;
    }
  }
  if (matches != 1) co_return std::nullopt; // none, or more than one: not for us to guess
  m_serverIds[{kind, localId}] = *found;
  m_idlessCreates.erase({kind, localId});
  co_return found;
}

bool ErpStore::cachedListHolds(const QString &kind, qint64 id) const {
  auto holds = [id](const auto &list) {
    for (const auto &record : list)
      if (record.id == id) return true;
    return false;
  };
  if (kind == kPatient) return holds(m_patients);
  if (kind == kReport) return holds(m_reports);
  if (kind == kTest) return holds(m_tests);
  if (kind == kTestMaster) return holds(m_testMasterCategories);
  if (kind == kDoctor) return holds(m_doctors);
  if (kind == kSample) return holds(m_samples);
  if (kind == kInventoryItem) return holds(m_inventoryItems);
  if (kind == kExpense) return holds(m_expenses);
  if (kind == kIncome) return holds(m_incomes);
  if (kind == kStaff) return holds(m_allStaff) || holds(m_staff);
  if (kind == kBranch) return holds(m_branches);
  return false;
}

std::optional<qint64> ErpStore::syncedReportId(qint64 localId) const {
  if (const auto it = m_serverIds.find({kReport, localId}); it != m_serverIds.end()) return it->second;
  if (const auto it = m_replayedReports.find(localId); it != m_replayedReports.end()) return it->second;
  return std::nullopt;
}

Json ErpStore::idMapJson() const {
  Json ids = Json::array();
  for (const auto &[key, serverId] : m_serverIds)
    ids.push_back(Json{{"kind", key.first.toStdString()}, {"local_id", key.second}, {"server_id", serverId}});
  Json lines = Json::array();
  for (const auto &[key, serverLine] : m_serverLineIds)
    lines.push_back(Json{{"report_id", key.first}, {"local_line_id", key.second}, {"server_line_id", serverLine}});
  Json waiting = Json::array();
  for (const auto &[key, payload] : m_idlessCreates)
    waiting.push_back(Json{{"kind", key.first.toStdString()}, {"local_id", key.second}, {"payload", payload}});
  return Json{{"ids", ids}, {"lines", lines}, {"unanswered_ids", waiting}};
}

void ErpStore::applyIdMap(const Json &map) {
  for (const Json &e : jsonAt(map, "ids").is_array() ? jsonAt(map, "ids") : Json::array()) {
    const auto local = integerValue(jsonAt(e, "local_id"));
    const auto server = integerValue(jsonAt(e, "server_id"));
    if (local && server && *server > 0) m_serverIds[{asStr(jsonAt(e, "kind")), *local}] = *server;
  }
  for (const Json &e : jsonAt(map, "lines").is_array() ? jsonAt(map, "lines") : Json::array()) {
    const auto report = integerValue(jsonAt(e, "report_id"));
    const auto local = integerValue(jsonAt(e, "local_line_id"));
    const auto server = integerValue(jsonAt(e, "server_line_id"));
    if (report && local && server) m_serverLineIds[{*report, *local}] = *server;
  }
  for (const Json &e : jsonAt(map, "unanswered_ids").is_array() ? jsonAt(map, "unanswered_ids") : Json::array()) {
    const auto local = integerValue(jsonAt(e, "local_id"));
    if (local) m_idlessCreates[{asStr(jsonAt(e, "kind")), *local}] = asMap(jsonAt(e, "payload"));
  }
}

QFuture<QString> ErpStore::startSavingIdMap() {
  // The queue's thread writes it before any journal line started after it,
  // which is all the order the replay needs.
  return m_storage->startSavingQueueIdMap(idMapJson());
}

void ErpStore::pruneIdMap() {
  // An entry is needed while a queued action or a cached record still
  // carries its local id.
  std::set<std::pair<QString, qint64>> used;
  std::set<qint64> usedReports;
  for (const OfflineQueueAction &a : m_pendingQueue) {
    for (const auto &ref : localReferences(a)) used.insert(ref);
    if (const auto report = integerValue(jsonAt(a.payload, "report_id"))) usedReports.insert(*report);
  }
  auto needed = [&](const QString &kind, qint64 local) {
    return used.count({kind, local}) || cachedListHolds(kind, local);
  };
  for (auto it = m_serverIds.begin(); it != m_serverIds.end();)
    it = needed(it->first.first, it->first.second) ? std::next(it) : m_serverIds.erase(it);
  for (auto it = m_serverLineIds.begin(); it != m_serverLineIds.end();)
    it = usedReports.count(it->first.first) || cachedListHolds(kReport, it->first.first) ? std::next(it)
                                                                                           : m_serverLineIds.erase(it);
  for (auto it = m_idlessCreates.begin(); it != m_idlessCreates.end();)
    it = needed(it->first.first, it->first.second) ? std::next(it) : m_idlessCreates.erase(it);
}

// ---------------------------------------------------------------------------
// Requests of the queued actions

ErpStore::QueuedRequest ErpStore::requestFor(const OfflineQueueAction &action) const {
  const QString &t = action.type;
  const Json &p = action.payload;
  QueuedRequest unusable;
  unusable.kind = QueuedRequest::Kind::unusable;

  // Ids placed into a path must be integers; anything else is never spliced
  // into the URL and the action is dropped as unusable.
  auto pathId = [&p](const char *key) -> std::optional<QString> {
    const auto id = integerValue(jsonAt(p, key));
    if (!id) return std::nullopt;
    return QString::number(*id);
  };
  auto make = [](QueuedRequest::Verb verb, QString path, Json body = nullptr) {
    QueuedRequest r;
    r.verb = verb;
    r.path = std::move(path);
    r.body = std::move(body);
    return r;
  };
  using V = QueuedRequest::Verb;
  auto idRule = [&](const QString &base) {
    qint64 id = 0;
    switch (idRuleOf(p, id)) {
    case IdRule::create: {
      // A local (negative) id is never sent, not even in a create's body.
      Json body = p;
      if (integerValue(jsonAt(body, "id")).value_or(0) < 0) body.erase("id");
      return make(V::post, base, std::move(body));
    }
    case IdRule::edit:
      return make(V::put, base + QLatin1Char('/') + QString::number(id), p);
    case IdRule::invalid:
      break;
    }
    return unusable;
  };
  // prefix + the payload's integer `key` + suffix.
  auto withId = [&](V verb, const char *key, const QString &prefix, const QString &suffix, Json body = nullptr) {
    const auto id = pathId(key);
    if (!id) return unusable;
    return make(verb, prefix + *id + suffix, std::move(body));
  };
  auto only = [&p](const char *key) {
    Json body = Json::object();
    body[key] = jsonAt(p, key);
    return body;
  };
  const QString reports = QStringLiteral("/reports/");

  if (t == QLatin1String("test_entry")) return make(V::post, QStringLiteral("/test-entry"), p);
  if (t == QLatin1String("save_patient") || t == QLatin1String("create_patient")) return idRule(QStringLiteral("/patients"));
  if (t == QLatin1String("delete_patient")) return withId(V::del, "patient_id", QStringLiteral("/patients/"), {});
  if (t == QLatin1String("update_findings")) return withId(V::put, "report_id", reports, QStringLiteral("/results"), p);
  if (t == QLatin1String("record_payment")) return withId(V::put, "report_id", reports, QStringLiteral("/payment"), p);
  if (t == QLatin1String("add_tests"))
    return withId(V::post, "report_id", reports, QStringLiteral("/add-tests"), only("test_ids"));
  if (t == QLatin1String("remove_test")) {
    const auto item = pathId("item_id");
    if (!item) return unusable;
    return withId(V::del, "report_id", reports, QStringLiteral("/items/") + *item);
  }
  if (t == QLatin1String("delete_report")) return withId(V::del, "report_id", reports, {});
  if (t == QLatin1String("update_print_preferences")) return make(V::put, QStringLiteral("/settings/print-preferences"), p);
  if (t == QLatin1String("create_sample")) return make(V::post, QStringLiteral("/samples"), p);
  if (t == QLatin1String("update_sample_status"))
    return withId(V::put, "sample_id", QStringLiteral("/samples/"), QStringLiteral("/status"), only("status"));
  if (t == QLatin1String("create_inventory_item")) return make(V::post, QStringLiteral("/inventory/items"), p);
  if (t == QLatin1String("stock_movement"))
    return make(V::post,
                asBool(jsonAt(p, "is_stock_in")) ? QStringLiteral("/inventory/stock-in") : QStringLiteral("/inventory/stock-out"),
                p);
  if (t == QLatin1String("save_test")) return idRule(QStringLiteral("/tests"));
  if (t == QLatin1String("delete_test")) return withId(V::del, "test_id", QStringLiteral("/tests/"), {});
  if (t == QLatin1String("save_test_master")) return idRule(QStringLiteral("/test-master"));
  if (t == QLatin1String("delete_test_master")) return withId(V::del, "category_id", QStringLiteral("/test-master/"), {});
  if (t == QLatin1String("save_doctor")) return idRule(QStringLiteral("/doctors"));
  if (t == QLatin1String("toggle_doctor_status"))
    return withId(V::post, "doctor_id", QStringLiteral("/doctors/"), QStringLiteral("/toggle-status"), Json::object());
  if (t == QLatin1String("delete_doctor")) return withId(V::del, "doctor_id", QStringLiteral("/doctors/"), {});
  if (t == QLatin1String("disburse_doctor"))
    return withId(V::post, "doctor_id", QStringLiteral("/doctors/"), QStringLiteral("/disburse"), p);
  if (t == QLatin1String("disburse_single_commission"))
    return withId(V::post, "commission_id", QStringLiteral("/doctors/commissions/"), QStringLiteral("/disburse"), p);
  // Expenses and incomes are always sent as creations.
  if (t == QLatin1String("save_expense")) return make(V::post, QStringLiteral("/expenses"), p);
  if (t == QLatin1String("delete_expense")) return withId(V::del, "expense_id", QStringLiteral("/expenses/"), {});
  if (t == QLatin1String("save_income")) return make(V::post, QStringLiteral("/incomes"), p);
  if (t == QLatin1String("delete_income")) return withId(V::del, "income_id", QStringLiteral("/incomes/"), {});
  if (t == QLatin1String("create_staff")) {
    // The password waits on disk protected; it is revealed for this request only.
    Json body = p;
    if (body.contains("password") && body["password"].is_string()) {
      const auto revealed = m_storage->secrets().unprotect(asStr(body["password"]));
      // Another user's or a damaged secret: the account cannot be made as asked.
      if (!revealed) {
        QueuedRequest lost;
        lost.kind = QueuedRequest::Kind::lostSecret;
        return lost;
      }
      body["password"] = jsonText(*revealed);
    }
    return make(V::post, QStringLiteral("/staff"), std::move(body));
  }
  if (t == QLatin1String("toggle_staff_status"))
    return withId(V::put, "staff_id", QStringLiteral("/staff/"), QStringLiteral("/toggle-status"), Json::object());
  if (t == QLatin1String("delete_staff")) return withId(V::del, "staff_id", QStringLiteral("/staff/"), {});
  if (t == QLatin1String("create_branch")) return make(V::post, QStringLiteral("/branches"), p);
  if (t == QLatin1String("save_settings")) return make(V::put, QStringLiteral("/settings"), p);

  QueuedRequest unknown;
  unknown.kind = QueuedRequest::Kind::unknown;
  return unknown;
}

QCoro::Task<ErpStore::ServerOutcome> ErpStore::send(QueuedRequest request) {
  // The task is built before it is awaited: no temporaries inside co_await.
  const std::chrono::milliseconds limit = m_limits.request;
  QCoro::Task<Json> call = [&]() {
    switch (request.verb) {
    case QueuedRequest::Verb::post:
      return m_api->post(request.path, request.body, limit, request.requestKey);
    case QueuedRequest::Verb::put:
      return m_api->put(request.path, request.body, limit, request.requestKey);
    case QueuedRequest::Verb::del:
      break;
    }
    return m_api->del(request.path, limit, request.requestKey);
  }();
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
  auto gate = std::make_shared<ReplayGate>();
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

QCoro::Task<> ErpStore::runReplay() {
  m_isBusy = true;
  notify();

  int sent = 0;
  std::optional<QString> stopMessage;
  // Local ids whose create is still queued: actions that refer to them wait
  // with it, so an edit never overtakes (or duplicates) its create.
  std::set<std::pair<QString, qint64>> waiting;
  const QList<qint64> tokens = m_queueTokens; // actions appended later wait for the next replay
  const qint64 labId = m_session ? m_session->lab.id : 0;
  const SessionTicket asked = sessionTicket();
  // Each outcome goes to the queue's journal; at most
  // replayUnrecordedOutcomes of those writes may still be on their way when
  // the next action is sent.
  std::deque<QFuture<QString>> unrecorded;
  bool queueChanged = false;
  bool idMapChanged = false;
  std::set<std::pair<QString, qint64>> lookedUp; // ids searched for in this replay
  std::set<qint64> linesLookedUp;                // reports whose lines were fetched
  int keptForIds = 0;
  QStringList refusals;
  QStringList lostAccounts;

  auto holdBack = [&waiting](const OfflineQueueAction &a) {
    if (const auto created = createKindOf(a); created && a.localId) {
      waiting.insert({created->kind, *a.localId});
      if (a.type == QLatin1String("test_entry") && jsonAt(a.payload, "existing_patient_id").is_null())
        waiting.insert({kPatient, *a.localId});
    }
    if (a.localItemIds.is_object())
      for (const auto &[key, value] : a.localItemIds.items())
        if (const auto id = integerValue(value)) waiting.insert({kLine, *id});
  };
  auto record = [&](QFuture<QString> write) {
    unrecorded.push_back(std::move(write));
    queueChanged = true;
  };
  auto signedInHere = [this, labId, &asked] { return m_session && m_session->lab.id == labId && isCurrent(asked); };

  try {
    for (const qint64 token : tokens) {
      // Signed out (or in again) meanwhile: the rest waits.
      if (!signedInHere()) break;
      int index = queueIndexOf(token);
      if (index < 0) continue; // removed while the replay ran: not sent
      // Another lab's actions stay queued for that lab's next sign-in.
      if (m_pendingQueue.at(index).labId && *m_pendingQueue.at(index).labId != labId) {
        holdBack(m_pendingQueue.at(index));
        continue;
      }

      // Ids the server gave records made offline. A create answered without
      // an id is looked up in the list its operation fetches; lines a
      // report's answer did not list, in the report. Each once per replay.
      OfflineQueueAction original = m_pendingQueue.at(index);
      OfflineQueueAction action = withMappedIds(original);
      bool lookedSomethingUp = false;
      for (const auto &ref : localReferences(action)) {
        if (ref.first == kLine || !m_idlessCreates.count(ref) || !lookedUp.insert(ref).second) continue;
        QCoro::Task<std::optional<qint64>> find = findCreatedId(ref.first, ref.second);
        if (co_await std::move(find)) idMapChanged = true;
        lookedSomethingUp = true;
      }
      if (hasUnmappedLines(original)) {
        const auto written = integerValue(jsonAt(original.payload, "report_id"));
        const auto server = integerValue(jsonAt(action.payload, "report_id"));
        if (written && server && *server > 0 && linesLookedUp.insert(*written).second) {
          QCoro::Task<> lines = fetchLinesOf(*written, *server);
          co_await std::move(lines);
          lookedSomethingUp = idMapChanged = true;
        }
      }
      if (lookedSomethingUp) {
        if (!signedInHere()) break;
        index = queueIndexOf(token);
        if (index < 0) continue;
        original = m_pendingQueue.at(index);
        action = withMappedIds(original);
      }

      bool dependsOnWaiting = false;
      bool idUnknown = false;
      const QString selfKind = idRuleKind(action.type);
      for (const auto &ref : localReferences(action)) {
        if (waiting.count(ref)) {
          dependsOnWaiting = true;
        } else if (ref.first == selfKind && !action.localId && integerValue(jsonAt(action.payload, "id")) == ref.second &&
                   !m_idlessCreates.count(ref)) {
          // No create of this record is known anywhere (a file written
          // before creates carried their local id): the action is the create.
          action.localId = ref.second;
        } else {
          // A record made offline whose server id is not known: a local id
          // is never sent.
          idUnknown = true;
        }
      }
      if (!dependsOnWaiting && hasUnmappedLines(original)) idUnknown = true;
      if (!(action.payload == original.payload) || action.localId != original.localId)
        record(replaceQueuedAt(index, action));
      if (dependsOnWaiting || idUnknown) {
        holdBack(action);
        if (idUnknown && !m_reportedKept.contains(action.requestId)) {
          m_reportedKept.insert(action.requestId);
          ++keptForIds;
        }
        continue;
      }

      // The disk keeps up with the outcomes before the next request goes.
      while (unrecorded.size() > m_limits.replayUnrecordedOutcomes) {
        QCoro::Task<QString> oldest = m_storage->settle(unrecorded.front());
        unrecorded.pop_front();
        co_await std::move(oldest);
      }
      if (!signedInHere()) break;
      index = queueIndexOf(token);
      if (index < 0) continue;

      QueuedRequest request = requestFor(action);
      request.requestKey = action.requestId;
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
          lostAccounts << asStr(jsonAt(action.payload, "email"), asStr(jsonAt(action.payload, "name")));
      }

      bool keep = false;
      bool stop = false;
      if (known && outcome.answered()) {
        ++sent;
        const Json before = idMapJson();
        rememberCreatedIds(original, action, outcome.answer);
        // The map reaches the disk before the create leaves the queue.
        if (!(idMapJson() == before)) {
          idMapChanged = true;
          record(startSavingIdMap());
        }
      } else if (known && outcome.unreachable()) {
        keep = true;
      } else if (known && outcome.rejected() && keepsAfterRejection(outcome.statusCode)) {
        keep = true;
        if (outcome.statusCode == 401) {
          // The token is no longer accepted: nothing else can go through.
          stopMessage = outcome.message;
          stop = true;
        } else if (outcome.statusCode == 403 && !m_reportedKept.contains(action.requestId)) {
          m_reportedKept.insert(action.requestId);
          refusals << outcome.message;
        }
      }

      index = queueIndexOf(token);
      if (keep) {
        holdBack(action);
      } else if (index >= 0) {
        record(removeQueuedAt(index));
      }
      if (stop) break;
    }

    // Every outcome on disk, then the queue file whole again.
    while (!unrecorded.empty()) {
      QCoro::Task<QString> oldest = m_storage->settle(unrecorded.front());
      unrecorded.pop_front();
      co_await std::move(oldest);
    }
    if (queueChanged) {
      try {
        QCoro::Task<> whole = saveQueue();
        co_await std::move(whole);
      } catch (...) {
        // The journal still holds every outcome; the next read applies it.
      }
    }

    // What went out is off the queue either way; the alert, the warnings
    // about kept changes and the refresh belong to the session that sent it.
    if (!isCurrent(asked)) {
      sent = 0;
      stopMessage.reset();
      refusals.clear();
      keptForIds = 0;
    }

    if (sent > 0) {
      setOnline();
      recordSuccess(QStringLiteral("Cloud Sync Complete"),
                    QStringLiteral("Synced ") + QString::number(sent) + QStringLiteral(" queued offline record(s) to cloud."));
    }
    if (!refusals.isEmpty())
      holdAlert(QStringLiteral("Queued Changes Refused"),
                QStringLiteral("The server refused %1 queued change(s): %2 They stay queued and are sent again at the "
                               "next sync.")
                    .arg(refusals.size())
                    .arg(refusals.first()));
    if (keptForIds > 0)
      holdAlert(QStringLiteral("Queued Changes Waiting"),
                QStringLiteral("%1 queued change(s) refer to records made offline whose id on the server is not "
                               "known. They stay queued and are not sent until it is.")
                    .arg(keptForIds));
    for (const QString &account : lostAccounts)
      holdAlert(QStringLiteral("Staff Account Not Sent"),
                QStringLiteral("The staff account queued offline for %1 was not sent: its password cannot be read "
                               "on this computer. Add the account again.")
                    .arg(account));
    // The expired sign-in is said last, after the success alert (which
    // clears the banner) and after the held warnings (each of which puts its
    // own text there): nothing else can be sent until the user signs in
    // again, so that is what the banner must say.
    if (stopMessage) m_errorMessage = stopMessage;
    if (sent > 0) {
      QCoro::Task<> bootstrap = syncBootstrap();
      co_await std::move(bootstrap);
      QCoro::Task<> dashboard = refreshDashboard();
      co_await std::move(dashboard);
      QCoro::Task<> persist = persistLocalDatabase();
      co_await std::move(persist);
    }
    const Json before = idMapJson();
    pruneIdMap();
    if (idMapChanged || !(idMapJson() == before)) {
      try {
        QCoro::Task<> saveMap = m_storage->saveQueueIdMap(idMapJson());
        co_await std::move(saveMap);
      } catch (...) {
      }
    }
  } catch (...) {
    m_sendingToken = 0;
    m_isBusy = false;
    notify();
    throw;
  }
  m_isBusy = false;
  notify();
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

QCoro::Task<bool> ErpStore::endAnswered(QString title, QString message, std::function<QCoro::Task<>()> refetch) {
  setOnline();
  recordSuccess(title, message);
  QCoro::Task<> fetched = refetch();
  co_await std::move(fetched);
  QCoro::Task<> persist = persistLocalDatabase();
  co_await std::move(persist);
  co_return true;
}

QCoro::Task<bool> ErpStore::deleteCached(QCoro::Task<Json> request, CachedDelete what, std::function<void()> drop) {
  const ServerOutcome r = co_await attempt(std::move(request), what.policy);
  if (r.answered()) {
    setOnline();
    drop();
    recordSuccess(what.title, answerMessage(r.answer, what.message));
    Async::startDetached(persistLocalDatabase());
    notify();
    co_return true;
  }
  if (endedByRejection(r, QStringLiteral("Delete Failed"))) co_return false;

  setOffline();
  QCoro::Task<bool> queue =
      queueOfflineAction(r, QStringLiteral("Delete Failed"), what.queueType, std::move(what.queuePayload));
  if (!co_await std::move(queue)) co_return false;
  drop();
  QCoro::Task<> finish =
      finishOffline(what.title + QStringLiteral(" (Offline)"), QStringLiteral("Deleted locally. Queued for sync."), true);
  co_await std::move(finish);
  co_return true;
}
