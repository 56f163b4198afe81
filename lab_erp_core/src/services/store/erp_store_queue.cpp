// The operation pattern's helpers, the offline queue and its replay.
#include "services/store/erp_store.h"

#include "models/clock.h"
#include "services/async_util.h"

#include <QCoro/QCoroSignal>
#include <QTimer>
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

// Statuses after which the server may well take the action later: the
// action stays queued.
bool keepsAfterRejection(int status) {
  return status == 401 || status == 403 || status == 408 || status == 429 || status >= 500;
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

void ErpStore::appendQueued(const OfflineQueueAction &action) {
  m_pendingQueue.append(action);
  m_queueTokens.append(m_nextQueueToken++);
}

void ErpStore::replaceQueue(const QList<OfflineQueueAction> &actions) {
  m_pendingQueue.clear();
  m_queueTokens.clear();
  for (const OfflineQueueAction &a : actions) appendQueued(a);
}

int ErpStore::queueIndexOf(qint64 token) const { return int(m_queueTokens.indexOf(token)); }

void ErpStore::dropQueuedActions(const QString &type) {
  for (qsizetype i = m_pendingQueue.size() - 1; i >= 0; --i) {
    if (m_pendingQueue.at(i).type == type) {
      m_pendingQueue.removeAt(i);
      m_queueTokens.removeAt(i);
    }
  }
}

QCoro::Task<> ErpStore::saveQueue() {
  QCoro::Task<> save = m_storage->savePendingQueue(m_pendingQueue);
  co_await std::move(save);
}

QCoro::Task<> ErpStore::queueOfflineAction(QString type, Json payload, std::optional<qint64> localId,
                                          Json localItemIds) {
  OfflineQueueAction a;
  a.id = QStringLiteral("Q-") + QString::number(Clock::nowMs());
  a.type = type;
  a.payload = payload.is_object() ? std::move(payload) : Json::object();
  if (m_session) {
    a.labId = m_session->lab.id;
    a.userId = m_session->user.id;
  }
  a.localId = localId;
  if (localItemIds.is_object() && !localItemIds.empty()) a.localItemIds = std::move(localItemIds);
  a.createdAt = Clock::nowIso();
  appendQueued(a);
  QCoro::Task<> save = saveQueue();
  co_await std::move(save);
}

QCoro::Task<> ErpStore::finishOffline(QString title, QString message, bool recomputeDashboard) {
  if (recomputeDashboard) syncDashboardFromLocalState();
  QCoro::Task<> persist = persistLocalDatabase();
  co_await std::move(persist);
  recordSuccess(title, message, true);
  notify();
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

void ErpStore::rememberCreatedIds(const OfflineQueueAction &original, const OfflineQueueAction &action,
                                  const Json &answer) {
  // Lines added offline to a report: each local line id becomes the id of
  // the server's line for the same catalogue test (the newest such line).
  if (action.type == QLatin1String("add_tests") && action.localItemIds.is_object()) {
    const Json &items = jsonAt(jsonAt(answer, "report"), "items");
    const auto writtenReport = integerValue(jsonAt(original.payload, "report_id"));
    const auto sentReport = integerValue(jsonAt(action.payload, "report_id"));
    for (const auto &[testKey, localLine] : action.localItemIds.items()) {
      bool ok = false;
      qint64 testId = QString::fromStdString(testKey).toLongLong(&ok);
      const auto lineId = integerValue(localLine);
      if (!ok || !lineId || !items.is_array()) continue;
      if (testId < 0) {
        const auto it = m_serverIds.find({kTest, testId});
        if (it != m_serverIds.end()) testId = it->second;
      }
      std::optional<qint64> serverLine;
      for (const Json &item : items)
        if (integerValue(jsonAt(item, "test_catalog_id")) == testId) serverLine = integerValue(jsonAt(item, "id"));
      if (!serverLine) continue;
      for (const auto &report : {writtenReport, sentReport})
        if (report) m_serverLineIds[{*report, *lineId}] = *serverLine;
    }
    return;
  }
  const auto created = createKindOf(action);
  if (!created || !action.localId) return;
  const qint64 localId = *action.localId;
  const auto serverId = answeredId(answer, created->answerKeys);
  if (serverId) m_serverIds[{created->kind, localId}] = *serverId;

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
    // The lines of an offline entry carry their catalogue test ids as ids.
    const Json &items = jsonAt(report, "items");
    if (items.is_array()) {
      for (const Json &item : items) {
        const auto catalogId = integerValue(jsonAt(item, "test_catalog_id"));
        const auto lineId = integerValue(jsonAt(item, "id"));
        if (catalogId && lineId && !m_serverLineIds.count({localId, *catalogId}))
          m_serverLineIds[{localId, *catalogId}] = *lineId;
      }
    }
  }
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
    case IdRule::create:
      return make(V::post, base, p);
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
      if (!revealed) return unusable;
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
      return m_api->post(request.path, request.body, limit);
    case QueuedRequest::Verb::put:
      return m_api->put(request.path, request.body, limit);
    case QueuedRequest::Verb::del:
      break;
    }
    return m_api->del(request.path, limit);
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

  try {
    for (const qint64 token : tokens) {
      // Signed out (or in again) meanwhile: the rest waits.
      if (!m_session || m_session->lab.id != labId || !isCurrent(asked)) break;
      int index = queueIndexOf(token);
      if (index < 0) continue; // removed while the replay ran: not sent

      const OfflineQueueAction original = m_pendingQueue.at(index);
      // Another lab's actions stay queued for that lab's next sign-in.
      if (original.labId && *original.labId != labId) {
        holdBack(original);
        continue;
      }
      const OfflineQueueAction action = withMappedIds(original);
      bool dependsOnWaiting = false;
      for (const auto &ref : localReferences(action))
        if (waiting.count(ref)) dependsOnWaiting = true;
      if (dependsOnWaiting) {
        holdBack(action);
        continue;
      }
      if (!(action.payload == original.payload)) m_pendingQueue[index] = action;

      const QueuedRequest request = requestFor(action);
      const bool known = request.kind != QueuedRequest::Kind::unknown;
      ServerOutcome outcome;
      if (request.kind == QueuedRequest::Kind::send) {
        QCoro::Task<ServerOutcome> sending = send(request);
        outcome = co_await std::move(sending);
      } else {
        outcome.kind = ServerOutcome::Kind::failed; // unusable or unknown: dropped unsent
      }

      bool keep = false;
      bool stop = false;
      if (known && outcome.answered()) {
        ++sent;
        rememberCreatedIds(original, action, outcome.answer);
      } else if (known && outcome.unreachable()) {
        keep = true;
      } else if (known && outcome.rejected() && keepsAfterRejection(outcome.statusCode)) {
        keep = true;
        if (outcome.statusCode == 401) {
          // The token is no longer accepted: nothing else can go through.
          stopMessage = outcome.message;
          stop = true;
        }
      }

      index = queueIndexOf(token);
      if (keep) {
        holdBack(action);
      } else if (index >= 0) {
        m_pendingQueue.removeAt(index);
        m_queueTokens.removeAt(index);
      }
      if (known && outcome.answered()) {
        // Later actions refer to the server's ids from now on, also on disk.
        for (OfflineQueueAction &later : m_pendingQueue) later = withMappedIds(later);
      }
      // The file follows every outcome, so a crash never resends what went.
      try {
        QCoro::Task<> save = saveQueue();
        co_await std::move(save);
      } catch (...) {
      }
      if (stop) break;
    }

    // What went out is off the queue either way; the alert and the refresh
    // belong to the session that sent it.
    if (!isCurrent(asked)) {
      sent = 0;
      stopMessage.reset();
    }
    if (sent > 0) {
      setOnline();
      recordSuccess(QStringLiteral("Cloud Sync Complete"),
                    QStringLiteral("Synced ") + QString::number(sent) + QStringLiteral(" queued offline record(s) to cloud."));
    }
    // Said after the success alert, which would clear it.
    if (stopMessage) m_errorMessage = stopMessage;
    if (sent > 0) {
      QCoro::Task<> bootstrap = syncBootstrap();
      co_await std::move(bootstrap);
      QCoro::Task<> dashboard = refreshDashboard();
      co_await std::move(dashboard);
      QCoro::Task<> persist = persistLocalDatabase();
      co_await std::move(persist);
    }
  } catch (...) {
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
  drop();
  QCoro::Task<> queue = queueOfflineAction(what.queueType, std::move(what.queuePayload));
  co_await std::move(queue);
  QCoro::Task<> finish =
      finishOffline(what.title + QStringLiteral(" (Offline)"), QStringLiteral("Deleted locally. Queued for sync."), true);
  co_await std::move(finish);
  co_return true;
}
