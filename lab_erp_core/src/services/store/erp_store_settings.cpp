// Staff accounts, branches and the lab's settings. Every request here is cut
// off after the short limit so the staff and settings pages fall back to the
// cached data quickly; every failure that is not a rejection by the server
// (the cut-off included) takes the offline path.
#include "services/store/erp_store.h"
#include "services/local_storage_service.h"
#include "services/api_client.h"

#include "services/async_util.h"
#include "services/print/print_service.h"
#include "services/secret_protector.h"

namespace {

QList<StaffMemberModel> staffListOf(const Json &list) {
  QList<StaffMemberModel> out;
  if (list.is_array())
    for (const Json &m : list) out.append(StaffMemberModel::fromJson(asMap(m)));
  return out;
}

// Replaces the first member with `id` by the same member with its status
// flipped between "active" and "suspended".
void flipFirst(QList<StaffMemberModel> &list, qint64 id) {
  for (StaffMemberModel &m : list) {
    if (m.id != id) continue;
    m = m.copyWith(m.status.toLower() == QLatin1String("active") ? QStringLiteral("suspended")
                                                                  : QStringLiteral("active"));
    return;
  }
}

void removeAll(QList<StaffMemberModel> &list, qint64 id) {
  list.removeIf([id](const StaffMemberModel &m) { return m.id == id; });
}

} // namespace

// ---------------------------------------------------------------------------
// Staff

QCoro::Task<> ErpStore::fetchStaff(QString search, QString role) {
  const FetchTurn asked = fetchTurn(ListFetch::staff);
  QueryParams query;
  const QString s = search.trimmed();
  const QString r = role.trimmed();
  if (!s.isEmpty()) query.append({QStringLiteral("search"), s});
  if (!r.isEmpty()) query.append({QStringLiteral("role"), r});
  QCoro::Task<Json> request = m_api->get(QStringLiteral("/staff"), query, m_limits.shortRequest);
  ServerOutcome out = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(out, {"staff"});
  if (out.answered()) {
    setOnline();
    m_lists.staff = staffListOf(jsonAt(out.answer, "staff"));
    m_lists.allStaff = m_lists.staff;
    m_lists.staffStats = StaffStatsModel::fromJson(asMap(jsonAt(out.answer, "stats")));
    Async::startDetached(persistLocalDatabase());
    notify();
    co_return;
  }
  if (out.unreachable())
    setOffline();
  else
    m_errorMessage = out.message;
  applyLocalStaffFilter(role, search);
  notify();
}

void ErpStore::applyLocalStaffFilter(const QString &role, const QString &search) {
  if (m_lists.allStaff.isEmpty() && !m_lists.staff.isEmpty()) m_lists.allStaff = m_lists.staff;
  QList<StaffMemberModel> result = m_lists.allStaff;
  const QString q = search.trimmed().toLower();
  if (!q.isEmpty()) {
    result.removeIf([&q](const StaffMemberModel &m) {
      return !(m.name.toLower().contains(q) || m.email.toLower().contains(q) ||
               m.phone.value_or(QString()).toLower().contains(q) || m.role.toLower().contains(q));
    });
  }
  const QString wanted = role.trimmed().toLower();
  if (!wanted.isEmpty())
    result.removeIf([&wanted](const StaffMemberModel &m) { return m.role.toLower() != wanted; });
  m_lists.staff = std::move(result);
  recalculateStaffStats();
}

QCoro::Task<bool> ErpStore::createStaff(Json form) {
  QCoro::Task<Json> request = sendOnline(QStringLiteral("create_staff"), form);
  const ServerOutcome out = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (out.answered()) {
    QCoro::Task<bool> done = endAnswered(
        QStringLiteral("Staff Member Saved"), answerMessage(out.answer, QStringLiteral("Staff member created.")),
        [this] { return fetchStaff(); });
    co_return co_await std::move(done);
  }
  if (endedByRejection(out, QStringLiteral("Save Failed"))) co_return false;
  QCoro::Task<bool> offline = createStaffOffline(std::move(form), out.requestKey);
  co_return co_await std::move(offline);
}

QCoro::Task<bool> ErpStore::createStaffOffline(Json form, QString requestKey) {
  // The initial password waits in the queue only in protected form; without
  // protection the account is not kept rather than written out readable.
  Json payload = form.is_object() ? form : Json::object();
  if (payload.contains("password") && payload["password"].is_string()) {
    const auto guarded = m_storage->secrets().protect(asStr(payload["password"]));
    if (!guarded) {
      recordFailure(QStringLiteral("Save Failed"),
                    QStringLiteral("The password could not be protected on this computer. Try again when online."));
      notify();
      co_return false;
    }
    payload["password"] = jsonText(*guarded);
  }
  setOffline();
  StaffMemberModel m;
  m.id = newLocalId();
  m.name = asStr(jsonAt(form, "name"));
  m.email = asStr(jsonAt(form, "email"));
  m.phone = asNullableStr(jsonAt(form, "phone"));
  m.role = asStr(jsonAt(form, "role"), QStringLiteral("Staff"));
  m.status = QStringLiteral("active");
  QCoro::Task<bool> queue = queueOfflineActionKeyed(requestKey, QStringLiteral("Save Failed"),
                                                    QStringLiteral("create_staff"), std::move(payload), m.id);
  if (!co_await std::move(queue)) co_return false;
  m_lists.staff.prepend(m);
  m_lists.allStaff.prepend(m);
  recalculateStaffStats();
  QCoro::Task<> finish = finishOffline(QStringLiteral("Staff Member Saved (Offline)"),
                                       QStringLiteral("Saved locally on computer. Queued for sync."), true);
  co_await std::move(finish);
  co_return true;
}

QCoro::Task<bool> ErpStore::toggleStaffStatus(qint64 staffId) {
  QCoro::Task<Json> request = sendOnline(QStringLiteral("toggle_staff_status"), Json{{"staff_id", staffId}});
  const ServerOutcome out = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (out.answered()) {
    QCoro::Task<bool> done = endAnswered(
        QStringLiteral("Staff Status Updated"), answerMessage(out.answer, QStringLiteral("Staff status updated.")),
        [this] { return fetchStaff(); });
    co_return co_await std::move(done);
  }
  if (endedByRejection(out, QStringLiteral("Update Failed"))) co_return false;
  QCoro::Task<bool> offline = toggleStaffStatusOffline(staffId, out.requestKey);
  co_return co_await std::move(offline);
}

QCoro::Task<bool> ErpStore::toggleStaffStatusOffline(qint64 staffId, QString requestKey) {
  setOffline();
  QCoro::Task<bool> queue = queueOfflineActionKeyed(requestKey, QStringLiteral("Update Failed"),
                                                    QStringLiteral("toggle_staff_status"), Json{{"staff_id", staffId}});
  if (!co_await std::move(queue)) co_return false;
  flipFirst(m_lists.staff, staffId);
  flipFirst(m_lists.allStaff, staffId);
  recalculateStaffStats();
  QCoro::Task<> finish = finishOffline(QStringLiteral("Staff Status Updated (Offline)"),
                                       QStringLiteral("Saved locally. Queued for sync."), true);
  co_await std::move(finish);
  co_return true;
}

QCoro::Task<bool> ErpStore::deleteStaff(qint64 staffId) {
  QCoro::Task<bool> deleted =
      deleteCached({QStringLiteral("Staff Deleted"), QStringLiteral("Staff deleted."), QStringLiteral("delete_staff"),
                    Json{{"staff_id", staffId}}, OfflineWhen::anyNonRejection},
                   [this, staffId] {
                     removeAll(m_lists.staff, staffId);
                     removeAll(m_lists.allStaff, staffId);
                     recalculateStaffStats();
                   });
  co_return co_await std::move(deleted);
}

// ---------------------------------------------------------------------------
// Branches

QCoro::Task<bool> ErpStore::createBranch(Json form) {
  QCoro::Task<Json> request = sendOnline(QStringLiteral("create_branch"), form);
  const ServerOutcome out = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (out.answered()) {
    QCoro::Task<bool> done = endAnswered(
        QStringLiteral("Branch Created"), answerMessage(out.answer, QStringLiteral("Branch added.")),
        [this] { return fetchSettings(false); });
    co_return co_await std::move(done);
  }
  if (endedByRejection(out, QStringLiteral("Save Failed"))) co_return false;
  QCoro::Task<bool> offline = createBranchOffline(std::move(form), out.requestKey);
  co_return co_await std::move(offline);
}

QCoro::Task<bool> ErpStore::createBranchOffline(Json form, QString requestKey) {
  setOffline();
  BranchModel b;
  b.id = newLocalId();
  b.name = asStr(jsonAt(form, "name"));
  b.code = asStr(jsonAt(form, "code"), QStringLiteral("BR") + QString::number(b.id));
  b.phone = asNullableStr(jsonAt(form, "phone"));
  b.email = asNullableStr(jsonAt(form, "email"));
  b.address = asNullableStr(jsonAt(form, "address"));
  b.isMain = false;
  b.isActive = true;
  b.patientsCount = 0;
  b.reportsCount = 0;
  QCoro::Task<bool> queue =
      queueOfflineActionKeyed(requestKey, QStringLiteral("Save Failed"), QStringLiteral("create_branch"), form, b.id);
  if (!co_await std::move(queue)) co_return false;
  QList<BranchModel> next = m_lists.branches;
  next.append(b);
  m_lists.branches = std::move(next);
  Async::startDetached(persistLocalDatabase());
  recordSuccess(QStringLiteral("Branch Created (Offline)"), QStringLiteral("Saved locally on computer. Queued for sync."),
                true);
  notify();
  co_return true;
}

// ---------------------------------------------------------------------------
// Settings

QCoro::Task<> ErpStore::fetchSettings(bool silent) {
  const SessionTicket asked = sessionTicket();
  QCoro::Task<Json> request = m_api->get(QStringLiteral("/settings"), {}, m_limits.shortRequest);
  ServerOutcome out = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  // An answer without branches keeps the cached ones; branches that are
  // there but no list make the whole answer unusable.
  if (jsonHas(out.answer, "branches")) requireLists(out, {"branches"});
  if (out.answered()) {
    setOnline();
    const Json &lab = jsonAt(out.answer, "lab");
    if (lab.is_object() && m_session) {
      const LabSession next = m_session->copyWith(LabInfo::fromJson(lab));
      m_session = next;
      // A session file that cannot be written is said; the settings apply.
      QCoro::Task<> save = saveTelling(saveSessionFile(next));
      co_await std::move(save);
      Async::startDetached(DesktopPrintService::warmPrintAssets(next.lab, m_api->baseUrl()));
    }
    const Json &branches = jsonAt(out.answer, "branches");
    if (branches.is_array()) {
      QList<BranchModel> fresh;
      for (const Json &b : branches) fresh.append(BranchModel::fromJson(asMap(b)));
      m_lists.branches = std::move(fresh);
    }
    Async::startDetached(persistLocalDatabase());
    notify();
    co_return;
  }
  if (out.unreachable()) {
    setOffline();
  } else if (!silent) {
    m_errorMessage = out.message;
  }
  notify();
}

QCoro::Task<bool> ErpStore::updateLabSettings(Json settings) {
  QCoro::Task<Json> request = sendOnline(QStringLiteral("save_settings"), settings);
  const ServerOutcome out = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (out.answered()) {
    QCoro::Task<bool> done = endAnswered(
        QStringLiteral("Settings Saved"), answerMessage(out.answer, QStringLiteral("Laboratory settings saved.")),
        [this] { return fetchSettings(false); });
    co_return co_await std::move(done);
  }
  if (endedByRejection(out, QStringLiteral("Save Failed"))) co_return false;
  QCoro::Task<bool> offline = updateLabSettingsOffline(std::move(settings), out.requestKey);
  co_return co_await std::move(offline);
}

QCoro::Task<bool> ErpStore::updateLabSettingsOffline(Json settings, QString requestKey) {
  setOffline();
  if (!settings.is_object()) settings = Json::object();
  // Queued first: settings the queue file cannot take are not applied here.
  QCoro::Task<bool> queue =
      queueOfflineActionKeyed(requestKey, QStringLiteral("Save Failed"), QStringLiteral("save_settings"), settings);
  if (!co_await std::move(queue)) co_return false;
  if (m_session) {
    const LabInfo &cached = m_session->lab;
    Json merged = cached.settings.is_object() ? cached.settings : Json::object();
    for (const auto &[key, value] : settings.items()) merged[key] = value;

    // An empty or missing text keeps the cached value, the lab's name
    // included: a lab is never left without one.
    auto keep = [&settings](const char *key, const std::optional<QString> &old) -> std::optional<QString> {
      const auto given = asNullableStr(jsonAt(settings, key));
      return given ? given : old;
    };
    const Json &nameValue = jsonAt(settings, "name").is_null() ? jsonAt(settings, "lab_name") : jsonAt(settings, "name");
    LabInfoChanges c;
    c.name = asNullableStr(nameValue).value_or(cached.name);
    c.email = keep("email", cached.email);
    c.phone = keep("phone", cached.phone);
    c.address = keep("address", cached.address);
    c.city = keep("city", cached.city);
    c.state = keep("state", cached.state);
    c.pincode = keep("pincode", cached.pincode);
    c.nablLicenseNumber = keep("nabl_license_number", cached.nablLicenseNumber);
    c.gstNumber = keep("gst_number", cached.gstNumber);
    m_session = m_session->copyWith(cached.copyWith(std::move(merged), c));
  }
  QCoro::Task<> finish = finishOffline(QStringLiteral("Settings Saved (Offline)"),
                                       QStringLiteral("Saved locally on computer. Queued for sync."), true);
  co_await std::move(finish);
  co_return true;
}
