// Staff accounts, branches and the lab's settings: the change rows and their
// applies. Every request here is cut off after the short limit, and every
// failure that is not a refusal by the server takes the offline path.
#include "services/store/changes/store_changes.h"

#include "services/store/store_operations.h"

namespace StoreChanges {

namespace {

// The first member with `id`, its status flipped between "active" and
// "suspended".
void flipFirst(QList<StaffMemberModel> &list, qint64 id) {
  // A negative index means the id is not in this list, and the call then changes nothing; the
  // callers flip two lists and a member may be in just one of them.
  const qsizetype i = indexOfId(list, id);
  if (i < 0) return;
  const StaffMemberModel &m = list.at(i);
  // Any status other than "active", in any letter case, becomes "active": "Active" gives
  // "suspended", while "suspended" or an empty text gives "active". The new member is built in
  // full before replace() runs, so reading through the reference m is finished by then.
  list.replace(i, m.copyWith(m.status.toLower() == QLatin1String("active") ? QStringLiteral("suspended")
                                                                           : QStringLiteral("active")));
}

} // namespace

void recountStaffStats(StoreLists &lists) {
  // The counts are rebuilt from zero, so the old ones never matter. The shown list stands in only
  // while allStaff is empty.
  const QList<StaffMemberModel> &base = lists.allStaff.isEmpty() ? lists.staff : lists.allStaff;
  StaffStatsModel s;
  s.total = base.size();
  for (const StaffMemberModel &m : base) {
    // There are only two buckets, so active plus suspended equals total, and an unknown status
    // counts as suspended.
    if (m.status.toLower() == QLatin1String("active"))
      ++s.active;
    else
      ++s.suspended;
    // The first match wins, so a member is counted under one role at most: "Pathologist and
    // Technician" adds to pathologists only. A role that matches none, such as the default
    // "Staff", adds to no role count, and the role counts can sum to less than the total.
    const QString role = m.role.toLower();
    if (role.contains(QLatin1String("pathologist")))
      ++s.pathologists;
    else if (role.contains(QLatin1String("technician")))
      ++s.technicians;
    else if (role.contains(QLatin1String("phlebotomist")))
      ++s.phlebotomists;
    else if (role.contains(QLatin1String("receptionist")) || role.contains(QLatin1String("front desk")))
      ++s.receptionists;
  }
  lists.staffStats = s;
}

OfflineResult createStaffOffline(StoreLists &lists, const Json &form, const OfflineContext &context) {
  StaffMemberModel m;
  // The local id stands in until the server has given its own; later toggles and deletes find the
  // member by it.
  m.id = context.localId;
  m.name = asStr(jsonAt(form, "name"));
  m.email = asStr(jsonAt(form, "email"));
  m.phone = asNullableStr(jsonAt(form, "phone"));
  m.role = asStr(jsonAt(form, "role"), QStringLiteral("Staff"));
  m.status = QStringLiteral("active");
  lists.staff.prepend(m);
  lists.allStaff.prepend(m);
  recountStaffStats(lists);
  return {};
}

// The payload names the member but no target status, so applying it twice brings the old status
// back. Each list flips its own copy.
OfflineResult toggleStaffOffline(StoreLists &lists, const Json &payload, const OfflineContext &) {
  const qint64 id = idIn(payload, "staff_id");
  flipFirst(lists.staff, id);
  flipFirst(lists.allStaff, id);
  recountStaffStats(lists);
  return {};
}

// Also runs when the server has answered (see the deleteStaff row), so it must rely on the payload
// alone. An id in neither list removes nothing.
OfflineResult deleteStaffApply(StoreLists &lists, const Json &payload, const OfflineContext &) {
  const qint64 id = idIn(payload, "staff_id");
  auto named = [id](const StaffMemberModel &m) { return m.id == id; };
  lists.staff.removeIf(named);
  lists.allStaff.removeIf(named);
  recountStaffStats(lists);
  return {};
}

OfflineResult createBranchOffline(StoreLists &lists, const Json &form, const OfflineContext &context) {
  BranchModel b;
  b.id = context.localId;
  b.name = asStr(jsonAt(form, "name"));
  // A form without a code gets one from the local id, which is negative: id -1700000000000 gives
  // "BR-1700000000000".
  b.code = asStr(jsonAt(form, "code"), QStringLiteral("BR") + QString::number(b.id));
  b.phone = asNullableStr(jsonAt(form, "phone"));
  b.email = asNullableStr(jsonAt(form, "email"));
  b.address = asNullableStr(jsonAt(form, "address"));
  b.isMain = false;
  b.isActive = true;
  b.patientsCount = 0;
  b.reportsCount = 0;
  lists.branches.append(b);
  return {};
}

LabInfo labSettingsOffline(const LabInfo &cached, const Json &settings) {
  // The merge goes one level deep: cached {"a":1,"b":2} with {"b":3} gives {"a":1,"b":3}, and a
  // nested object is replaced whole. Cached settings that are no object start as an empty one.
  Json merged = cached.settings.is_object() ? cached.settings : Json::object();
  for (const auto &[key, value] : settings.items()) merged[key] = value;
  // An empty or missing text keeps the cached value, the lab's name
  // included: a lab is never left without one.
  const Json &nameValue = jsonAt(settings, "name").is_null() ? jsonAt(settings, "lab_name") : jsonAt(settings, "name");
  LabInfoChanges c;
  // "lab_name" is read only when "name" is missing or null; an empty "name" falls back to the
  // cached name, not to "lab_name".
  c.name = asNullableStr(nameValue).value_or(cached.name);
  c.email = givenOr(settings, "email", cached.email);
  c.phone = givenOr(settings, "phone", cached.phone);
  c.address = givenOr(settings, "address", cached.address);
  c.city = givenOr(settings, "city", cached.city);
  c.state = givenOr(settings, "state", cached.state);
  c.pincode = givenOr(settings, "pincode", cached.pincode);
  c.nablLicenseNumber = givenOr(settings, "nabl_license_number", cached.nablLicenseNumber);
  c.gstNumber = givenOr(settings, "gst_number", cached.gstNumber);
  return cached.copyWith(std::move(merged), c);
}

// clang-format off
const Change createStaff{.type = StoreOps::Type::createStaff, .success = "Staff Member Saved",
    .answered = "Staff member created.", .failure = "Save Failed", .offline = "Staff Member Saved (Offline)",
    .offlineText = Said::savedLocally, .unreachable = Unreachable::anyNonRejection, .refetch = Refetch::staff,
    .offlineApply = createStaffOffline};
const Change toggleStaffStatus{.type = StoreOps::Type::toggleStaffStatus, .success = "Staff Status Updated",
    .answered = "Staff status updated.", .failure = "Update Failed", .offline = "Staff Status Updated (Offline)",
    .offlineText = Said::switchedLocally, .unreachable = Unreachable::anyNonRejection,
    .refetch = Refetch::staff, .offlineApply = toggleStaffOffline};
// No refetch here: the same apply edits the lists whether the server answered or the change was
// queued.
const Change deleteStaff{.type = StoreOps::Type::deleteStaff, .success = "Staff Deleted", .answered = "Staff deleted.",
    .failure = "Delete Failed", .offline = "Staff Deleted (Offline)", .offlineText = Said::deletedLocally,
    .unreachable = Unreachable::anyNonRejection, .answerApply = sameOnAnswer<deleteStaffApply>,
    .offlineApply = deleteStaffApply};
// Branches are fetched together with the lab record, hence the settings refetch.
const Change createBranch{.type = StoreOps::Type::createBranch, .success = "Branch Created", .answered = "Branch added.",
    .failure = "Save Failed", .offline = "Branch Created (Offline)",
    .offlineText = Said::savedLocally, .unreachable = Unreachable::anyNonRejection,
    .refetch = Refetch::settings, .recountsDashboard = false, .offlineApply = createBranchOffline};
// The change is to the lab record and not to the lists, so it goes through labApply instead of
// offlineApply.
const Change saveSettings{.type = StoreOps::Type::saveSettings, .success = "Settings Saved",
    .answered = "Laboratory settings saved.", .failure = "Save Failed", .offline = "Settings Saved (Offline)",
    .offlineText = Said::savedLocally, .unreachable = Unreachable::anyNonRejection, .refetch = Refetch::settings,
    .labApply = labSettingsOffline};
// clang-format on

} // namespace StoreChanges
