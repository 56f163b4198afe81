#pragma once
// How a fetch combines the server's records with the records made offline
// (negative ids) that are still cached. Every fetch uses one of three rules:
//   replaced    - the server's list as it is (patients, staff, branches, bootstrap);
//   localFirst  - reports, expenses, incomes;
//   localOnTop  - tests, categories, doctors, commissions, samples, inventory, stock logs.
// An answered save puts its record first (putFirst).
#include "models/json.h"
#include "models/record_list.h"

#include <QList>
#include <QSet>

namespace StoreMerge {

// The records of a list answer; a value that is not a list counts as empty.
template <typename T> QList<T> listOf(const Json &list) {
  QList<T> out;
  if (list.is_array())
    for (const Json &e : list) out.append(T::fromJson(asMap(e)));
  return out;
}

// `record` first, then every cached record with another id, in cached order.
template <typename T> QList<T> putFirst(const T &record, const QList<T> &cached) {
  QList<T> out{record};
  for (const T &r : cached)
    if (r.id != record.id) out.append(r);
  return out;
}
// The same for a shared list: only the chunks that change are copied.
template <typename T> RecordList<T> putFirst(const T &record, const RecordList<T> &cached) {
  RecordList<T> out = cached;
  out.removeIf([&record](const T &r) { return r.id == record.id; });
  out.prepend(record);
  return out;
}

// The cached records that `isLocal` accepts, first and in cached order, then
// the server's records whose id is not among them, in the server's order.
template <typename T, typename IsLocal>
QList<T> localFirst(const QList<T> &cached, const QList<T> &server, IsLocal isLocal) {
  QList<T> out;
  QSet<qint64> localIds;
  for (const T &r : cached) {
    if (!isLocal(r)) continue;
    out.append(r);
    localIds.insert(r.id);
  }
  for (const T &r : server)
    if (!localIds.contains(r.id)) out.append(r);
  return out;
}

// localFirst with "a negative id" as the test of a local record.
template <typename T> QList<T> localFirst(const QList<T> &cached, const QList<T> &server) {
  return localFirst(cached, server, [](const T &r) { return r.id < 0; });
}

// The server's list; then each cached record with a negative id, in cached
// order, whose id the list does not hold yet, is inserted at the top, so the
// local records end up first and in reverse cached order.
template <typename T> QList<T> localOnTop(const QList<T> &server, const QList<T> &cached) {
  QList<T> out = server;
  QSet<qint64> ids;
  for (const T &r : server) ids.insert(r.id);
  for (const T &r : cached) {
    if (r.id >= 0 || ids.contains(r.id)) continue;
    out.prepend(r);
    ids.insert(r.id);
  }
  return out;
}

} // namespace StoreMerge
