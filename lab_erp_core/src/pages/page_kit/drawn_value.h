#pragma once
// DrawnValue<T>: what a page last drew from, so a refresh redraws only what
// changed. `update(now)` keeps `now` and says whether it differs from what
// was drawn (always true the first time). For the store's lists the compare
// is cheap while nothing changed: QList::operator== returns at once when both
// lists share their data, as they do until the store replaces the list.
//
//   if (m_drawnRows.update(m_state.rows(m_store.doctors()))) m_table->setRows(m_drawnRows.value());
#include <optional>
#include <utility>

template <typename T> class DrawnValue {
public:
  bool update(T now) {
    if (m_value && *m_value == now) return false;
    m_value = std::move(now);
    return true;
  }
  bool hasValue() const { return m_value.has_value(); }
  const T &value() const { return *m_value; }
  // Forgets what was drawn: the next update redraws.
  void reset() { m_value.reset(); }

private:
  std::optional<T> m_value;
};
