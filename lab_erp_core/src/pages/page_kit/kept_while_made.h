#pragma once
// What a page derives from one of the store's large lists (an index, the
// lower-cased texts of a search) when a list arrives whole: made on a worker
// while the page keeps the value it has, and taken once made.
//
// A value made from a RecordList notes the list's runs of records it read
// (HeldRuns); the next list's value reads only the runs that are new, and
// how many records those hold decides whether the value is made at once or
// aside. The value type names its list in `list`, its runs in `runs`, and
// gives in `unfinished()` what of it is still being made after the build
// (an empty future when nothing is).
#include "models/record_list.h"
#include "pages/page_kit/made_ahead.h"
#include "services/aside_run.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QSet>
#include <memory>
#include <utility>
#include <vector>

// The runs of records a value was made from (RecordList::forEachRun), each
// with where it starts in the list. Holding a run's key keeps the run.
struct HeldRuns {
  std::vector<std::shared_ptr<const void>> keys;
  std::vector<qsizetype> starts;

  void add(std::shared_ptr<const void> key, qsizetype start) {
    keys.push_back(std::move(key));
    starts.push_back(start);
  }
  // Where each held run starts, by its key.
  QHash<const void *, qsizetype> startsByKey() const {
    QHash<const void *, qsizetype> out;
    out.reserve(qsizetype(keys.size()));
    for (size_t r = 0; r < keys.size(); ++r) out.insert(keys[r].get(), starts[r]);
    return out;
  }
  // How many records of `list` are in no run held here.
  template <typename T> qsizetype outside(const RecordList<T> &list) const {
    QSet<const void *> held;
    held.reserve(qsizetype(keys.size()));
    for (const std::shared_ptr<const void> &key : keys) held.insert(key.get());
    qsizetype count = 0;
    list.forEachRun([&](const std::shared_ptr<const void> &key, const auto &records) {
      if (!held.contains(key.get())) count += qsizetype(records.size());
    });
    return count;
  }
  // A QList shares no runs with another list: each of its records is new.
  template <typename T> qsizetype outside(const QList<T> &list) const { return list.size(); }
};

// A page opened while the first value made over `ahead` is still being made
// holds none to keep showing: then `building` is what to watch and true comes
// back, and the page looks in the records themselves until the value is made.
template <typename List, typename Value>
bool lookInRecordsWhileFirstMade(MadeAhead<List, Value> &ahead, const std::shared_ptr<Value> &held,
                                 QFuture<void> &building, const List &list) {
  if (held || ahead.last()) return false;
  QFuture<void> first = ahead.building(list);
  if (first.isFinished()) return false;
  building = std::move(first);
  return true;
}

// Makes `held` the value of `list`, unless that takes long: more than
// `readAtOnce` records of `list` are new to the value held (this page's, or
// else the last one made over the same `ahead`). Then `held` stays the value
// of its own list, the build goes on aside, `building` is what to watch, and
// false comes back; a later call once the build and its unfinished part are
// done takes the value. A build for a list `list` has since replaced is never
// taken. With nothing held at all the value is made at once. The value let go
// of is dropped on a worker.
template <typename List, typename Value>
bool syncOrKeep(MadeAhead<List, Value> &ahead, std::shared_ptr<Value> &held, QFuture<void> &building,
                const List &list, qsizetype readAtOnce) {
  building = {};
  if (held && held->list.isSharedWith(list)) return true;
  const auto take = [&held](std::shared_ptr<Value> made) {
    Async::letGoOnWorker(std::exchange(held, std::move(made)));
  };
  if (!held) take(ahead.last());
  if (!held || held->runs.outside(list) <= readAtOnce) {
    take(ahead.get(list));
    return true;
  }
  ahead.prepare(list);
  if (const std::shared_ptr<Value> ready = ahead.madeFor(list)) {
    building = ready->unfinished();
    if (building.isFinished()) {
      building = {};
      take(ready);
      return true;
    }
    return false;
  }
  building = ahead.building(list);
  return false;
}

// Starts making the value of `list` on a worker and makes it `held` as soon
// as it is made (a later call takes it), so the value let go of is not freed
// during the next keystroke; until then `building` is what to watch.
template <typename List, typename Value>
void prepareAndTake(MadeAhead<List, Value> &ahead, std::shared_ptr<Value> &held, QFuture<void> &building,
                    const List &list) {
  building = {};
  if (held && held->list.isSharedWith(list)) return;
  ahead.prepare(list);
  if (std::shared_ptr<Value> ready = ahead.madeFor(list))
    Async::letGoOnWorker(std::exchange(held, std::move(ready)));
  else
    building = ahead.building(list);
}
