#pragma once
// OptionalText: an optional QString held in one pointer.
//
// A report line names a dozen optional texts (catalogue name, code,
// descriptions, units, range, remarks...), most of them absent or the same
// few catalogue texts on every line. As std::optional<QString> each costs 32
// bytes, set or not, and a year's 800,000 lines carried some 300 MB of them.
// Here an absent text is a null pointer, and a set one points to a shared,
// reference-counted box holding the QString: copies of a line share their
// boxes, and lines read one after the other share the box of a text they hold
// in common (a pooled text of the reader, the same string data), so the
// common case costs 8 bytes a field.
//
// It reads as std::optional<QString> does (has_value, bool, *, ->, value,
// value_or, reset, ==) and converts to and from it. Changing the text through
// * or -> gives the field a box of its own first, so a shared box is never
// changed under another record.
#include <QString>
#include <atomic>
#include <optional>
#include <utility>

class OptionalText {
public:
  OptionalText() noexcept = default;
  OptionalText(std::nullopt_t) noexcept {}
  OptionalText(const QString &text) : m_box(boxFor(text)) {}
  OptionalText(QString &&text) : m_box(boxFor(std::move(text))) {}
  OptionalText(const char *text) : m_box(boxFor(QString::fromUtf8(text))) {}
  OptionalText(const std::optional<QString> &text) : m_box(text ? boxFor(*text) : nullptr) {}
  OptionalText(std::optional<QString> &&text) : m_box(text ? boxFor(std::move(*text)) : nullptr) {}
  OptionalText(const OptionalText &other) noexcept : m_box(other.m_box) { retain(m_box); }
  OptionalText(OptionalText &&other) noexcept : m_box(std::exchange(other.m_box, nullptr)) {}
  ~OptionalText() { release(m_box); }

  OptionalText &operator=(const OptionalText &other) noexcept {
    retain(other.m_box);
    release(std::exchange(m_box, other.m_box));
    return *this;
  }
  OptionalText &operator=(OptionalText &&other) noexcept {
    if (this != &other) release(std::exchange(m_box, std::exchange(other.m_box, nullptr)));
    return *this;
  }

  bool has_value() const noexcept { return m_box != nullptr; }
  explicit operator bool() const noexcept { return m_box != nullptr; }

  const QString &operator*() const noexcept { return m_box->text; }
  QString &operator*() { return own().text; }
  const QString *operator->() const noexcept { return &m_box->text; }
  QString *operator->() { return &own().text; }
  const QString &value() const {
    if (!m_box) throw std::bad_optional_access();
    return m_box->text;
  }
  QString value_or(const QString &fallback) const { return m_box ? m_box->text : fallback; }
  template <typename U> QString value_or(U &&fallback) const {
    return m_box ? m_box->text : QString(std::forward<U>(fallback));
  }
  void reset() noexcept { release(std::exchange(m_box, nullptr)); }
  template <typename... A> QString &emplace(A &&...args) {
    *this = OptionalText(QString(std::forward<A>(args)...));
    return m_box->text;
  }

  operator std::optional<QString>() const { return m_box ? std::optional<QString>(m_box->text) : std::nullopt; }
  std::optional<QString> toOptional() const { return *this; }

  friend bool operator==(const OptionalText &a, const OptionalText &b) {
    if (a.m_box == b.m_box) return true;
    if (!a.m_box || !b.m_box) return false;
    return a.m_box->text == b.m_box->text;
  }
  friend bool operator==(const OptionalText &a, std::nullopt_t) noexcept { return !a.m_box; }
  friend bool operator==(const OptionalText &a, const QString &b) { return a.m_box && a.m_box->text == b; }
  friend bool operator==(const OptionalText &a, const std::optional<QString> &b) {
    return a.m_box ? (b && a.m_box->text == *b) : !b;
  }
  friend bool operator==(const std::optional<QString> &a, const OptionalText &b) { return b == a; }

private:
  friend struct OptionalTextRecent;
  struct Box {
    std::atomic<int> ref{1};
    QString text;
  };
  static Box *boxFor(const QString &text);
  static Box *boxFor(QString &&text);
  static void retain(Box *box) noexcept {
    if (box) box->ref.fetch_add(1, std::memory_order_relaxed);
  }
  static void release(Box *box) noexcept {
    if (box && box->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) delete box;
  }
  // The box, made this field's own when another holds it too.
  Box &own();

  Box *m_box = nullptr;
};
