#pragma once
// SharedRecord<T>: an optional record held through one shared, immutable
// copy.
//
// A report carries its own copy of its patient, nearly always the very
// patient the patients list holds. As std::optional<PatientModel> that copy
// is some 650 bytes inside every report, set or not; a year's reports carried
// tens of megabytes of them. Here an absent record is a null pointer and a
// set one a shared pointer, which a reader can point at the list's own record
// (share()), so a report and the list hold one patient between them.
//
// It reads as std::optional<T> does (has_value, bool, *, ->, value, value_or,
// reset, emplace, ==) and converts to and from it. Changing the record
// through * or -> gives this holder a copy of its own first, so a shared
// record is never changed under another holder.
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

template <typename T> class SharedRecord {
public:
  SharedRecord() noexcept = default;
  SharedRecord(std::nullopt_t) noexcept {}
  SharedRecord(const T &record) : m_record(std::make_shared<T>(record)) {}
  SharedRecord(T &&record) : m_record(std::make_shared<T>(std::move(record))) {}
  SharedRecord(const std::optional<T> &record) : m_record(record ? std::make_shared<T>(*record) : nullptr) {}
  SharedRecord(std::optional<T> &&record) : m_record(record ? std::make_shared<T>(std::move(*record)) : nullptr) {}

  // Holds `record` itself, shared with whoever else holds it.
  static SharedRecord share(std::shared_ptr<const T> record) {
    SharedRecord out;
    out.m_record = std::move(record);
    out.m_made = false;
    return out;
  }

  bool has_value() const noexcept { return m_record != nullptr; }
  explicit operator bool() const noexcept { return m_record != nullptr; }

  const T &operator*() const noexcept { return *m_record; }
  T &operator*() { return own(); }
  const T *operator->() const noexcept { return m_record.get(); }
  T *operator->() { return &own(); }
  const T &value() const {
    if (!m_record) throw std::bad_optional_access();
    return *m_record;
  }
  template <typename U> T value_or(U &&fallback) const { return m_record ? *m_record : T(std::forward<U>(fallback)); }
  void reset() noexcept {
    m_record.reset();
    m_made = true;
  }
  template <typename... A> T &emplace(A &&...args) {
    m_record = std::make_shared<T>(std::forward<A>(args)...);
    m_made = true;
    return own();
  }

  operator std::optional<T>() const { return m_record ? std::optional<T>(*m_record) : std::nullopt; }
  std::optional<T> toOptional() const { return *this; }
  // The shared copy itself (null when absent).
  const std::shared_ptr<const T> &shared() const noexcept { return m_record; }

  friend bool operator==(const SharedRecord &a, const SharedRecord &b) {
    if (a.m_record == b.m_record) return true;
    if (!a.m_record || !b.m_record) return false;
    return *a.m_record == *b.m_record;
  }
  friend bool operator==(const SharedRecord &a, std::nullopt_t) noexcept { return !a.m_record; }
  friend bool operator==(const SharedRecord &a, const T &b) { return a.m_record && *a.m_record == b; }
  friend bool operator==(const SharedRecord &a, const std::optional<T> &b) {
    return a.m_record ? (b && *a.m_record == *b) : !b;
  }

private:
  // The record, made this holder's own when another holds it too or when it
  // was shared in from outside (made const there).
  T &own() {
    if (!m_made || m_record.use_count() != 1) {
      m_record = std::make_shared<T>(*m_record);
      m_made = true;
    }
    // Made here as a T, and held by no one else: no one sees the change.
    return const_cast<T &>(*m_record);
  }

  std::shared_ptr<const T> m_record;
  // Whether the record was made by a SharedRecord (not shared in).
  bool m_made = true;
};
