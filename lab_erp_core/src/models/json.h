#pragma once
// JSON type of the whole program and the lenient coercion helpers every reader
// uses. Readers never throw: unusable values become the fall-back.
#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

using Json = nlohmann::ordered_json;

// The value under `key`, or a null value when `obj` is not an object or lacks
// the key. Never inserts.
const Json &jsonAt(const Json &obj, std::string_view key);
// True when `obj` is an object holding `key` with a non-null value.
bool jsonHas(const Json &obj, std::string_view key);

// Text form of a JSON value (what asStr gives for non-null values).
QString jsonTextForm(const Json &value);

QString asStr(const Json &value, const QString &fallback = QString());
std::optional<QString> asNullableStr(const Json &value);
qint64 asInt(const Json &value, qint64 fallback = 0);
std::optional<qint64> asNullableInt(const Json &value);
double asDouble(const Json &value, double fallback = 0.0);
bool asBool(const Json &value, bool fallback = false);
Json asMap(const Json &value);

// Conversions between our text type and the JSON library's UTF-8 strings.
inline Json jsonText(const QString &s) { return Json(s.toStdString()); }
inline Json jsonNullableText(const std::optional<QString> &s) { return s ? Json(s->toStdString()) : Json(nullptr); }
inline Json jsonNullableInt(const std::optional<qint64> &v) { return v ? Json(*v) : Json(nullptr); }
Json jsonTextList(const QStringList &list);

// Parse / dump helpers. parseJson returns null on malformed input; dumpJson
// replaces invalid UTF-8 instead of throwing.
Json parseJson(const QByteArray &bytes);
QByteArray dumpJson(const Json &value, int indent = -1);

// Integer test that accepts both of the library's integer kinds.
inline bool jsonIsInteger(const Json &v) { return v.is_number_integer(); }
