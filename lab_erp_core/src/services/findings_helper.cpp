#include "services/findings_helper.h"

#include "models/number_text.h"
#include "models/text_util.h"

#include <QLatin1String>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

// The three range forms, compiled once and shared. Each is anchored at the
// start of the trimmed range and ignores what follows its last number
// (units, remarks). Bounds are unsigned decimals; only "-" separates them.
const QRegularExpression &rangeRegex() {
  static const QRegularExpression re(
      QStringLiteral("^([<>]?)\\s*([0-9]+(?:\\.[0-9]+)?)\\s*-\\s*([0-9]+(?:\\.[0-9]+)?)"),
      QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

const QRegularExpression &lessRegex() {
  static const QRegularExpression re(QStringLiteral("^<\\s*=?\\s*([0-9]+(?:\\.[0-9]+)?)"),
                                     QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

const QRegularExpression &greaterRegex() {
  static const QRegularExpression re(QStringLiteral("^>\\s*=?\\s*([0-9]+(?:\\.[0-9]+)?)"),
                                     QRegularExpression::UseUnicodePropertiesOption);
  return re;
}

// A bound matched by one of the patterns: always plain digits, so it always
// reads; an absurdly long one reads as infinity and still compares soundly.
double boundValue(const QString &digits) { return NumberText::parseDecimal(digits).value_or(0.0); }

std::optional<double> readValue(const QString &text) { return NumberText::parseFinite(text); }

const char *lookup(std::span<const FindingsHelper::TextPair> table, const QString &key) {
  for (const auto &entry : table)
    if (key == QLatin1String(entry.key)) return entry.value;
  return nullptr;
}

int decimalsFor(const QString &a, const QString &b = QString()) {
  return a.contains(QLatin1Char('.')) || b.contains(QLatin1Char('.')) ? 1 : 0;
}

} // namespace

QString FindingsHelper::calcKeyForName(const QString &name) { return calcKeyForLowerName(unicodeTrim(name).toLower()); }

QString FindingsHelper::calcKeyForLowerName(const QString &lowerName) {
  for (const auto &rule : calcKeyRules()) {
    for (const char *exact : rule.exactNames)
      if (lowerName == QLatin1String(exact)) return QLatin1String(rule.key);
    if (rule.contains && lowerName.contains(QLatin1String(rule.contains))) {
      const bool excluded = std::any_of(rule.unlessContains.begin(), rule.unlessContains.end(),
                                        [&](const char *word) { return lowerName.contains(QLatin1String(word)); });
      if (!excluded) return QLatin1String(rule.key);
    }
  }
  return QString();
}

bool FindingsHelper::isAutoCalculatedName(const QString &name) {
  const QString key = calcKeyForName(name);
  if (key.isEmpty()) return false;
  const auto keys = autoCalculatedKeys();
  return std::any_of(keys.begin(), keys.end(), [&](const char *k) { return key == QLatin1String(k); });
}

bool FindingsHelper::isWidalItem(const DiagnosticReportItemModel &line) {
  const QLatin1String widal("widal");
  return line.testName.toLower().contains(widal) || line.testCode.value_or(QString()).toLower().contains(widal) ||
         line.category.value_or(QString()).toLower().contains(widal);
}

QString FindingsHelper::trimZeros(const QString &text) {
  // Drops a run of trailing zeros and a point left bare ("0.50" -> "0.5",
  // "4.0" -> "4"); a text without a point keeps its zeros ("170").
  if (!text.contains(QLatin1Char('.'))) return text;
  qsizetype end = text.size();
  while (end > 0 && text.at(end - 1) == QLatin1Char('0')) --end;
  if (end == text.size()) return text;
  if (end > 0 && text.at(end - 1) == QLatin1Char('.')) --end;
  return text.left(end);
}

QString FindingsHelper::resolveDefaultNormal(const DiagnosticReportItemModel &line) {
  const QString name = unicodeTrim(line.testName).toLower();
  if (!name.isEmpty())
    if (const char *v = lookup(defaultsByName(), name)) return QString::fromLatin1(v);

  const QString code = unicodeTrim(line.testCode.value_or(QString())).toUpper();
  if (!code.isEmpty())
    if (const char *v = lookup(defaultsByCode(), code)) return QString::fromLatin1(v);

  if (isWidalItem(line)) return QString();

  const QString range = unicodeTrim(line.referenceRange.value_or(QString()));
  if (range.isEmpty()) return QString();

  // A suggestion is only useful as a finite number; a bound too long to
  // read gives none rather than "Infinity".
  const auto finiteText = [](double v, int decimals) {
    return std::isfinite(v) ? NumberText::fixed(v, decimals) : QString();
  };

  if (const auto m = rangeRegex().match(range); m.hasMatch()) {
    const QString lo = m.captured(2), hi = m.captured(3);
    return finiteText((boundValue(lo) + boundValue(hi)) / 2, decimalsFor(lo, hi));
  }
  if (const auto m = lessRegex().match(range); m.hasMatch()) {
    const QString limit = m.captured(1);
    const double n = boundValue(limit);
    if (n > 1) return trimZeros(finiteText(0.85 * n, decimalsFor(limit)));
    return trimZeros(finiteText(0.5 * n, 2));
  }
  if (const auto m = greaterRegex().match(range); m.hasMatch()) {
    const QString limit = m.captured(1);
    return trimZeros(finiteText(1.25 * boundValue(limit), decimalsFor(limit)));
  }

  const QString lowerRange = range.toLower();
  for (const auto &kw : rangeKeywords())
    if (lowerRange.contains(QLatin1String(kw.key))) return QString::fromLatin1(kw.value);
  return QString();
}

QMap<qint64, QString> FindingsHelper::computeDerivedResults(const QList<DiagnosticReportItemModel> &lines,
                                                            const QHash<qint64, QString> &values,
                                                            const QSet<qint64> &manualIds) {
  // A later line with the same key replaces an earlier one.
  QHash<QString, const DiagnosticReportItemModel *> byKey;
  for (const auto &line : lines) {
    const QString key = calcKeyForName(line.testName);
    if (!key.isEmpty()) byKey.insert(key, &line);
  }
  const auto lineFor = [&](const char *key) { return byKey.value(QLatin1String(key), nullptr); };
  const auto V = [&](const char *key) -> std::optional<double> {
    const auto *line = lineFor(key);
    if (!line) return std::nullopt;
    const auto it = values.constFind(line->id);
    if (it == values.constEnd()) return std::nullopt;
    return readValue(*it);
  };

  QMap<qint64, QString> out;
  // Writes a derived text under the target line, when there is one. Inputs
  // are finite, but a product or quotient of extreme ones may not be; such a
  // result is no clinical value and is not written.
  const auto write = [&](const char *key, double value, int decimals) -> std::optional<QString> {
    const auto *line = lineFor(key);
    if (!line || !std::isfinite(value)) return std::nullopt;
    QString text = NumberText::fixed(value, decimals);
    out.insert(line->id, text);
    return text;
  };

  if (lineFor("bilirubin_indirect")) {
    const auto total = V("bilirubin_total"), direct = V("bilirubin_direct");
    if (total && direct) write("bilirubin_indirect", std::max(0.0, *total - *direct), 2);
  }

  if (lineFor("serum_globulin")) {
    const auto protein = V("total_protein"), albumin = V("serum_albumin");
    if (protein && albumin) {
      const double globulin = std::max(0.0, *protein - *albumin);
      if (write("serum_globulin", globulin, 2) && globulin > 0) write("ag_ratio", *albumin / globulin, 2);
    }
  }

  if (const auto tg = V("triglycerides")) write("vldl", *tg / 5, 0);

  {
    const auto chol = V("total_cholesterol"), hdl = V("hdl");
    if (chol && hdl && *hdl > 0) write("chol_hdl_ratio", *chol / *hdl, 1);
  }

  if (const auto urea = V("blood_urea")) write("bun", *urea / 2.14, 1);

  if (const auto a1c = V("hba1c")) write("eag", 28.7 * *a1c - 46.7, 0);

  const auto hb = V("cbc_hb");
  const auto rbc = V("cbc_rbc");
  // MCV and MCHC use the PCV as written (3 x 14.47 is used as 43.4), else
  // what is typed on the PCV line.
  std::optional<double> pcv;
  {
    const auto *pcvLine = lineFor("cbc_pcv");
    std::optional<QString> written;
    if (pcvLine && hb && *hb > 0 && !manualIds.contains(pcvLine->id)) written = write("cbc_pcv", 3 * *hb, 1);
    pcv = written ? readValue(*written) : V("cbc_pcv");
  }

  if (pcv && rbc && *pcv > 0 && *rbc > 0) write("cbc_mcv", *pcv * 10 / *rbc, 1);
  if (hb && rbc && *hb > 0 && *rbc > 0) write("cbc_mch", *hb * 10 / *rbc, 1);
  if (hb && pcv && *hb > 0 && *pcv > 0) write("cbc_mchc", *hb * 100 / *pcv, 1);

  std::optional<double> basophils; // derived in this call
  {
    const auto *basoLine = lineFor("cbc_baso");
    const auto neutro = V("cbc_neutro"), lympho = V("cbc_lympho"), eosino = V("cbc_eosino"), mono = V("cbc_mono");
    if (basoLine && neutro && lympho && eosino && mono && !manualIds.contains(basoLine->id)) {
      const double rest = 100 - (*neutro + *lympho + *eosino + *mono);
      // A differential far from 100 is a typing slip, not a basophil count.
      if (rest >= -0.001 && rest <= 10.001) {
        const double r = rest < 0 ? 0.0 : std::round(rest * 10) / 10; // std::round: ties away from zero
        out.insert(basoLine->id, NumberText::wholeOrFixed(r, 1));
        basophils = r;
      }
    }
  }

  if (const auto tlc = V("cbc_tlc"); tlc && *tlc > 0) {
    struct Pair {
      const char *percent, *absolute;
    };
    static constexpr Pair pairs[] = {{"cbc_neutro", "cbc_anc"},
                                     {"cbc_lympho", "cbc_alc"},
                                     {"cbc_eosino", "cbc_aec"},
                                     {"cbc_mono", "cbc_amc"},
                                     {"cbc_baso", "cbc_abc"}};
    for (const auto &p : pairs) {
      const bool isBaso = QLatin1String(p.percent) == QLatin1String("cbc_baso");
      const auto percent = isBaso && basophils ? basophils : V(p.percent);
      if (percent && *percent >= 0) write(p.absolute, *percent * *tlc / 100, 0);
    }
  }
  return out;
}

std::optional<bool> FindingsHelper::evaluateAbnormal(const QString &value,
                                                     const std::optional<QString> &referenceRange) {
  const QString v = unicodeTrim(value);
  const QString range = unicodeTrim(referenceRange.value_or(QString()));
  if (v.isEmpty() || range.isEmpty()) return std::nullopt;
  const auto x = readValue(v);
  if (!x) return std::nullopt;

  if (const auto m = rangeRegex().match(range); m.hasMatch())
    return *x < boundValue(m.captured(2)) || *x > boundValue(m.captured(3));
  if (const auto m = lessRegex().match(range); m.hasMatch()) return *x > boundValue(m.captured(1));
  if (const auto m = greaterRegex().match(range); m.hasMatch()) return *x < boundValue(m.captured(1));
  return std::nullopt;
}
