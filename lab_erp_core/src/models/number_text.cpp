/*
 * Turns doubles into text and typed text into doubles. Fixed-place output, the grouped and
 * currency forms included, goes through fixed, which rounds the magnitude as decimal digits and
 * puts the sign back afterwards; shortest takes its digits straight from std::to_chars. For input,
 * parseAmount removes grouping commas and calls parseFinite, which trims and calls parseDecimal,
 * so one grammar decides for all three.
 */
#include "models/number_text.h"

#include "models/text_util.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace NumberText {
namespace {

std::string toCharsFixed(double absValue, int precision) {
  // The largest double has 309 digits before the point, so 400 spare characters hold them and the
  // point.
  std::vector<char> buf(static_cast<size_t>(precision) + 400);
  auto res = std::to_chars(buf.data(), buf.data() + buf.size(), absValue, std::chars_format::fixed, precision);
  if (res.ec != std::errc()) {
    buf.resize(buf.size() * 4);
    res = std::to_chars(buf.data(), buf.data() + buf.size(), absValue, std::chars_format::fixed, precision);
  }
  return std::string(buf.data(), res.ptr);
}

// Rounds the non-negative decimal text `s` (digits, optional point) to
// `decimals` places, half away from zero, given the tail digits beyond.
std::string roundDigits(const std::string &s, int decimals, bool roundUp) {
  auto dot = s.find('.');
  std::string intPart = dot == std::string::npos ? s : s.substr(0, dot);
  std::string frac = dot == std::string::npos ? std::string() : s.substr(dot + 1);
  // Pads or cuts to the wanted places, so the point can be left out while carrying and put back by
  // counting from the end.
  frac.resize(static_cast<size_t>(decimals), '0');
  std::string digits = intPart + frac;
  if (roundUp) {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0) {
      if (digits[static_cast<size_t>(i)] == '9') {
        digits[static_cast<size_t>(i)] = '0';
        --i;
      } else {
        ++digits[static_cast<size_t>(i)];
        break;
      }
    }
    // The carry ran through every digit: 9.99 rounded up goes from "999" to "000", becomes "1000"
    // here and comes out as "10.00".
    if (i < 0) digits.insert(digits.begin(), '1');
  }
  const size_t intLen = digits.size() - static_cast<size_t>(decimals);
  std::string out = digits.substr(0, intLen);
  if (decimals > 0) out += "." + digits.substr(intLen);
  return out;
}

std::string fixedAbs(double a, int decimals) {
  // Fast path: 20 guard digits, correctly rounded. Only an exact "5000..."
  // tail is ambiguous; then use the exact expansion (a double's expansion is
  // finite, at most 1074 fraction digits).
  constexpr int guard = 20;
  std::string s = toCharsFixed(a, decimals + guard);
  auto dot = s.find('.');
  std::string tail = s.substr(dot + 1 + static_cast<size_t>(decimals));
  bool up;
  const std::string half = "5" + std::string(guard - 1, '0');
  // 0.125 at 2 places has exactly this tail; its exact expansion has 5 as the next digit, so it
  // gives 0.13. A value just under the tie can round to the same tail, but its exact digit is 4
  // and it goes down.
  if (tail == half) {
    std::string exact = toCharsFixed(a, 1100);
    auto d2 = exact.find('.');
    up = exact[d2 + 1 + static_cast<size_t>(decimals)] >= '5';
    return roundDigits(exact.substr(0, d2 + 1 + static_cast<size_t>(decimals)), decimals, up);
  }
  // Both strings have 20 digits, so comparing them as text orders them as numbers.
  up = tail > half;
  return roundDigits(s.substr(0, dot + 1 + static_cast<size_t>(decimals)), decimals, up);
}

QString nonFinite(double v) {
  if (std::isnan(v)) return QStringLiteral("NaN");
  return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
}

bool allZeroDigits(const std::string &s) {
  for (char c : s)
    if (c >= '1' && c <= '9') return false;
  return true;
}

// Needs a digit before or after the point: ".5" and "5." pass, "." and "1e" do not. It also keeps
// out "inf" and "nan", which std::from_chars would accept.
bool validDecimalGrammar(const std::string &s) {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t intDigits = 0, fracDigits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++intDigits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++fracDigits;
  }
  if (intDigits + fracDigits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == n;
}

} // namespace

QString shortest(double v) {
  if (!std::isfinite(v)) return nonFinite(v);
  // Zero would otherwise fall under the 1e-6 limit below and come out in exponent form.
  if (v == 0) return std::signbit(v) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
  char buf[64];
  // Scientific form separates digits from magnitude: 1234.5 gives digits "12345" and exponent 3,
  // so four digits go before the point.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  const bool neg = sci[0] == '-';
  if (neg) sci.erase(0, 1);
  const auto ePos = sci.find('e');
  std::string mant = sci.substr(0, ePos);
  const int exp = std::stoi(sci.substr(ePos + 1));
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;
  const double a = std::fabs(v);
  std::string out;
  if (a >= 1e21 || a < 1e-6) {
    out = digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exp >= 0 ? "e+" : "e-";
    out += std::to_string(std::abs(exp));
  } else if (exp >= 0) {
    const size_t intLen = static_cast<size_t>(exp) + 1;
    if (digits.size() <= intLen) {
      out = digits + std::string(intLen - digits.size(), '0') + ".0";
    } else {
      out = digits.substr(0, intLen) + "." + digits.substr(intLen);
    }
  } else {
    // 0.00012 has digits "12" and exponent -4, hence three zeros after the point.
    out = "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
  }
  if (neg) out.insert(out.begin(), '-');
  return QString::fromStdString(out);
}

QString fixed(double v, int decimals) {
  if (!std::isfinite(v)) return nonFinite(v);
  if (decimals < 0) decimals = 0;
  std::string s = fixedAbs(std::fabs(v), decimals);
  // The sign is decided after rounding: -0.004 at 2 places is "0.00" and gets no minus.
  if (std::signbit(v) && !allZeroDigits(s)) s.insert(s.begin(), '-');
  return QString::fromStdString(s);
}

QString groupedFixed(double v, int decimals) {
  QString s = fixed(v, decimals);
  if (!std::isfinite(v)) return s;
  const bool neg = s.startsWith(QLatin1Char('-'));
  // With the minus left in, -123456 would be grouped as "-,123,456".
  if (neg) s.remove(0, 1);
  qsizetype dot = s.indexOf(QLatin1Char('.'));
  if (dot < 0) dot = s.size();
  // Working from the right keeps the remaining positions valid: 1234567 gets commas at 4, then at
  // 1.
  for (qsizetype i = dot - 3; i > 0; i -= 3) s.insert(i, QLatin1Char(','));
  return neg ? QStringLiteral("-") + s : s;
}

bool isWhole(double v) { return std::isfinite(v) && v == std::trunc(v); }

// Wholeness is tested before rounding, so at 2 places 3 gives "3" but 2.999 gives "3.00".
QString wholeOrFixed(double v, int decimals) { return fixed(v, isWhole(v) ? 0 : decimals); }

QString whole(double v) { return fixed(v, 0); }

QString editableAmount(double v) { return wholeOrFixed(v, 2); }

QString plain(double v) {
  if (!std::isfinite(v)) return nonFinite(v);
  // fixed avoids the ".0" and the exponent form that shortest gives whole numbers.
  return isWhole(v) ? fixed(v, 0) : shortest(v);
}

QString currency(const QString &symbol, double amount, int decimals, bool grouped) {
  return symbol + (grouped ? groupedFixed(amount, decimals) : fixed(amount, decimals));
}

std::optional<double> parseDecimal(const QString &trimmedText) {
  const std::string s = trimmedText.toStdString();
  if (!validDecimalGrammar(s)) return std::nullopt;
  const char *first = s.data();
  const char *last = s.data() + s.size();
  bool neg = false;
  // std::from_chars takes no leading plus, so the sign is handled here. The grammar check has
  // already ruled out empty text.
  if (*first == '+' || *first == '-') {
    neg = *first == '-';
    ++first;
  }
  double value = 0;
  auto res = std::from_chars(first, last, value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: decide by the exponent's sign relative to the
    // mantissa. A literal like 1e999 overflows; 1e-999 underflows.
    const auto ePos = s.find_first_of("eE");
    const bool negExp = ePos != std::string::npos && ePos + 1 < s.size() && s[ePos + 1] == '-';
    value = negExp ? 0.0 : HUGE_VAL;
  } else if (res.ec != std::errc() || res.ptr != last) {
    return std::nullopt;
  }
  return neg ? -value : value;
}

std::optional<double> parseFinite(const QString &text) {
  auto v = parseDecimal(unicodeTrim(text));
  // Refuses the infinity parseDecimal gives for "1e999"; "1e-999" passes as 0.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::optional<double> parseAmount(const QString &text) {
  const QString t = unicodeTrim(text);
  if (!t.contains(QLatin1Char(','))) return parseFinite(t);
  // Commas only in the whole part, each between two digits.
  qsizetype end = t.size();
  for (qsizetype i = 0; i < t.size(); ++i)
    if (!t.at(i).isDigit() && t.at(i) != QLatin1Char(',') &&
        !(i == 0 && (t.at(i) == QLatin1Char('-') || t.at(i) == QLatin1Char('+')))) {
      // The whole part ends here: in "1.000,5" that is index 1, so the later comma is refused.
      end = i;
      break;
    }
  QString plain;
  plain.reserve(t.size());
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t.at(i) != QLatin1Char(',')) {
      plain += t.at(i);
      continue;
    }
    // Group length is not tested, which lets both "1,000" and "1,00,000" through. isDigit also
    // accepts digits of other scripts, but parseFinite then rejects them.
    const bool between = i > 0 && i + 1 < end && t.at(i - 1).isDigit() && t.at(i + 1).isDigit();
    if (i >= end || !between) return std::nullopt;
  }
  return parseFinite(plain);
}

} // namespace NumberText
