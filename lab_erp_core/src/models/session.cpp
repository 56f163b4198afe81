/*
 * Turns a signed-in session, its user and its lab into JSON and back, and answers questions about
 * the lab's settings map. LabSession nests the other two under "user" and "lab", so reading or
 * writing a session runs through their own fromJson and toJson. A key renamed in a reader must be
 * renamed in its writer too, or the field falls back to its default on the next read. The copyWith
 * methods leave the original untouched and return a changed copy.
 */
#include "models/session.h"

#include "models/fast_json.h"
#include "models/json_view.h"

#include "config/build_settings.h"
#include "models/clock.h"

UserInfo UserInfo::fromJson(const Json &j) {
  UserInfo u;
  u.id = asInt(jsonAt(j, "id"));
  u.name = asStr(jsonAt(j, "name"), QStringLiteral("User"));
  u.email = asStr(jsonAt(j, "email"));
  u.phone = asNullableStr(jsonAt(j, "phone"));
  u.isSuperAdmin = asBool(jsonAt(j, "is_super_admin"));
  // A null lab leaves labId unset instead of 0, so "no lab" stays distinct from a lab numbered 0.
  const Json &lab = jsonAt(j, "lab_id");
  if (!lab.is_null()) u.labId = asInt(lab);
  const Json &roles = jsonAt(j, "roles");
  if (roles.is_array())
    for (const auto &r : roles) u.roles << jsonTextForm(r);
  return u;
}

Json UserInfo::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["name"] = jsonText(name);
  j["email"] = jsonText(email);
  j["phone"] = jsonNullableText(phone);
  j["lab_id"] = jsonNullableInt(labId);
  j["is_super_admin"] = isSuperAdmin;
  j["roles"] = jsonTextList(roles);
  return j;
}

// The body lives in this source file, so other files can link only against the value types
// instantiated at its end; a further type needs its own line there.
template <typename V> LabInfo LabInfo::read(const V &value) {
  const auto j = fieldsOf(value);
  LabInfo l;
  l.id = asInt(jsonAt(j, "id"));
  l.name = asStr(jsonAt(j, "name"), QStringLiteral("Laboratory"));
  l.code = asStr(jsonAt(j, "code"), QStringLiteral("LAB"));
  l.status = asStr(jsonAt(j, "status"), QStringLiteral("active"));
  l.labType = asStr(jsonAt(j, "lab_type"), QStringLiteral("live"));
  l.email = asNullableStr(jsonAt(j, "email"));
  l.phone = asNullableStr(jsonAt(j, "phone"));
  l.address = asNullableStr(jsonAt(j, "address"));
  l.city = asNullableStr(jsonAt(j, "city"));
  l.state = asNullableStr(jsonAt(j, "state"));
  l.pincode = asNullableStr(jsonAt(j, "pincode"));
  // The shorter key counts only when the longer one is null. toJson writes the longer key alone,
  // so a lab read from "nabl_license" is written back as "nabl_license_number".
  const auto nabl = jsonAt(j, "nabl_license_number");
  l.nablLicenseNumber = asNullableStr(nabl.is_null() ? jsonAt(j, "nabl_license") : nabl);
  l.gstNumber = asNullableStr(jsonAt(j, "gst_number"));
  l.logoUrl = asNullableStr(jsonAt(j, "logo_url"));
  l.reportHeaderUrl = asNullableStr(jsonAt(j, "report_header_url"));
  l.reportFooterUrl = asNullableStr(jsonAt(j, "report_footer_url"));
  l.settings = jsonCopy(asMap(jsonAt(j, "settings")));
  return l;
}

LabInfo LabInfo::fromJson(const Json &j) { return read(JsonRef(j)); }

Json LabInfo::toJson() const {
  Json j = Json::object();
  j["id"] = id;
  j["name"] = jsonText(name);
  j["code"] = jsonText(code);
  j["status"] = jsonText(status);
  j["lab_type"] = jsonText(labType);
  j["email"] = jsonNullableText(email);
  j["phone"] = jsonNullableText(phone);
  j["address"] = jsonNullableText(address);
  j["city"] = jsonNullableText(city);
  j["state"] = jsonNullableText(state);
  j["pincode"] = jsonNullableText(pincode);
  j["nabl_license_number"] = jsonNullableText(nablLicenseNumber);
  j["gst_number"] = jsonNullableText(gstNumber);
  j["logo_url"] = jsonNullableText(logoUrl);
  j["report_header_url"] = jsonNullableText(reportHeaderUrl);
  j["report_footer_url"] = jsonNullableText(reportFooterUrl);
  j["settings"] = settings;
  return j;
}

bool LabInfo::settingSwitch(const Json &settings, std::string_view key, bool absent) {
  const Json &v = jsonAt(settings, key);
  if (v.is_null()) return absent;
  if (v.is_boolean()) return v.get<bool>();
  if (v.is_number()) return v.get<double>() != 0.0;
  // A list or a map is off even when `absent` is true, since that default covers null alone.
  if (!v.is_string()) return false;
  // " Yes " becomes "yes" and is on; "on" matches none of the three words and is off.
  const QString t = QString::fromStdString(v.get<std::string>()).trimmed().toLower();
  return t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("yes");
}

bool LabInfo::signatoryEnabled(const Json &settings, int column) {
  static const char *const keys[] = {"sig1_enabled", "sig2_enabled", "sig3_enabled"};
  // Keeps column - 1 inside the three keys: column 3 picks index 2, "sig3_enabled", while 0 and 4
  // return false before the array is touched.
  if (column < 1 || column > 3) return false;
  return settingSwitch(settings, keys[column - 1], false);
}

QString LabInfo::currencySymbol() const { return asStr(jsonAt(settings, "currency"), QStringLiteral("₹")); }

LabInfo LabInfo::copyWith(Json newSettings, const LabInfoChanges &c) const {
  LabInfo l = *this;
  // The map replaces the old one whole, with no merging, so a caller changing one setting must
  // pass all the others too. Anything but an object becomes an empty map.
  l.settings = newSettings.is_object() ? std::move(newSettings) : Json::object();
  // Tests whether a value was given, not whether it has text: an empty string still overwrites the
  // field.
  auto keep = [](std::optional<QString> &field, const std::optional<QString> &v) {
    if (v) field = v;
  };
  if (c.name) l.name = *c.name;
  keep(l.email, c.email);
  keep(l.phone, c.phone);
  keep(l.address, c.address);
  keep(l.city, c.city);
  keep(l.state, c.state);
  keep(l.pincode, c.pincode);
  keep(l.nablLicenseNumber, c.nablLicenseNumber);
  keep(l.gstNumber, c.gstNumber);
  return l;
}

LabSession LabSession::fromJson(const Json &j) {
  LabSession s;
  s.baseUrl = asStr(jsonAt(j, "base_url"), BuildSettings::defaultBaseUrl());
  s.token = asStr(jsonAt(j, "token"));
  s.workstationName = asStr(jsonAt(j, "workstation_name"), QStringLiteral("Desktop-Workstation"));
  s.user = UserInfo::fromJson(asMap(jsonAt(j, "user")));
  s.lab = LabInfo::fromJson(asMap(jsonAt(j, "lab")));
  const Json &synced = jsonAt(j, "last_synced_at");
  // A session with no sync time takes the current time, so two reads of the same JSON may compare
  // unequal.
  s.lastSyncedAt = synced.is_null() ? Clock::nowIso() : asStr(synced);
  return s;
}

Json LabSession::toJson() const {
  Json j = Json::object();
  j["base_url"] = jsonText(baseUrl);
  j["token"] = jsonText(token);
  j["workstation_name"] = jsonText(workstationName);
  j["user"] = user.toJson();
  j["lab"] = lab.toJson();
  j["last_synced_at"] = jsonText(lastSyncedAt);
  return j;
}

LabSession LabSession::copyWith(std::optional<LabInfo> newLab, std::optional<QString> synced) const {
  LabSession s = *this;
  if (newLab) s.lab = std::move(*newLab);
  if (synced) s.lastSyncedAt = *synced;
  return s;
}

// The readers exist for the program's own tree and for simdjson documents.
template LabInfo LabInfo::read(const JsonRef &);
template LabInfo LabInfo::read(const SimdValue &);
