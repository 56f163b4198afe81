/*
 * Holds the page's filter choices and turns them into the query for a load. A tap on a period chip
 * either sets the period at once or names a picker, whose answer comes back through one of the
 * applyPicked methods. The dates last picked stay stored beside the active period, and
 * ledgerQuery() sends only those that period uses. Nothing here starts a load; the caller does
 * that after a change.
 */
#include "pages/doctors/doctors_screen_state.h"

DoctorsScreenState DoctorsScreenState::startingAt(const QDateTime &now) {
  DoctorsScreenState s;
  s.dayDate = now;
  s.monthDate = QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
  return s;
}

void DoctorsScreenState::viewDoctorLedger(qint64 doctorId) {
  tab = kCommissionsTab;
  doctorFilterId = doctorId;
  statusFilter = QStringLiteral("all");
  ledgerSearch.clear();
}

namespace {
// Fills with zeros on the left, so month 7 at width 2 becomes "07" and the dates keep a fixed
// length.
QString padded(int value, int width) { return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0')); }
QDateTime midnight(const QDate &day) { return QDateTime(day, QTime(0, 0)); }
} // namespace

QString DoctorsScreenState::fmtYmd(const QDateTime &when) {
  // Converted before the date is taken, since a UTC moment near midnight can fall on a different
  // local day.
  const QDate d = when.toLocalTime().date();
  return padded(d.year(), 4) + QLatin1Char('-') + padded(d.month(), 2) + QLatin1Char('-') + padded(d.day(), 2);
}

QString DoctorsScreenState::fmtYm(const QDateTime &when) {
  const QDate d = when.toLocalTime().date();
  return padded(d.year(), 4) + QLatin1Char('-') + padded(d.month(), 2);
}

ErpDoctorsQuery DoctorsScreenState::ledgerQuery() const {
  ErpDoctorsQuery q;
  q.search = doctorSearch.trimmed();
  q.doctorId = doctorFilterId;
  q.commissionStatus = statusFilter;
  q.commissionSearch = ledgerSearch.trimmed();
  q.dateFilter = periodFilter;
  // Dates remembered from other periods stay out of the query: with "month" active, dayDate and
  // the range are not sent.
  if (periodFilter == QLatin1String("day")) q.date = fmtYmd(dayDate);
  if (periodFilter == QLatin1String("month")) q.month = fmtYm(monthDate);
  if (periodFilter == QLatin1String("custom")) {
    if (rangeStart) q.dateFrom = fmtYmd(*rangeStart);
    if (rangeEnd) q.dateTo = fmtYmd(*rangeEnd);
  }
  return q;
}

LedgerPeriodTap DoctorsScreenState::tapPeriod(const QString &key) {
  // The picker keys return before anything is assigned, so dismissing the picker leaves the former
  // period in force.
  if (key == QLatin1String("day")) return LedgerPeriodTap::pickDay;
  if (key == QLatin1String("month")) return LedgerPeriodTap::pickMonth;
  if (key == QLatin1String("custom")) return LedgerPeriodTap::pickRange;
  periodFilter = key;
  breakdown = (key == QLatin1String("this_month") || key == QLatin1String("last_month")) ? kMonthly : kDaily;
  return LedgerPeriodTap::fetch;
}

void DoctorsScreenState::applyPickedDay(const QDate &day) {
  dayDate = midnight(day);
  periodFilter = QStringLiteral("day");
  breakdown = kDaily;
}

void DoctorsScreenState::applyPickedMonth(const QDate &firstOfMonth) {
  // Reduces any day to the first of its month, so 16 December is stored as 1 December at 00:00.
  monthDate = midnight(QDate(firstOfMonth.year(), firstOfMonth.month(), 1));
  periodFilter = QStringLiteral("month");
  breakdown = kMonthly;
}

void DoctorsScreenState::applyPickedRange(const QDate &start, const QDate &end) {
  rangeStart = midnight(start);
  rangeEnd = midnight(end);
  // Unlike the day and month pickers, a range leaves the daily or monthly breakdown as it was.
  periodFilter = QStringLiteral("custom");
}

std::pair<QDate, QDate> DoctorsScreenState::rangePickerInitial(const QDateTime &now) const {
  if (rangeStart && rangeEnd) return {rangeStart->date(), rangeEnd->date()};
  // Seven days are subtracted in seconds; opened on 16 December, the picker proposes 9 to 16
  // December.
  return {now.addSecs(-7 * 24 * 3600).date(), now.date()};
}

std::optional<QDate> readLedgerDate(const QString &text) {
  // The plain date is tried first and the date-time reading only if that fails; text that fits
  // neither gives none.
  QDate day = QDate::fromString(text, Qt::ISODate);
  if (!day.isValid()) day = QDateTime::fromString(text, Qt::ISODateWithMs).date();
  if (!day.isValid()) return std::nullopt;
  return day;
}

bool DoctorsScreenState::applyBreakdownEntry(const Json &entry) {
  if (breakdown == kMonthly) {
    // A month of "2026-12" becomes "2026-12-01", so one parser both checks the text and yields the
    // first day. The return on failure comes before any assignment, which keeps the state
    // unchanged.
    const std::optional<QDate> first = readLedgerDate(asStr(jsonAt(entry, "month")) + QStringLiteral("-01"));
    if (!first) return false;
    monthDate = midnight(*first);
    periodFilter = QStringLiteral("month");
    return true;
  }
  const std::optional<QDate> day = readLedgerDate(asStr(jsonAt(entry, "date")));
  if (!day) return false;
  dayDate = midnight(*day);
  periodFilter = QStringLiteral("day");
  return true;
}

void DoctorsScreenState::resetLedgerFilter() {
  doctorFilterId.reset();
  statusFilter = QStringLiteral("all");
  periodFilter = QStringLiteral("all");
  // Clearing both ends also returns the custom chip to its "Custom Range" label and the range
  // picker to its default week.
  rangeStart.reset();
  rangeEnd.reset();
  breakdown = kDaily;
  ledgerSearch.clear();
}
