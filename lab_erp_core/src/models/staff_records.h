#pragma once
// The lab's staff accounts and their counts.
#include "models/json.h"
#include "models/record_print.h"

#include <QString>
#include <optional>

struct StaffMemberModel {
  qint64 id = 0;
  QString name;
  QString email; // the sign-in e-mail
  std::optional<QString> phone;
  QString role = QStringLiteral("Staff");    // the role's display name
  QString status = QStringLiteral("active"); // "active" or "suspended"

  static StaffMemberModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static StaffMemberModel read(const V &value);
  Json toJson() const;
  StaffMemberModel copyWith(const QString &status) const;
  bool operator==(const StaffMemberModel &) const = default;
};

struct StaffStatsModel {
  qint64 total = 0;
  qint64 active = 0;
  qint64 suspended = 0;
  qint64 pathologists = 0;
  qint64 technicians = 0;
  qint64 phlebotomists = 0;
  qint64 receptionists = 0; // receptionist or front-desk roles

  static StaffStatsModel fromJson(const Json &j);
  // The same reader for any value type of models/json_view.h.
  template <typename V> static StaffStatsModel read(const V &value);
  Json toJson() const;
  bool operator==(const StaffStatsModel &) const = default;
};

void PrintTo(const StaffMemberModel &r, std::ostream *os);
void PrintTo(const StaffStatsModel &r, std::ostream *os);
