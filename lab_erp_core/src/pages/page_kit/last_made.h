#pragma once
// LastMade<Value>: the value last made from one of the store's lists, given
// again for as long as the list asked about is that same list. A Value names
// the list it was made from in its member `list`, a copy: while the copy is
// held the store cannot change its list in place (a change gives it a list of
// its own), so a list that is still the same list holds the same records and
// the value is never stale. Kept in a DerivedLists slot, so the pages over one
// store share it and another store's pages never see it.
#include "models/record_list.h"

#include <QList>
#include <memory>

// Whether `a` and `b` are copies of one list that neither changed since.
template <typename T> bool sameList(const RecordList<T> &a, const RecordList<T> &b) { return a.isSharedWith(b); }
template <typename T> bool sameList(const QList<T> &a, const QList<T> &b) {
  return a.size() == b.size() && a.constData() == b.constData();
}

template <typename Value> class LastMade {
public:
  // The value last made when it was made from `list`, else `make()` (which
  // sets the value's `list` to `list`), kept for the next ask.
  template <typename List, typename Make> const std::shared_ptr<const Value> &get(const List &list, Make make) {
    if (!m_value || !sameList(m_value->list, list)) m_value = make();
    return m_value;
  }

private:
  std::shared_ptr<const Value> m_value;
};
