#pragma once
// The coercion rules of models/json.h written once, for any JSON value type
// that answers a few questions (its kind, its scalar, a key, its elements).
// Records read through these templates, so a record read from the program's
// own tree (JsonRef) and one read straight from a fast parser's document
// (models/fast_json.h) follow the same rules by construction.
//
// A value type V offers:
//   JsonKind kind();  bool boolean();  qint64 integer();  quint64 unsignedInteger();
//   double decimal();  double number() (any numeric kind as a double);
//   QString text() (kind text);  QString displayForm() (lists and objects);
//   V at(key) (null when absent or not an object);  bool contains(key);
//   begin()/end() over the elements of a list (empty otherwise), size() their count;
//   Json toJson() (the value as the program's own tree);  static V emptyObject().
// fieldsOf(v) gives the value itself or an indexed view of an object's keys
// with the same at()/contains(); readers look keys up through it.
#include "models/json.h"
#include "models/number_text.h"
#include "models/text_util.h"

#include <cmath>
#include <concepts>
#include <limits>
#include <cstdint>

enum class JsonKind : std::uint8_t { null, boolean, integer, unsignedInteger, decimal, text, list, object };

template <typename V>
concept JsonValueView = requires(const V &v) {
  { v.kind() } -> std::same_as<JsonKind>;
  {v.at(std::string_view())};
};

// The program's own tree, seen through the value interface. Holds a pointer:
// the tree must outlive it.
class JsonRef {
public:
  JsonRef() : m_p(&nullValue()) {}
  JsonRef(const Json &j) : m_p(&j) {} // NOLINT: implicit on purpose
  JsonKind kind() const {
    switch (m_p->type()) {
    case Json::value_t::boolean: return JsonKind::boolean;
    case Json::value_t::number_integer: return JsonKind::integer;
    case Json::value_t::number_unsigned: return JsonKind::unsignedInteger;
    case Json::value_t::number_float: return JsonKind::decimal;
    case Json::value_t::string: return JsonKind::text;
    case Json::value_t::array: return JsonKind::list;
    case Json::value_t::object: return JsonKind::object;
    default: return JsonKind::null;
    }
  }
  bool is_null() const { return m_p->is_null(); }
  bool is_object() const { return m_p->is_object(); }
  bool is_array() const { return m_p->is_array(); }
  bool boolean() const { return m_p->get<bool>(); }
  qint64 integer() const { return m_p->get<std::int64_t>(); }
  quint64 unsignedInteger() const { return m_p->get<std::uint64_t>(); }
  double decimal() const { return m_p->get<double>(); }
  double number() const { return m_p->get<double>(); }
  QString text() const { return QString::fromStdString(m_p->get_ref<const std::string &>()); }
  QString displayForm() const { return QString::fromUtf8(dumpJson(*m_p)); }
  JsonRef at(std::string_view key) const { return JsonRef(jsonAt(*m_p, key)); }
  bool contains(std::string_view key) const { return m_p->is_object() && m_p->find(key) != m_p->end(); }
  Json toJson() const { return *m_p; }
  const Json &json() const { return *m_p; }
  static JsonRef emptyObject() {
    static const Json empty = Json::object();
    return JsonRef(empty);
  }

  class iterator {
  public:
    explicit iterator(Json::const_iterator it) : m_it(it) {}
    JsonRef operator*() const { return JsonRef(*m_it); }
    iterator &operator++() {
      ++m_it;
      return *this;
    }
    bool operator!=(const iterator &o) const { return m_it != o.m_it; }

  private:
    Json::const_iterator m_it;
  };
  qsizetype size() const { return m_p->is_array() ? qsizetype(m_p->size()) : 0; }
  iterator begin() const { return iterator(m_p->is_array() ? m_p->cbegin() : emptyList().cbegin()); }
  iterator end() const { return iterator(m_p->is_array() ? m_p->cend() : emptyList().cend()); }

private:
  static const Json &nullValue() {
    static const Json none = nullptr;
    return none;
  }
  static const Json &emptyList() {
    static const Json empty = Json::array();
    return empty;
  }
  const Json *m_p;
};

inline JsonRef fieldsOf(const JsonRef &v) { return v; }

// Strict 64-bit integer grammar of asInt: optional sign, then decimal digits
// or 0x and hexadecimal digits, nothing else; nothing when out of range.
std::optional<qint64> jsonParseInteger(const QString &text);

namespace jsonrules {

template <JsonValueView V> QString textForm(const V &v) {
  switch (v.kind()) {
  case JsonKind::null: return QStringLiteral("null");
  case JsonKind::text: return v.text();
  case JsonKind::boolean: return v.boolean() ? QStringLiteral("true") : QStringLiteral("false");
  case JsonKind::integer: return QString::number(v.integer());
  case JsonKind::unsignedInteger: return QString::number(v.unsignedInteger());
  case JsonKind::decimal: return NumberText::shortest(v.decimal());
  default: return v.displayForm();
  }
}

inline bool isNumber(JsonKind k) {
  return k == JsonKind::integer || k == JsonKind::unsignedInteger || k == JsonKind::decimal;
}

template <JsonValueView V> QString asStr(const V &v, const QString &fallback) {
  if (v.kind() == JsonKind::null) return fallback;
  return textForm(v);
}

template <JsonValueView V> std::optional<QString> asNullableStr(const V &v) {
  if (v.kind() == JsonKind::null) return std::nullopt;
  QString s = textForm(v);
  if (s.isEmpty()) return std::nullopt;
  return s;
}

template <JsonValueView V> qint64 asInt(const V &v, qint64 fallback) {
  switch (v.kind()) {
  case JsonKind::null: return fallback;
  case JsonKind::integer: return v.integer();
  case JsonKind::unsignedInteger: {
    const quint64 u = v.unsignedInteger();
    if (u > quint64(std::numeric_limits<qint64>::max())) return fallback;
    return qint64(u);
  }
  case JsonKind::decimal: {
    const double d = v.decimal();
    // Not finite or beyond 64 bits: no meaningful integer, use the fall-back.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return fallback;
    return qint64(std::trunc(d));
  }
  default: {
    const auto parsed = jsonParseInteger(unicodeTrim(textForm(v)));
    return parsed ? *parsed : fallback;
  }
  }
}

template <JsonValueView V> std::optional<qint64> asNullableInt(const V &v) {
  if (v.kind() == JsonKind::null) return std::nullopt;
  return jsonrules::asInt(v, 0);
}

template <JsonValueView V> double asDouble(const V &v, double fallback) {
  const JsonKind k = v.kind();
  if (k == JsonKind::null) return fallback;
  if (isNumber(k)) return v.number();
  const auto parsed = NumberText::parseDecimal(unicodeTrim(textForm(v)));
  return parsed ? *parsed : fallback;
}

template <JsonValueView V> bool asBool(const V &v, bool fallback) {
  const JsonKind k = v.kind();
  if (k == JsonKind::null) return fallback;
  if (k == JsonKind::boolean) return v.boolean();
  if (isNumber(k)) return v.number() != 0.0;
  const QString t = unicodeTrim(textForm(v)).toLower();
  if (t == u"true" || t == u"1" || t == u"yes") return true;
  if (t == u"false" || t == u"0" || t == u"no") return false;
  return fallback;
}

// The value itself when it is an object, else an empty object; never a copy.
template <JsonValueView V> V asMap(const V &v) { return v.kind() == JsonKind::object ? v : V::emptyObject(); }

} // namespace jsonrules

// The same names as the Json overloads of models/json.h, for any value type.
template <JsonValueView V> QString jsonTextForm(const V &v) { return jsonrules::textForm(v); }
template <JsonValueView V> QString asStr(const V &v, const QString &fallback = QString()) {
  return jsonrules::asStr(v, fallback);
}
template <JsonValueView V> std::optional<QString> asNullableStr(const V &v) { return jsonrules::asNullableStr(v); }
template <JsonValueView V> qint64 asInt(const V &v, qint64 fallback = 0) { return jsonrules::asInt(v, fallback); }
template <JsonValueView V> std::optional<qint64> asNullableInt(const V &v) { return jsonrules::asNullableInt(v); }
template <JsonValueView V> double asDouble(const V &v, double fallback = 0.0) {
  return jsonrules::asDouble(v, fallback);
}
template <JsonValueView V> bool asBool(const V &v, bool fallback = false) { return jsonrules::asBool(v, fallback); }
template <JsonValueView V> V asMap(const V &v) { return jsonrules::asMap(v); }
// Looks a key up in a value or in an indexed view of an object's keys.
template <typename O>
requires requires(const O &o) { o.at(std::string_view()).kind(); }
auto jsonAt(const O &o, std::string_view key) { return o.at(key); }
// The value as the program's own tree (for records that keep raw JSON).
inline Json jsonCopy(const JsonRef &v) { return v.json(); }
template <JsonValueView V> Json jsonCopy(const V &v) { return v.toJson(); }
