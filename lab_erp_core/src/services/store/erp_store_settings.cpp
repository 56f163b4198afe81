// Staff accounts, branches and the lab's settings. Every request here is cut
// off after the short limit so the staff and settings pages fall back to the
// cached data quickly; every failure that is not a rejection by the server
// (the cut-off included) takes the offline path.
#include "services/store/erp_store.h"
#include "services/store/changes/store_changes.h"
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
  QCoro::Task<Json> request = m_api->get(StoreOps::pathOf(StoreOps::Reads::staff), query, m_limits.shortRequest);
  ServerOutcome out = co_await attempt(std::move(request), OfflineWhen::anyNonRejection);
  if (!isCurrent(asked)) co_return; // signed out or in again meanwhile
  requireLists(out, {"staff"});
  if (out.answered()) {
    setOnline();
    QList<StaffMemberModel> staff = staffListOf(jsonAt(out.answer, "staff"));
    QList<StaffMemberModel> all = staff;
    m_lists.staffStats = StaffStatsModel::fromJson(asMap(jsonAt(out.answer, "stats")));
    const bool keptShown = keepChangesIn(staff, &StoreLists::staff, asked, StoreOps::Kind::staff);
    const bool keptAll = keepChangesIn(all, &StoreLists::allStaff, asked, StoreOps::Kind::staff);
    m_lists.staff = std::move(staff);
    m_lists.allStaff = std::move(all);
    // The server's counts were made before the change kept here.
    if (keptShown || keptAll) recalculateStaffStats();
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
  if (!wanted.isEmpty()) result.removeIf([&wanted](const StaffMemberModel &m) { return m.role.toLower() != wanted; });
  m_lists.staff = std::move(result);
  recalculateStaffStats();
}

// A queued account's password waits only in protected form (the operation
// row says so); the runner protects it.
QCoro::Task<bool> ErpStore::createStaff(Json form) {
  QCoro::Task<bool> run = change(StoreChanges::createStaff, std::move(form));
  co_return co_await std::move(run);
}

QCoro::Task<bool> ErpStore::toggleStaffStatus(qint64 staffId) {
  QCoro::Task<bool> run = change(StoreChanges::toggleStaffStatus, Json{{"staff_id", staffId}});
  co_return co_await std::move(run);
}

QCoro::Task<bool> ErpStore::deleteStaff(qint64 staffId) {
  QCoro::Task<bool> run = change(StoreChanges::deleteStaff, Json{{"staff_id", staffId}});
  co_return co_await std::move(run);
}

// ---------------------------------------------------------------------------
// Branches

QCoro::Task<bool> ErpStore::createBranch(Json form) {
  QCoro::Task<bool> run = change(StoreChanges::createBranch, std::move(form));
  co_return co_await std::move(run);
}

// ---------------------------------------------------------------------------
// Settings

QCoro::Task<> ErpStore::fetchSettings(bool silent) {
  const FetchTurn asked = fetchTurn(ListFetch::branches);
  QCoro::Task<Json> request = m_api->get(StoreOps::pathOf(StoreOps::Reads::branches), {}, m_limits.shortRequest);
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
      keepChangesIn(fresh, &StoreLists::branches, asked, StoreOps::Kind::branch);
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
  QCoro::Task<bool> run = change(StoreChanges::saveSettings, std::move(settings));
  co_return co_await std::move(run);
}
