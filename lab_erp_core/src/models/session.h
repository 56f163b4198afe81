#pragma once
// Who is signed in, to which lab, from which workstation.
#include "models/json.h"

#include <QStringList>
#include <optional>

struct UserInfo {
  qint64 id = 0;
  QString name = QStringLiteral("User");
  QString email;
  std::optional<QString> phone;
  std::optional<qint64> labId;
  bool isSuperAdmin = false;
  QStringList roles;

  static UserInfo fromJson(const Json &j);
  Json toJson() const;
  bool operator==(const UserInfo &) const = default;
};

// Named arguments of LabInfo::copyWith; unset members keep the old value.
struct LabInfoChanges {
  std::optional<QString> name{}, email{}, phone{}, address{}, city{}, state{}, pincode{}, nablLicenseNumber{},
      gstNumber{};
};

struct LabInfo {
  qint64 id = 0;
  QString name = QStringLiteral("Laboratory");
  QString code = QStringLiteral("LAB");
  QString status = QStringLiteral("active");
  QString labType = QStringLiteral("live");
  std::optional<QString> email;
  std::optional<QString> phone;
  std::optional<QString> address;
  std::optional<QString> city;
  std::optional<QString> state;
  std::optional<QString> pincode;
  std::optional<QString> nablLicenseNumber;
  std::optional<QString> gstNumber;
  std::optional<QString> logoUrl;
  std::optional<QString> reportHeaderUrl;
  std::optional<QString> reportFooterUrl;
  Json settings = Json::object();

  static LabInfo fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static LabInfo read(const V &value);
  Json toJson() const;
  // The lab's money sign: the "currency" setting, "₹" when unset.
  QString currencySymbol() const;
  // A switch of a settings map, read the one way both the Settings page
  // shows it and the printed report applies it: a boolean as it is, a number
  // other than 0, or the text true, 1 or yes (any case, blanks around) is on;
  // anything else is off; absent or null is `absent`. The signatory switches
  // "sig1_enabled" to "sig3_enabled" are off when absent (a lab that never
  // set its signatories prints none, and Settings shows them off);
  // "sig3_use_settings_name" is on when absent.
  static bool settingSwitch(const Json &settings, std::string_view key, bool absent);
  static bool signatoryEnabled(const Json &settings, int column); // 1, 2 or 3
  static bool sig3UsesSettingsName(const Json &settings) {
    return settingSwitch(settings, "sig3_use_settings_name", true);
  }

  // Takes the given settings map as it is; named fields left unset keep their
  // value, so this never clears a field.
  LabInfo copyWith(Json newSettings, const LabInfoChanges &changes = {}) const;
  bool operator==(const LabInfo &) const = default;
};

struct LabSession {
  QString baseUrl;
  QString token;
  QString workstationName = QStringLiteral("Desktop-Workstation");
  UserInfo user;
  LabInfo lab;
  QString lastSyncedAt;

  static LabSession fromJson(const Json &j);
  Json toJson() const;
  LabSession copyWith(std::optional<LabInfo> lab, std::optional<QString> lastSyncedAt = std::nullopt) const;
  bool operator==(const LabSession &) const = default;
};
