/*
 * Serves the current time through one replaceable function; nowMs() and nowIso() go through now(),
 * so an installed source governs them too.
 */
#include "models/clock.h"

namespace {
std::function<QDateTime()> &source() {
  static std::function<QDateTime()> s;
  return s;
}
} // namespace

namespace Clock {
QDateTime now() { return source() ? source()() : QDateTime::currentDateTime(); }
qint64 nowMs() { return now().toMSecsSinceEpoch(); }
// Converts to local time first, so a UTC value is shifted.
QString isoStamp(const QDateTime &t) { return t.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")); }
QString nowIso() { return isoStamp(now()); }
void setForTesting(std::function<QDateTime()> s) { source() = std::move(s); }
void reset() { source() = nullptr; }
} // namespace Clock
