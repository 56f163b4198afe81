#pragma once
// DerivedLists: what page logic works out from the store's lists (lower-cased
// search texts, indexes, counts), kept for as long as the list it was made
// from is the one the store holds, and shared by every page over that store.
//
// The shell builds every page anew on each visit, so a value a page kept for
// itself would be made again each time; kept for the whole program, one
// store's values would reach another store's pages (two stores in a test, a
// second sign-in). So one DerivedLists lives beside each store, the shell's
// (or a test's), and is handed to the pages it builds; each page keeps its
// values in a slot of its own type, and each value names the list it was made
// from (a copy of it, so the store's list cannot change in place while the
// value is held: a change gives the store a list of its own).
//
// Used from the UI thread only; MadeAhead builds on workers read nothing here.
#include <QtGlobal>

#include <memory>
#include <typeindex>
#include <unordered_map>

class DerivedLists {
public:
  DerivedLists() = default;
  Q_DISABLE_COPY_MOVE(DerivedLists)

  // The one slot of type `Slot`, made (value-initialised) on first use.
  template <typename Slot> Slot &slot() {
    std::shared_ptr<void> &held = m_slots[std::type_index(typeid(Slot))];
    if (!held) held = std::make_shared<Slot>();
    return *static_cast<Slot *>(held.get());
  }

private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> m_slots;
};
