// The helpers every change's applies share.
#include "services/store/store_change.h"

#include "models/clock.h"
#include "services/store/store_operations.h"

namespace StoreChanges {

// The minus sign keeps a local id apart from the positive ids that records in a server's answer
// carry.
OfflineContext OfflineContext::at(const QDateTime &now) {
  OfflineContext c;
  c.now = now;
  c.localId = -now.toMSecsSinceEpoch();
  return c;
}

// Zero padding keeps the width: 1700000004210 leaves 4210 and gives "04210". The tail repeats
// every 100 seconds.
QString OfflineContext::fiveDigits() const {
  return QStringLiteral("%1").arg(now.toMSecsSinceEpoch() % 100000, 5, 10, QLatin1Char('0'));
}

QString OfflineContext::stamp() const { return Clock::isoStamp(now); }

qint64 idIn(const Json &payload, const char *key) { return StoreOps::integerOf(jsonAt(payload, key)).value_or(0); }

std::optional<QString> givenOr(const Json &form, const char *key, const std::optional<QString> &old) {
  const auto given = asNullableStr(jsonAt(form, key));
  return given ? given : old;
}

// Only null counts as unset, so an id of 0 still reads as an edit.
bool editsRecord(const Json &payload) { return !jsonAt(payload, "id").is_null(); }

} // namespace StoreChanges
