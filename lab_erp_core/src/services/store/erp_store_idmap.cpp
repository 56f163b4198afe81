// The server's ids of records made offline: the replay maps the local ids
// that queued actions name to them, finds them when a create's answer did
// not say, and keeps the map on disk (offline_queue_ids.json) across runs.
#include "services/store/erp_store.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"

#include <QCoro/QCoroTask>
#include <cstring>
#include <set>

using StoreOps::integerOf;
namespace Kind = StoreOps::Kind;

namespace {

// Lines are mapped under their report, not by kind alone.
bool namesLines(const StoreOps::Ref &ref) { return ref && std::strcmp(ref.kind, Kind::line) == 0; }

// The server's id of the record an answer returns under one of `keys`, or
// the answer's own "id".
std::optional<qint64> answeredId(const Json &answer, const std::array<const char *, 3> &keys) {
  for (const char *k : keys) {
    if (!k) break;
    const Json &rec = jsonAt(answer, k);
    if (rec.is_object()) {
      const auto id = integerOf(jsonAt(rec, "id"));
      if (id && *id > 0) return id;
    }
  }
  const auto id = integerOf(jsonAt(answer, "id"));
  if (id && *id > 0) return id;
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

} // namespace

OfflineQueueAction ErpStore::withMappedIds(const OfflineQueueAction &action) const {
  OfflineQueueAction a = action;
  Json &p = a.payload;
  if (!p.is_object()) return a;
  auto mapOne = [this](const QString &kind, Json &v) {
    const auto id = integerOf(v);
    if (!id || *id >= 0) return;
    const auto it = m_serverIds.find({kind, *id});
    if (it != m_serverIds.end()) v = it->second;
  };
  // Line ids are looked up under the report id as the action wrote it.
  const auto writtenReport = integerOf(jsonAt(action.payload, "report_id"));
  auto mapLine = [this, &writtenReport](Json &v) {
    const auto id = integerOf(v);
    if (!id || !writtenReport) return;
    const auto it = m_serverLineIds.find({*writtenReport, *id});
    if (it != m_serverLineIds.end()) v = it->second;
  };

  const StoreOps::Operation *op = StoreOps::operationOf(a.type);
  if (op && op->idRule && p.contains("id")) mapOne(op->target.kind, p["id"]);
  for (const StoreOps::Ref &ref : StoreOps::sharedRefs)
    if (p.contains(ref.key)) mapOne(ref.kind, p[ref.key]);
  if (p.contains(StoreOps::testIdsKey) && p[StoreOps::testIdsKey].is_array())
    for (Json &t : p[StoreOps::testIdsKey]) mapOne(Kind::test, t);
  if (op && op->alsoNames && p.contains(op->alsoNames.key)) {
    Json &v = p[op->alsoNames.key];
    if (namesLines(op->alsoNames))
      mapLine(v);
    else
      mapOne(op->alsoNames.kind, v);
  }
  if (op && op->resultsNameLines && p.contains("results") && p["results"].is_array()) {
    for (Json &r : p["results"]) {
      if (!r.is_object()) continue;
      if (r.contains("item_id") && !r["item_id"].is_null()) mapLine(r["item_id"]);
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
    const auto id = integerOf(v);
    if (id && *id < 0) refs.append({kind, *id});
  };
  const StoreOps::Operation *op = StoreOps::operationOf(a.type);
  if (op && op->idRule) add(op->target.kind, jsonAt(p, "id"));
  for (const StoreOps::Ref &ref : StoreOps::sharedRefs) add(ref.kind, jsonAt(p, ref.key));
  const Json &tests = jsonAt(p, StoreOps::testIdsKey);
  if (tests.is_array())
    for (const Json &t : tests) add(Kind::test, t);
  if (op && op->alsoNames) add(op->alsoNames.kind, jsonAt(p, op->alsoNames.key));
  if (op && op->resultsNameLines && jsonAt(p, "results").is_array()) {
    for (const Json &r : jsonAt(p, "results")) {
      const Json &item = jsonAt(r, "item_id");
      add(Kind::line, item.is_null() ? jsonAt(r, "id") : item);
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
      const auto lineId = integerOf(localLine);
      if (!ok || !lineId) continue;
      if (testId < 0) {
        const auto it = m_serverIds.find({Kind::test, testId});
        if (it != m_serverIds.end()) testId = it->second;
      }
      std::optional<qint64> serverLine;
      for (const Json &item : items)
        if (integerOf(jsonAt(item, "test_catalog_id")) == testId) serverLine = integerOf(jsonAt(item, "id"));
      if (!serverLine) continue;
      m_idMap->put(m_idMap->serverLineIds, {writtenReportId, *lineId}, *serverLine);
      if (sentReportId) m_idMap->put(m_idMap->serverLineIds, {*sentReportId, *lineId}, *serverLine);
    }
    return;
  }
  // The lines of an offline entry carry their catalogue test ids as ids.
  for (const Json &item : items) {
    const auto catalogId = integerOf(jsonAt(item, "test_catalog_id"));
    const auto lineId = integerOf(jsonAt(item, "id"));
    if (catalogId && lineId && !m_serverLineIds.count({writtenReportId, *catalogId}))
      m_idMap->put(m_idMap->serverLineIds, {writtenReportId, *catalogId}, *lineId);
  }
}

bool ErpStore::rememberCreatedIds(const OfflineQueueAction &original, const OfflineQueueAction &action,
                                  const Json &answer) {
  if (action.type == QLatin1String(StoreOps::Type::addTests) && action.localItemIds.is_object()) {
    const auto writtenReport = integerOf(jsonAt(original.payload, "report_id"));
    if (writtenReport)
      rememberLines(*writtenReport, integerOf(jsonAt(action.payload, "report_id")), jsonAt(answer, "report"),
                    action.localItemIds);
    return true;
  }
  const auto created = StoreOps::createdBy(action.type, action.payload);
  if (!created || !action.localId) return false;
  const qint64 localId = *action.localId;
  const auto serverId = answeredId(answer, created->op->answerKeys);
  if (serverId) {
    m_idMap->put(m_idMap->serverIds, {created->kind, localId}, *serverId);
    if (created->kind == Kind::report) m_replayedReports[localId] = *serverId;
  } else {
    // The answer does not say which record was made: the changes queued for
    // it wait until the id is found.
    m_idMap->put(m_idMap->idlessCreates, {created->kind, localId}, action.payload);
  }

  if (created->kind == Kind::report) {
    const Json &report = jsonAt(answer, "report");
    // A new patient made by the entry shares the report's local id.
    if (jsonAt(action.payload, "existing_patient_id").is_null()) {
      auto patientId = answeredId(answer, {"patient"});
      if (!patientId) {
        const auto fromReport = integerOf(jsonAt(report, "patient_id"));
        if (fromReport && *fromReport > 0) patientId = fromReport;
      }
      if (patientId) m_idMap->put(m_idMap->serverIds, {Kind::patient, localId}, *patientId);
    }
    rememberLines(localId, std::nullopt, report, nullptr);
  }
  return true;
}

bool ErpStore::hasUnmappedLines(const OfflineQueueAction &original) const {
  const Json &p = original.payload;
  const auto report = integerOf(jsonAt(p, "report_id"));
  if (!report) return false;
  // Lines of a report made offline are named by catalogue ids, lines added
  // offline by negative ids: both need the server's line id.
  auto unmapped = [&](const Json &v) {
    const auto line = integerOf(v);
    if (!line || (*report >= 0 && *line >= 0)) return false;
    return !m_serverLineIds.count({*report, *line});
  };
  const StoreOps::Operation *op = StoreOps::operationOf(original.type);
  if (!op) return false;
  if (namesLines(op->alsoNames)) return unmapped(jsonAt(p, op->alsoNames.key));
  if (!op->resultsNameLines || !jsonAt(p, "results").is_array()) return false;
  for (const Json &r : jsonAt(p, "results")) {
    const Json &item = jsonAt(r, "item_id");
    if (unmapped(item.is_null() ? jsonAt(r, "id") : item)) return true;
  }
  return false;
}

QCoro::Task<> ErpStore::fetchLinesOf(qint64 localReportId, qint64 serverReportId) {
  QCoro::Task<Json> request = m_api->get(StoreOps::reportPath(serverReportId), {}, m_limits.request);
  const ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::networkLike);
  if (!r.answered()) co_return;
  const Json &report = jsonAt(r.answer, "report").is_object() ? jsonAt(r.answer, "report") : r.answer;
  rememberLines(localReportId, std::nullopt, report, nullptr);
  // Lines added offline to this report, by the actions that added them.
  for (const OfflineQueueAction &a : m_pendingQueue)
    if (a.type == QLatin1String(StoreOps::Type::addTests) && a.localItemIds.is_object() &&
        integerOf(jsonAt(a.payload, "report_id")) == localReportId)
      rememberLines(localReportId, serverReportId, report, a.localItemIds);
}

QCoro::Task<std::optional<qint64>> ErpStore::findCreatedId(QString kind, qint64 localId) {
  const auto pending = m_idlessCreates.find({kind, localId});
  const StoreOps::Operation *creator = StoreOps::listingOf(kind);
  if (pending == m_idlessCreates.end() || !creator) co_return std::nullopt;
  const StoreOps::Listing &listing = creator->listing;
  const Json sent = pending->second;
  QCoro::Task<Json> request = m_api->get(StoreOps::pathOf(listing), StoreOps::queryOf(listing), m_limits.request);
  const ServerOutcome r = co_await attempt(std::move(request), OfflineWhen::networkLike);
  if (!r.answered()) co_return std::nullopt;
  // Records the workstation already knew, or already matched to another
  // create, are not the new one.
  std::set<qint64> known;
  for (const auto &[key, serverId] : m_serverIds)
    if (key.first == kind) known.insert(serverId);
  std::optional<qint64> found;
  int matches = 0;
  const Json &list = jsonAt(r.answer, listing.answerKey);
  if (list.is_array()) {
    for (const Json &record : list) {
      const auto id = integerOf(jsonAt(record, "id"));
      if (!id || *id <= 0 || known.count(*id) || cachedListHolds(kind, *id)) continue;
      if (!recordMatchesPayload(record, sent)) continue;
      ++matches;
      found = id;
    }
  }
  if (matches != 1) co_return std::nullopt; // none, or more than one: not for us to guess
  m_idMap->put(m_idMap->serverIds, {kind, localId}, *found);
  m_idMap->erase(m_idMap->idlessCreates, {kind, localId});
  co_return found;
}

bool ErpStore::cachedListHolds(const QString &kind, qint64 id) const {
  auto holds = [id](const auto &list) {
    for (const auto &record : list)
      if (record.id == id) return true;
    return false;
  };
  if (kind == Kind::patient) return holds(m_lists.patients);
  if (kind == Kind::report) return holds(m_lists.reports);
  if (kind == Kind::test) return holds(m_lists.tests);
  if (kind == Kind::testMaster) return holds(m_lists.testMasterCategories);
  if (kind == Kind::doctor) return holds(m_lists.doctors);
  if (kind == Kind::sample) return holds(m_lists.samples);
  if (kind == Kind::inventoryItem) return holds(m_lists.inventoryItems);
  if (kind == Kind::expense) return holds(m_lists.expenses);
  if (kind == Kind::income) return holds(m_lists.incomes);
  if (kind == Kind::staff) return holds(m_lists.allStaff) || holds(m_lists.staff);
  if (kind == Kind::branch) return holds(m_lists.branches);
  return false;
}

std::optional<qint64> ErpStore::syncedReportId(qint64 localId) const {
  if (const auto it = m_serverIds.find({Kind::report, localId}); it != m_serverIds.end()) return it->second;
  if (const auto it = m_replayedReports.find(localId); it != m_replayedReports.end()) return it->second;
  return std::nullopt;
}

Json ErpStore::IdMap::toJson() const {
  Json ids = Json::array();
  for (const auto &[key, serverId] : serverIds)
    ids.push_back(Json{{"kind", key.first.toStdString()}, {"local_id", key.second}, {"server_id", serverId}});
  Json lines = Json::array();
  for (const auto &[key, serverLine] : serverLineIds)
    lines.push_back(Json{{"report_id", key.first}, {"local_line_id", key.second}, {"server_line_id", serverLine}});
  Json waiting = Json::array();
  for (const auto &[key, payload] : idlessCreates)
    waiting.push_back(Json{{"kind", key.first.toStdString()}, {"local_id", key.second}, {"payload", payload}});
  return Json{{"ids", ids}, {"lines", lines}, {"unanswered_ids", waiting}};
}

QByteArray ErpStore::IdMap::toText() const {
  // toJson()'s text as dumpJson writes it, made without the tree: a replay
  // of many creates writes the map once for every few of them, and building
  // a tree of the whole map each time took a millisecond a write at a few
  // hundred entries, on the cores the requests need.
  QByteArray out;
  out.reserve(64 + qsizetype(serverIds.size()) * 64 + qsizetype(serverLineIds.size()) * 72);
  // The kinds are a handful of names, in runs (the map is ordered by kind).
  const QString *lastKind = nullptr;
  QByteArray kindText;
  auto kind = [&](const QString &k) -> const QByteArray & {
    if (!lastKind || *lastKind != k) {
      lastKind = &k;
      kindText = dumpJson(Json(k.toStdString()));
    }
    return kindText;
  };
  // Each list as "name":[{...},...], every entry's fields written by `fields`.
  auto list = [&out](const char *opening, const auto &entries, const auto &fields) {
    out += opening;
    bool first = true;
    for (const auto &[key, value] : entries) {
      if (!first) out += ',';
      first = false;
      out += '{';
      fields(key, value);
      out += '}';
    }
    out += ']';
  };
  auto number = [&out](const char *name, qint64 n) {
    out += name;
    out += QByteArray::number(n);
  };
  list("{\"ids\":[", serverIds, [&](const std::pair<QString, qint64> &key, qint64 serverId) {
    out += "\"kind\":";
    out += kind(key.first);
    number(",\"local_id\":", key.second);
    number(",\"server_id\":", serverId);
  });
  list(",\"lines\":[", serverLineIds, [&](const std::pair<qint64, qint64> &key, qint64 serverLine) {
    number("\"report_id\":", key.first);
    number(",\"local_line_id\":", key.second);
    number(",\"server_line_id\":", serverLine);
  });
  list(",\"unanswered_ids\":[", idlessCreates, [&](const std::pair<QString, qint64> &key, const Json &payload) {
    out += "\"kind\":";
    out += kind(key.first);
    number(",\"local_id\":", key.second);
    out += ",\"payload\":";
    out += dumpJson(payload);
  });
  out += '}';
  return out;
}

void ErpStore::applyIdMap(const Json &map) {
  for (const Json &e : jsonAt(map, "ids").is_array() ? jsonAt(map, "ids") : Json::array()) {
    const auto local = integerOf(jsonAt(e, "local_id"));
    const auto server = integerOf(jsonAt(e, "server_id"));
    if (local && server && *server > 0) m_idMap->put(m_idMap->serverIds, {asStr(jsonAt(e, "kind")), *local}, *server);
  }
  for (const Json &e : jsonAt(map, "lines").is_array() ? jsonAt(map, "lines") : Json::array()) {
    const auto report = integerOf(jsonAt(e, "report_id"));
    const auto local = integerOf(jsonAt(e, "local_line_id"));
    const auto server = integerOf(jsonAt(e, "server_line_id"));
    if (report && local && server) m_idMap->put(m_idMap->serverLineIds, {*report, *local}, *server);
  }
  for (const Json &e : jsonAt(map, "unanswered_ids").is_array() ? jsonAt(map, "unanswered_ids") : Json::array()) {
    const auto local = integerOf(jsonAt(e, "local_id"));
    if (local) m_idMap->put(m_idMap->idlessCreates, {asStr(jsonAt(e, "kind")), *local}, asMap(jsonAt(e, "payload")));
  }
}

QFuture<QString> ErpStore::startSavingIdMap() {
  // The queue's thread writes it before any journal line started after it,
  // which is all the order the replay needs. It takes the map when it gets
  // to the write, so the changes made until then go out with a write
  // already queued: a replay of many creates writes the map as often as
  // the disk can take it, not once per create, and turns it into text off
  // this thread.
  IdMap &map = *m_idMap;
  map.unsaved = false;
  {
    const std::lock_guard checking(map.lock);
    if (map.writeQueued && !map.queuedWrite.isFinished()) return map.queuedWrite;
    map.writeQueued = true;
  }
  map.queuedWrite = m_storage->startSavingQueueIdMap([state = m_idMap] {
    const std::lock_guard reading(state->lock);
    state->writeQueued = false;
    return state->toText();
  });
  return map.queuedWrite;
}

void ErpStore::pruneIdMap() {
  // An entry is needed while a queued action or a cached record still
  // carries its local id.
  std::set<std::pair<QString, qint64>> used;
  std::set<qint64> usedReports;
  for (const OfflineQueueAction &a : m_pendingQueue) {
    for (const auto &ref : localReferences(a)) used.insert(ref);
    if (const auto report = integerOf(jsonAt(a.payload, "report_id"))) usedReports.insert(*report);
  }
  auto needed = [&](const QString &kind, qint64 local) {
    return used.count({kind, local}) || cachedListHolds(kind, local);
  };
  IdMap &map = *m_idMap;
  const std::lock_guard changing(map.lock);
  const std::size_t held = map.serverIds.size() + map.serverLineIds.size() + map.idlessCreates.size();
  for (auto it = map.serverIds.begin(); it != map.serverIds.end();)
    it = needed(it->first.first, it->first.second) ? std::next(it) : map.serverIds.erase(it);
  for (auto it = map.serverLineIds.begin(); it != map.serverLineIds.end();)
    it = usedReports.count(it->first.first) || cachedListHolds(Kind::report, it->first.first)
             ? std::next(it)
             : map.serverLineIds.erase(it);
  for (auto it = map.idlessCreates.begin(); it != map.idlessCreates.end();)
    it = needed(it->first.first, it->first.second) ? std::next(it) : map.idlessCreates.erase(it);
  if (map.serverIds.size() + map.serverLineIds.size() + map.idlessCreates.size() != held) ++map.changes;
}
