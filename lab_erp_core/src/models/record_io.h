#pragma once
// Small reading and writing steps shared by the record readers and writers.
#include "models/json.h"
#include "models/json_view.h"
#include "models/record_error.h"

#include <QList>
#include <optional>

namespace recordio {

// Writes the key only when the value is set ("when set" keys).
inline void putWhenSet(Json &j, const char *key, const std::optional<QString> &v) {
  if (v) j[key] = jsonText(*v);
}
inline void putWhenSet(Json &j, const char *key, const std::optional<qint64> &v) {
  if (v) j[key] = *v;
}

// A nested value that is not an object counts as absent: looking keys up in
// the null this returns gives null.
inline const Json &nestedObject(const Json &j, std::string_view key) {
  static const Json none = nullptr;
  const Json &v = jsonAt(j, key);
  return v.is_object() ? v : none;
}
template <typename O> auto nestedObject(const O &j, std::string_view key) {
  auto v = jsonAt(j, key);
  return v.kind() == JsonKind::object ? v : decltype(v)();
}

// A list of records: every element read through asMap, so a non-object
// element is a record of defaults; a value that is not a list is no records.
template <typename T, typename V> QList<T> lenientList(const V &value) {
  QList<T> out;
  if (value.kind() != JsonKind::list) return out;
  // The exact size up front: a list grown one by one keeps up to twice the
  // room it needs, for every record that holds one.
  out.reserve(value.size());
  for (const auto e : value) out.append(T::read(asMap(e)));
  return out;
}
template <typename T> QList<T> lenientList(const Json &value) { return lenientList<T>(JsonRef(value)); }

// The strict form: null or missing is no records, a list is read as above,
// anything else is a format error.
template <typename T, typename V> QList<T> strictList(const V &value, const char *key) {
  if (value.kind() == JsonKind::null) return {};
  if (value.kind() != JsonKind::list)
    throw RecordFormatError(QStringLiteral("%1 must be a list").arg(QString::fromLatin1(key)));
  return lenientList<T>(value);
}
template <typename T> QList<T> strictList(const Json &value, const char *key) {
  return strictList<T>(JsonRef(value), key);
}

template <typename T> Json writeList(const QList<T> &list) {
  Json out = Json::array();
  for (const auto &r : list) out.push_back(r.toJson());
  return out;
}

} // namespace recordio
