#include "models/json.h"

#include "models/number_text.h"
#include "models/text_util.h"

#include <cmath>
#include <limits>

namespace {
const Json &nullJson() {
  static const Json n = nullptr;
  return n;
}

// Strict 64-bit integer grammar: optional sign, then decimal digits or 0x and
// hexadecimal digits, nothing else. Out-of-range values give nothing.
std::optional<qint64> parseInteger(const QString &text) {
  const std::string s = text.toStdString();
  size_t i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    neg = s[i] == '-';
    ++i;
  }
  int base = 10;
  if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i >= s.size()) return std::nullopt;
  // Accumulate the magnitude as unsigned so no step can overflow silently.
  const unsigned long long limit =
      neg ? static_cast<unsigned long long>(std::numeric_limits<qint64>::max()) + 1ULL
          : static_cast<unsigned long long>(std::numeric_limits<qint64>::max());
  unsigned long long mag = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    if (mag > (limit - static_cast<unsigned long long>(d)) / static_cast<unsigned long long>(base))
      return std::nullopt;
    mag = mag * static_cast<unsigned long long>(base) + static_cast<unsigned long long>(d);
  }
  if (neg) {
    if (mag == limit) return std::numeric_limits<qint64>::min();
    return -static_cast<qint64>(mag);
  }
  return static_cast<qint64>(mag);
}
} // namespace

const Json &jsonAt(const Json &obj, std::string_view key) {
  if (!obj.is_object()) return nullJson();
  auto it = obj.find(key);
  return it == obj.end() ? nullJson() : *it;
}

bool jsonHas(const Json &obj, std::string_view key) { return !jsonAt(obj, key).is_null(); }

QString jsonTextForm(const Json &v) {
  switch (v.type()) {
  case Json::value_t::null: return QStringLiteral("null");
  case Json::value_t::string: return QString::fromStdString(v.get_ref<const std::string &>());
  case Json::value_t::boolean: return v.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
  case Json::value_t::number_integer: return QString::number(v.get<std::int64_t>());
  case Json::value_t::number_unsigned: return QString::number(v.get<std::uint64_t>());
  case Json::value_t::number_float: return NumberText::shortest(v.get<double>());
  default: return QString::fromUtf8(dumpJson(v));
  }
}

QString asStr(const Json &value, const QString &fallback) {
  if (value.is_null()) return fallback;
  return jsonTextForm(value);
}

std::optional<QString> asNullableStr(const Json &value) {
  if (value.is_null()) return std::nullopt;
  QString s = jsonTextForm(value);
  if (s.isEmpty()) return std::nullopt;
  return s;
}

qint64 asInt(const Json &value, qint64 fallback) {
  if (value.is_null()) return fallback;
  if (value.is_number_integer()) {
    if (value.is_number_unsigned()) {
      const auto u = value.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return fallback;
      return static_cast<qint64>(u);
    }
    return value.get<std::int64_t>();
  }
  if (value.is_number_float()) {
    const double d = value.get<double>();
    // Not finite or beyond 64 bits: no meaningful integer, use the fall-back.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return fallback;
    return static_cast<qint64>(std::trunc(d));
  }
  auto parsed = parseInteger(unicodeTrim(jsonTextForm(value)));
  return parsed ? *parsed : fallback;
}

std::optional<qint64> asNullableInt(const Json &value) {
  if (value.is_null()) return std::nullopt;
  return asInt(value, 0);
}

double asDouble(const Json &value, double fallback) {
  if (value.is_null()) return fallback;
  if (value.is_number()) return value.get<double>();
  auto parsed = NumberText::parseDecimal(unicodeTrim(jsonTextForm(value)));
  return parsed ? *parsed : fallback;
}

bool asBool(const Json &value, bool fallback) {
  if (value.is_null()) return fallback;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0.0;
  const QString t = unicodeTrim(jsonTextForm(value)).toLower();
  if (t == u"true" || t == u"1" || t == u"yes") return true;
  if (t == u"false" || t == u"0" || t == u"no") return false;
  return fallback;
}

Json asMap(const Json &value) {
  if (value.is_object()) return value;
  return Json::object();
}

Json jsonTextList(const QStringList &list) {
  Json arr = Json::array();
  for (const auto &s : list) arr.push_back(s.toStdString());
  return arr;
}

Json parseJson(const QByteArray &bytes) {
  Json j = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (j.is_discarded()) return Json();
  return j;
}

QByteArray dumpJson(const Json &value, int indent) {
  const std::string s = value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}
