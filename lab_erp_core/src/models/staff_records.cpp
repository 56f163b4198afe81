/*
 * Reads staff accounts and staff counts from JSON, writes them back and prints them for failed
 * tests. Each record has one templated reader, which fromJson runs on the program's own tree
 * through JsonRef and which also takes simdjson values. Reader and toJson share their keys, so the
 * two must change together.
 */
#include "models/staff_records.h"

#include "models/fast_json.h"
#include "models/json_view.h"

template <typename V> StaffMemberModel StaffMemberModel::read(const V &value) {
  const auto j = fieldsOf(value);
  StaffMemberModel m;
  m.id = asInt(jsonAt(j, "id"));
  m.name = asStr(jsonAt(j, "name"));
  m.email = asStr(jsonAt(j, "email"));
  m.phone = asNullableStr(jsonAt(j, "phone"));
  // The fallbacks here and for the status repeat the member initialisers in the struct; keep both
  // places equal.
  m.role = asStr(jsonAt(j, "role"), QStringLiteral("Staff"));
  m.status = asStr(jsonAt(j, "status"), QStringLiteral("active"));
  return m;
}

StaffMemberModel StaffMemberModel::fromJson(const Json &j) { return read(JsonRef(j)); }

Json StaffMemberModel::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["name"] = jsonText(name);
  j["email"] = jsonText(email);
  j["phone"] = jsonNullableText(phone);
  j["role"] = jsonText(role);
  j["status"] = jsonText(status);
  return j;
}

// Stores the text as given, without checking that it is "active" or "suspended".
StaffMemberModel StaffMemberModel::copyWith(const QString &newStatus) const {
  StaffMemberModel m = *this;
  m.status = newStatus;
  return m;
}

// Each count is taken as sent: total is not worked out from active and suspended, so the figures
// need not add up.
template <typename V> StaffStatsModel StaffStatsModel::read(const V &value) {
  const auto j = fieldsOf(value);
  StaffStatsModel s;
  s.total = asInt(jsonAt(j, "total"));
  s.active = asInt(jsonAt(j, "active"));
  s.suspended = asInt(jsonAt(j, "suspended"));
  s.pathologists = asInt(jsonAt(j, "pathologists"));
  s.technicians = asInt(jsonAt(j, "technicians"));
  s.phlebotomists = asInt(jsonAt(j, "phlebotomists"));
  s.receptionists = asInt(jsonAt(j, "receptionists"));
  return s;
}

StaffStatsModel StaffStatsModel::fromJson(const Json &j) { return read(JsonRef(j)); }

Json StaffStatsModel::toJson() const {
  Json j = Json::object();
  j["total"] = total;
  j["active"] = active;
  j["suspended"] = suspended;
  j["pathologists"] = pathologists;
  j["technicians"] = technicians;
  j["phlebotomists"] = phlebotomists;
  j["receptionists"] = receptionists;
  return j;
}

// Prints what toJson writes, so a field left out there makes == fail without showing up in the
// output.
void PrintTo(const StaffMemberModel &r, std::ostream *os) { printRecordJson(r.toJson(), os); }
void PrintTo(const StaffStatsModel &r, std::ostream *os) { printRecordJson(r.toJson(), os); }

// The readers exist for the program's own tree and for simdjson documents.
template StaffMemberModel StaffMemberModel::read(const JsonRef &);
template StaffMemberModel StaffMemberModel::read(const SimdValue &);
template StaffStatsModel StaffStatsModel::read(const JsonRef &);
template StaffStatsModel StaffStatsModel::read(const SimdValue &);
