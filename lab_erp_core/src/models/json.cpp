/*
 * Gives the program's JSON tree its basic operations: parsing and writing text, looking up keys,
 * and converting values to Qt and number types. Failures come back as values instead of
 * exceptions: unreadable text and missing keys both end as JSON null, which the conversion
 * functions then take with their fallbacks. The conversions wrap the tree in JsonRef and leave the
 * decisions to the rules in jsonrules, so a change of rule belongs there.
 */
#include "models/json.h"

#include "models/json_view.h"

#include <cmath>
#include <limits>

namespace {
// One shared null that lives as long as the program, so jsonAt() can return a reference even when
// there is nothing to refer to.
const Json &nullJson() {
  static const Json n = nullptr;
  return n;
}
} // namespace

// Takes an optional sign, then decimal digits or 0x and hex digits, and the whole text must fit
// that form: "-0x10" gives -16, while "", "+", "0x", "12.0" and " 7" give nothing.
std::optional<qint64> jsonParseInteger(const QString &text) {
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
  const unsigned long long limit = neg ? static_cast<unsigned long long>(std::numeric_limits<qint64>::max()) + 1ULL
                                       : static_cast<unsigned long long>(std::numeric_limits<qint64>::max());
  unsigned long long mag = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return std::nullopt;
    // Tests before multiplying, so the magnitude never passes the limit. For a positive number
    // ending in ...5807, the last step has mag 922337203685477580 and d 7, and (limit - 7) / 10
    // equals mag, so it passes. With d 8 the quotient is one smaller and the text is refused.
    if (mag > (limit - static_cast<unsigned long long>(d)) / static_cast<unsigned long long>(base)) return std::nullopt;
    mag = mag * static_cast<unsigned long long>(base) + static_cast<unsigned long long>(d);
  }
  if (neg) {
    // The lowest value has a magnitude one above the largest positive qint64, so it cannot be made
    // by negating a positive one and is returned directly.
    if (mag == limit) return std::numeric_limits<qint64>::min();
    return -static_cast<qint64>(mag);
  }
  return static_cast<qint64>(mag);
}

// Something that is no object answers like an object without the key, so look-ups can be chained
// without checks. The reference points into `obj` when the key is found, so it must not be kept
// past `obj` or past a change to it.
const Json &jsonAt(const Json &obj, std::string_view key) {
  if (!obj.is_object()) return nullJson();
  auto it = obj.find(key);
  return it == obj.end() ? nullJson() : *it;
}

// A key that is present with the value null counts as not there.
bool jsonHas(const Json &obj, std::string_view key) { return !jsonAt(obj, key).is_null(); }

// The Json forms are the shared rules applied to the program's own tree.
QString jsonTextForm(const Json &v) { return jsonrules::textForm(JsonRef(v)); }
QString asStr(const Json &value, const QString &fallback) { return jsonrules::asStr(JsonRef(value), fallback); }
std::optional<QString> asNullableStr(const Json &value) { return jsonrules::asNullableStr(JsonRef(value)); }
qint64 asInt(const Json &value, qint64 fallback) { return jsonrules::asInt(JsonRef(value), fallback); }
std::optional<qint64> asNullableInt(const Json &value) { return jsonrules::asNullableInt(JsonRef(value)); }
double asDouble(const Json &value, double fallback) { return jsonrules::asDouble(JsonRef(value), fallback); }
bool asBool(const Json &value, bool fallback) { return jsonrules::asBool(JsonRef(value), fallback); }

// Returns a copy, or an empty object for any other kind of value, so the caller can always treat
// the result as an object.
Json asMap(const Json &value) {
  if (value.is_object()) return value;
  return Json::object();
}

Json jsonTextList(const QStringList &list) {
  // Starting from an explicit array makes an empty list come out as [] and not null.
  Json arr = Json::array();
  for (const auto &s : list) arr.push_back(s.toStdString());
  return arr;
}

Json parseJson(const QByteArray &bytes) {
  // The last argument turns exceptions off, so malformed or empty text yields a discarded value.
  // That is turned into null below, which callers cannot tell from a text that says null.
  Json j = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
  if (j.is_discarded()) return Json();
  return j;
}

QByteArray dumpJson(const Json &value, int indent) {
  // With `replace`, bytes that are not valid UTF-8 are written as the replacement character; the
  // library's default would throw. The `false` leaves non-ASCII letters as they are instead of
  // escaping them, and a negative indent gives the compact form on one line.
  const std::string s = value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}
