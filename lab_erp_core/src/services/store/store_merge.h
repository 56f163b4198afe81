#pragma once
// How a fetch combines the server's records with the records made offline
// (negative ids) that are still cached. Every fetch uses one of three rules:
//   replaced    - the server's list as it is (patients, staff, branches, bootstrap);
//   localFirst  - reports, expenses, incomes;
//   localOnTop  - tests, categories, doctors, commissions, samples, inventory, stock logs.
// An answered save puts its record first (putFirst).
//
// A list the server read before a change landed here and that arrives after
// it would undo the change: every fetch (and the bootstrap) then keeps what
// was done here since it was asked (keepChangesSince).
#include "models/json.h"
#include "models/record_list.h"

#include <QHash>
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

// The records of one list that changes still waiting in the offline queue
// name: the ones they edit, pay, delete or create here, and of those the
// ones a waiting change deletes.
struct Waiting {
  QSet<qint64> records;
  QSet<qint64> deleted;
};

namespace detail {

// keepChangesSince's work; `keepWaiting` adds the waiting records to the
// sets, given where each record of `now` is.
template <typename L, typename KeepWaiting>
bool keepChanges(L &fresh, const L &asked, const L &now, bool anyWaiting, KeepWaiting keepWaiting) {
  const bool touched = !now.isSharedWith(asked);
  if (!touched && !anyWaiting) return false;
  QHash<qint64, qsizetype> inNow;
  inNow.reserve(now.size());
  for (qsizetype i = 0; i < now.size(); ++i) inNow.insert(now.at(i).id, i);
  // keep: the copy here wins; added: kept even when the answer lacks it.
  QSet<qint64> keep, added, gone;
  if (touched) {
    QHash<qint64, qsizetype> inAsked;
    inAsked.reserve(asked.size());
    for (qsizetype i = 0; i < asked.size(); ++i) inAsked.insert(asked.at(i).id, i);
    for (const auto &r : now) {
      const auto a = inAsked.constFind(r.id);
      if (a == inAsked.cend()) {
        keep.insert(r.id);
        added.insert(r.id);
      } else if (const auto &before = asked.at(*a); &before != &r && !(before == r)) {
        keep.insert(r.id);
      }
    }
    for (const auto &r : asked)
      if (!inNow.contains(r.id)) gone.insert(r.id);
  }
  keepWaiting(inNow, keep, added, gone);
  if (keep.isEmpty() && gone.isEmpty()) return false;
  QSet<qint64> inFresh;
  inFresh.reserve(fresh.size());
  for (const auto &r : fresh) inFresh.insert(r.id);
  L out;
  bool kept = false;
  for (const auto &r : now)
    if (added.contains(r.id) && !inFresh.contains(r.id)) {
      out.append(r);
      kept = true;
    }
  for (const auto &r : fresh) {
    if (gone.contains(r.id)) {
      kept = true;
    } else if (keep.contains(r.id)) {
      out.append(now.at(inNow.value(r.id)));
      kept = true;
    } else {
      out.append(r);
    }
  }
  if (kept) fresh = std::move(out);
  return kept;
}

} // namespace detail

// What was done here to a list while a fetch of it was on its way, kept over
// the fetched list (`fresh`). `asked` is the list as it was when the fetch
// was asked, `now` the list as it is: a record changed here since keeps the
// copy here, one removed here stays removed, and one added here stays (first,
// in its order here, when the answer lacks it). A record changed here that
// the answer lacks was filtered out or paged away by the server: it is not
// brought in. Records untouched here are the server's. True when anything
// was kept.
//
// The `queued` records (changes still waiting to be sent) of a whole list
// (the bootstrap) keep their copy here in the same way, whenever they were
// changed: the answer is the whole list, so one the answer lacks is brought
// in and one not here stays removed.
//
// Nothing is compared unless the list changed since it was asked: an
// unchanged list is still shared with `asked`. A record of a RecordList that
// no change touched is the very same object in both, so a year's reports
// cost a pointer comparison each, not a comparison of their fields.
template <typename L> bool keepChangesSince(L &fresh, const L &asked, const L &now, const QSet<qint64> &queued = {}) {
  return detail::keepChanges(fresh, asked, now, !queued.isEmpty(),
                             [&queued](const auto &inNow, auto &keep, auto &added, auto &gone) {
                               for (const qint64 id : queued) {
                                 if (inNow.contains(id)) {
                                   keep.insert(id);
                                   added.insert(id);
                                 } else {
                                   gone.insert(id);
                                 }
                               }
                             });
}

// The same for a fetch that may be one page or one search of the list: a
// waiting record shown here keeps its copy wherever the answer has it (and is
// not brought in where the answer lacks it), and one a waiting change deleted
// here stays removed. Until the queue is sent, a fetch thus never shows a
// change made offline as undone, which an edit made on the older copy would
// then overwrite. Records made here (negative ids) are left to the list's
// own merge rule, which already keeps them over an answer that lacks them.
template <typename L> bool keepChangesSince(L &fresh, const L &asked, const L &now, const Waiting &waiting) {
  const bool anyWaiting = !waiting.records.isEmpty() || !waiting.deleted.isEmpty();
  return detail::keepChanges(fresh, asked, now, anyWaiting,
                             [&waiting](const auto &inNow, auto &keep, auto &, auto &gone) {
                               for (const qint64 id : waiting.records)
                                 if (id >= 0 && inNow.contains(id)) keep.insert(id);
                               for (const qint64 id : waiting.deleted)
                                 if (!inNow.contains(id)) gone.insert(id);
                             });
}

} // namespace StoreMerge
