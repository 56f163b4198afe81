#pragma once
// The one source of "now". Tests fix it; everything else reads it here.
#include <QDateTime>
#include <functional>

namespace Clock {
QDateTime now(); // local time
qint64 nowMs();  // milliseconds since the epoch
// Local ISO-8601 text without zone suffix, with milliseconds
// ("2026-12-15T09:30:00.123"). Microseconds would follow when not zero; our
// clock has millisecond resolution, so they never do.
QString isoStamp(const QDateTime &t);
QString nowIso();
void setForTesting(std::function<QDateTime()> source);
void reset();
} // namespace Clock
