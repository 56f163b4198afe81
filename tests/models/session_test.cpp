/*
 * Checks how a session, with its user and lab, is read from JSON, written back and copied, and how
 * a workstation gets its default name. The session tests cover missing keys, odd value kinds and
 * the order of the lab's settings. The clock is fixed where a default depends on the time, and the
 * name test sets the COMPUTERNAME variable itself, so results do not hang on the machine.
 */
#include "config/build_settings.h"
#include "config/windows_profile.h"
#include "models/session.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

TEST(SessionRecords, EmptyObjectGivesDefaults) {
  // A missing last_synced_at is filled from the clock, so the time must be fixed before fromJson
  // runs; the 123 ms show up as ".123".
  testenv::fixClock(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 0, 123)));
  const LabSession s = LabSession::fromJson(Json::object());
  const std::string expected =
      std::string(R"({"base_url":")") + BuildSettings::defaultBaseUrl().toStdString() +
      R"(","token":"","workstation_name":"Desktop-Workstation","user":{"id":0,"name":"User","email":"","phone":null,"lab_id":null,"is_super_admin":false,"roles":[]},)"
      R"("lab":{"id":0,"name":"Laboratory","code":"LAB","status":"active","lab_type":"live","email":null,"phone":null,"address":null,"city":null,"state":null,"pincode":null,"nabl_license_number":null,"gst_number":null,"logo_url":null,"report_header_url":null,"report_footer_url":null,"settings":{}},)"
      R"("last_synced_at":"2026-12-15T09:30:00.123"})";
  EXPECT_EQ(s.toJson().dump(), expected);
}

TEST(SessionRecords, FullObjectRoundTripsKeepingSettingsOrder) {
  const Json full = Json::parse(R"({
    "base_url":"https://lab.example/","token":"tok","workstation_name":"WIN11-A",
    "user":{"id":"7","name":"Asha","email":"a@x.in","phone":"98","lab_id":"12","is_super_admin":"yes","roles":["a",3,null]},
    "lab":{"id":3,"name":"Qor","code":"QOR","status":"active","lab_type":"demo","email":"l@x.in","phone":"1","address":"Road",
           "city":"Pune","state":"MH","pincode":"411001","nabl_license":"N-1","gst_number":"G","logo_url":"https://x/l.png",
           "report_header_url":null,"report_footer_url":"https://x/f.png",
           "settings":{"zeta_unknown":1,"currency":"$","alpha":[1,2]}},
    "last_synced_at":""})");
  const LabSession s = LabSession::fromJson(full);
  EXPECT_EQ(s.user.id, 7);
  EXPECT_EQ(s.user.labId, 12);
  EXPECT_TRUE(s.user.isSuperAdmin);
  // Entries that are not text are kept as their JSON text, so 3 becomes "3" and null becomes
  // "null".
  EXPECT_EQ(s.user.roles, (QStringList{"a", "3", "null"}));
  EXPECT_EQ(s.lab.nablLicenseNumber, QString("N-1"));
  EXPECT_EQ(s.lab.currencySymbol(), "$");
  // An empty time that is present stays empty; the clock fills in only for a missing key.
  EXPECT_EQ(s.lastSyncedAt, "");
  // The unknown key stays first, so settings must be held in a container that keeps insertion
  // order and not one that sorts.
  EXPECT_EQ(s.lab.toJson()["settings"].dump(), R"({"zeta_unknown":1,"currency":"$","alpha":[1,2]})");
  // The closing quote in the search text keeps nabl_license_number, the key that is written, from
  // matching.
  EXPECT_EQ(s.lab.toJson().dump().find("nabl_license\""), std::string::npos);
  EXPECT_EQ(LabSession::fromJson(s.toJson()), s);
}

TEST(SessionRecords, FieldRules) {
  EXPECT_EQ(UserInfo::fromJson({{"lab_id", "abc"}}).labId, 0);
  EXPECT_EQ(UserInfo::fromJson(Json::object()).labId, std::nullopt);
  EXPECT_TRUE(UserInfo::fromJson({{"roles", "admin"}}).roles.isEmpty());
  // The presence of the main key decides: empty, it still blocks the fallback to nabl_license and
  // reads as absent.
  EXPECT_EQ(LabInfo::fromJson({{"nabl_license_number", ""}, {"nabl_license", "N-1"}}).nablLicenseNumber, std::nullopt);
  EXPECT_EQ(LabInfo::fromJson(Json::object()).currencySymbol(), QStringLiteral("₹"));
  // An empty currency is a choice and is kept; the rupee sign stands in only when the key is
  // missing.
  EXPECT_EQ(LabInfo::fromJson({{"settings", {{"currency", ""}}}}).currencySymbol(), "");
  EXPECT_EQ(LabInfo::fromJson({{"settings", "oops"}}).settings, Json::object());
}

TEST(SessionRecords, CopyWithNeverClears) {
  LabInfo lab = LabInfo::fromJson({{"name", "A"}, {"email", "a@x"}, {"code", "C"}});
  // The settings argument replaces the whole object, while unset fields in the patch keep their
  // values.
  LabInfo changed = lab.copyWith(Json{{"k", 1}}, {.name = QString("B"), .city = QString("Pune")});
  EXPECT_EQ(changed.name, "B");
  EXPECT_EQ(changed.email, QString("a@x"));
  EXPECT_EQ(changed.city, QString("Pune"));
  EXPECT_EQ(changed.code, "C");
  EXPECT_EQ(changed.settings, (Json{{"k", 1}}));
  LabSession s = LabSession::fromJson({{"token", "t"}, {"last_synced_at", "x"}});
  EXPECT_EQ(s.copyWith(std::nullopt).lastSyncedAt, "x");
  EXPECT_EQ(s.copyWith(changed, QString("y")).lab.name, "B");
}

TEST(WorkstationProfile, DefaultWorkstationName) {
  const auto &p = WindowsAppProfile::instance();
  EXPECT_EQ(windowsTargetText(p.target), "WindowsTarget.windows11");
  // The profile was fetched before this change, so the name has to be worked out from the variable
  // on each call. Blanks around it are trimmed.
  qputenv("COMPUTERNAME", "  LAB-PC01 ");
  EXPECT_EQ(p.defaultWorkstationName(), "WIN11-LAB-PC01");
  qputenv("COMPUTERNAME", "   ");
  EXPECT_EQ(p.defaultWorkstationName(), "WIN11-Desk");
  // An unset variable gives "WORKSTATION", unlike a blank one, which gives "Desk".
  qunsetenv("COMPUTERNAME");
  EXPECT_EQ(p.defaultWorkstationName(), "WIN11-WORKSTATION");
}
