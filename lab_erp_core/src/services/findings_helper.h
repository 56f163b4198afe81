#pragma once
// Clinical rules of result entry: which calculation a test line stands for,
// the values derived from other lines, a suggested normal result and whether
// a value lies outside its reference range. Pure functions over report lines
// and texts; the findings editor calls them on every keystroke.
//
// These are not the printed report's low/high/Widal rules, which read more
// forms of a range; the two sets are kept apart on purpose.
#include "models/patient_records.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <optional>
#include <span>

class FindingsHelper {
public:
  FindingsHelper() = delete;

  // The calculation key of a test name (trimmed, lower-cased), or "" when
  // the name stands for no calculation.
  static QString calcKeyForName(const QString &name);

  // True for names whose value the editor derives and marks "Auto Calc".
  // Basophils are derived too but carry no mark.
  static bool isAutoCalculatedName(const QString &name);

  // True when the name, code or category mentions "widal".
  static bool isWidalItem(const DiagnosticReportItemModel &line);

  // A suggested normal result for the line, or "" when there is none.
  static QString resolveDefaultNormal(const DiagnosticReportItemModel &line);

  // Values derived from what is typed. `values` maps a line id to its
  // current text (missing counts as empty); `manualIds` are the PCV and
  // basophils lines the user typed by hand, which are left alone. Only
  // derived lines present in `lines` get an entry.
  static QMap<qint64, QString> computeDerivedResults(const QList<DiagnosticReportItemModel> &lines,
                                                     const QHash<qint64, QString> &values,
                                                     const QSet<qint64> &manualIds);

  // true: outside the range; false: inside (bounds included); nothing when
  // the value is not a number or the range has no form read here.
  static std::optional<bool> evaluateAbnormal(const QString &value, const std::optional<QString> &referenceRange);

  // The fixed tables, in their order. Exposed read-only for the checks of
  // their contents.
  struct CalcKeyRule {
    const char *key;
    std::span<const char *const> exactNames; // whole lower-cased names
    const char *contains;                    // containment rule, or nullptr
    std::span<const char *const> unlessContains;
  };
  struct TextPair {
    const char *key;
    const char *value;
  };
  static std::span<const CalcKeyRule> calcKeyRules();
  static std::span<const char *const> autoCalculatedKeys();
  static std::span<const TextPair> defaultsByName(); // keys lower-cased
  static std::span<const TextPair> defaultsByCode(); // keys upper-cased
  static std::span<const TextPair> rangeKeywords();

private:
  static QString calcKeyForLowerName(const QString &lowerName);
  static QString trimZeros(const QString &text);
};
