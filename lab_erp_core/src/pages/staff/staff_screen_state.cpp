/*
 * Turns the staff list and its counters into finished display text for chips, tiles and table
 * rows. The functions are static and read only their arguments, so the search text and role filter
 * held in the struct do not affect them: rows() shows the list it is given, unfiltered. Counts are
 * likewise taken from the stats record and not worked out from the rows.
 */
#include "pages/staff/staff_screen_state.h"

#include <ostream>

namespace {
QString count(qint64 n) { return QString::number(n); }

// The first character of the name, upper-cased; "U" for a blank name. A
// character outside the basic plane is kept whole.
QString initialOf(const QString &name) {
  const QString trimmed = name.trimmed();
  if (trimmed.isEmpty()) return QStringLiteral("U");
  // A surrogate pair fills two QChars, and cutting after the first would leave half a character.
  // The size test gives a lone high surrogate a length of 1.
  const qsizetype length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
  return trimmed.left(length).toUpper();
}
} // namespace

// Labels are plural, but the second value is the singular role as StaffFormState::roles() spells
// it, so the two lists must change together. "Lab Admin", "Staff Admin" and "Accountant" have no
// chip of their own.
QList<StaffRoleChip> StaffScreenState::chips(const StaffStatsModel &s) {
  return {
      {QStringLiteral("All Staff (%1)").arg(count(s.total)), QString()},
      {QStringLiteral("Pathologists (%1)").arg(count(s.pathologists)), QStringLiteral("Pathologist")},
      {QStringLiteral("Technicians (%1)").arg(count(s.technicians)), QStringLiteral("Technician")},
      {QStringLiteral("Phlebotomists (%1)").arg(count(s.phlebotomists)), QStringLiteral("Phlebotomist")},
      // The front desk is staffed by receptionists; the server knows them by that role.
      {QStringLiteral("Front Desk (%1)").arg(count(s.receptionists)), QStringLiteral("Receptionist")},
  };
}

// The operations tile adds two counters and splits them again in its caption: 4 technicians and 3
// phlebotomists show 7 above "4 Techs · 3 Phlebotomists".
QList<StaffTile> StaffScreenState::tiles(const StaffStatsModel &s) {
  return {
      {QStringLiteral("Pathologists"), QStringLiteral("Doctors"), count(s.pathologists) + QStringLiteral(" Verified"),
       QStringLiteral("Authorized report sign-off"), StaffTileTone::doctors},
      {QStringLiteral("Lab Techs & Phlebotomy"), QStringLiteral("Operations"),
       count(s.technicians + s.phlebotomists) + QStringLiteral(" Active"),
       QStringLiteral("%1 Techs · %2 Phlebotomists").arg(count(s.technicians), count(s.phlebotomists)),
       StaffTileTone::operations},
      {QStringLiteral("Account Status"), QStringLiteral("Security"), count(s.active) + QStringLiteral(" Active"),
       QStringLiteral("%1 Receptionists · %2 Suspended").arg(count(s.receptionists), count(s.suspended)),
       StaffTileTone::security},
  };
}

QList<StaffRow> StaffScreenState::rows(const QList<StaffMemberModel> &staff, std::optional<qint64> selfId) {
  QList<StaffRow> out;
  out.reserve(staff.size());
  int position = 0;
  for (const StaffMemberModel &m : staff) {
    StaffRow r;
    r.id = m.id;
    // The position is the place in the list passed in, counted from 1, and not tied to the
    // member's id.
    r.position = QString::number(++position);
    r.initial = initialOf(m.name);
    r.name = m.name;
    r.email = m.email;
    // Without a signed-in id no row is marked as the user's own.
    r.isSelf = selfId && m.id == *selfId;
    r.role = m.role.toUpper();
    r.phone = m.phone.value_or(QStringLiteral("—"));
    // Case is ignored, and any status other than "active" is shown as suspended and offers
    // "Activate".
    r.active = m.status.toLower() == QStringLiteral("active");
    r.status = r.active ? QStringLiteral("ACTIVE") : QStringLiteral("SUSPENDED");
    r.toggleTip = r.active ? QStringLiteral("Suspend") : QStringLiteral("Activate");
    out.append(r);
  }
  return out;
}

QString StaffScreenState::headerSubtitle(const QString &labName) {
  return QStringLiteral("Manage clinical pathologists, technicians, phlebotomists, and desk receptionists for ") +
         labName + QStringLiteral(".");
}

QString StaffScreenState::directorySubtitle(qsizetype shown) {
  return QString::number(shown) + QStringLiteral(" team member(s) displayed");
}

// The wider limit is tested first: 980 gives three columns, 979 two and 599 one.
int StaffScreenState::tileColumns(int width) { return width >= 980 ? 3 : width >= 600 ? 2 : 1; }

// GoogleTest calls a function of this name and signature to print a value when a comparison fails.
// The active flag is left out because the status text already tells it.
void PrintTo(const StaffRow &r, std::ostream *os) {
  *os << "StaffRow{" << r.id << ", #" << r.position.toStdString() << ", " << r.initial.toStdString() << ", "
      << r.name.toStdString() << ", " << r.email.toStdString() << ", self=" << r.isSelf << ", " << r.role.toStdString()
      << ", " << r.phone.toStdString() << ", " << r.status.toStdString() << ", " << r.toggleTip.toStdString() << "}";
}
