#pragma once
// StaffScreenState: the Users & Permission page's search text and role
// filter, and every text the page shows worked out from the store's staff
// list and counters. The server filters and counts; the page only writes.
#include "models/staff_records.h"

#include <QList>
#include <QString>
#include <optional>

// One role chip: its label with the count and the role it filters on (empty
// for all staff).
struct StaffRoleChip {
  QString label;
  QString role;
  bool operator==(const StaffRoleChip &) const = default;
};

// The meaning of a tile's colour; the widgets pick the colour.
enum class StaffTileTone { doctors, operations, security };

struct StaffTile {
  QString label;
  QString tag;
  QString value;
  QString caption;
  StaffTileTone tone = StaffTileTone::doctors;
  bool operator==(const StaffTile &) const = default;
};

struct StaffRow {
  qint64 id = 0;
  QString position; // "1", "2", ...
  QString initial;  // the avatar's letter
  QString name;
  QString email;
  bool isSelf = false; // the signed-in user's own account: "YOU", no actions
  QString role;        // upper-cased
  QString phone;       // "—" when absent
  bool active = false;
  QString status; // "ACTIVE" or "SUSPENDED"
  // The status action's tooltip: "Suspend" for an active member, else "Activate".
  QString toggleTip;
  bool operator==(const StaffRow &) const = default;
};

struct StaffScreenState {
  QString search;
  QString roleFilter;

  static QList<StaffRoleChip> chips(const StaffStatsModel &stats);
  static QList<StaffTile> tiles(const StaffStatsModel &stats);
  // One row per member in the store's order; `selfId` is the signed-in user's id.
  static QList<StaffRow> rows(const QList<StaffMemberModel> &staff, std::optional<qint64> selfId);
  static QString headerSubtitle(const QString &labName);
  static QString directorySubtitle(qsizetype shown);
  // Three tiles in a row from 980 px, two from 600, else one.
  static int tileColumns(int width);

  bool operator==(const StaffScreenState &) const = default;
};

void PrintTo(const StaffRow &row, std::ostream *os);
