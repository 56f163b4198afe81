/*
 * Pins down how FindingsHelper turns the lines of a lab report into calculation keys, suggested
 * normal values, derived results and an abnormal verdict. Small builders make report lines, and
 * Panel gathers lines with their typed texts and hand-typed ids, running the derivation afresh on
 * each query so a test can change one value and ask again. The tests are largely tables of input
 * and expected text. Texts are compared as written, because decimals, leading zeros and emptiness
 * are part of the expected result. The full-panel test feeds the suggested normals into the
 * derivation, so a changed default can also shift its expected figures.
 */
#include "services/findings_helper.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// Leaves an omitted code, range or category as nullopt rather than as empty text, so a test can
// tell an absent field from a blank one. Tests that look at one line at a time can all pass id 1,
// since ids matter only once results are keyed by them.
DiagnosticReportItemModel line(qint64 id, const QString &name, std::optional<QString> code = std::nullopt,
                               std::optional<QString> range = std::nullopt,
                               std::optional<QString> category = std::nullopt) {
  DiagnosticReportItemModel l;
  l.id = id;
  l.testName = name;
  l.testCode = std::move(code);
  l.referenceRange = std::move(range);
  l.category = std::move(category);
  return l;
}

// Scans from the front and compares contents through std::string, because == on two const char
// pointers would compare addresses. A key that is not in the table yields a marker text, so the
// failing check shows that the entry is absent rather than that its value is empty.
QString lookup(std::span<const FindingsHelper::TextPair> table, const char *key) {
  for (const auto &e : table)
    if (std::string(e.key) == key) return QString::fromLatin1(e.value);
  return QStringLiteral("<missing>");
}

// Lines of a report plus the texts typed on them, keyed by test name.
struct Panel {
  QList<DiagnosticReportItemModel> lines;
  QHash<qint64, QString> values;
  // Ids of the lines the user typed by hand. The tests below show this protecting PCV and
  // basophils from being rewritten, but not the absolute counts.
  QSet<qint64> manual;

  // Ids run 100, 101, 102 and so on from the current line count, so they stay unique as long as
  // lines are only appended. Leaving out the value stores no entry in values, whereas passing ""
  // stores an empty text; tests use both forms.
  qint64 add(const QString &name, std::optional<QString> value = std::nullopt) {
    const qint64 id = 100 + lines.size();
    lines.append(line(id, name));
    if (value) values.insert(id, *value);
    return id;
  }
  // Matches the name exactly, including case and blanks, and returns the first hit. The -1 for an
  // unknown name cannot collide with a real id, as those start at 100.
  qint64 idOf(const QString &name) const {
    for (const auto &l : lines)
      if (l.testName == name) return l.id;
    return -1;
  }
  QMap<qint64, QString> derive() const { return FindingsHelper::computeDerivedResults(lines, values, manual); }
  // The derived text of a line by name, or "<none>" when nothing was written.
  QString derived(const QString &name) const {
    const auto out = derive();
    return out.value(idOf(name), QStringLiteral("<none>"));
  }
};

} // namespace

// ---- calculation keys ----

TEST(FindingsCalcKeys, TableHoldsEveryKeyInRuleOrder) {
  // Compared as a list, so the order counts as well as the content: moving a rule in the table
  // fails the test even if each key is still present.
  const QStringList expected = {"bilirubin_total",
                                "bilirubin_direct",
                                "bilirubin_indirect",
                                "total_protein",
                                "serum_albumin",
                                "serum_globulin",
                                "ag_ratio",
                                "total_cholesterol",
                                "triglycerides",
                                "hdl",
                                "vldl",
                                "chol_hdl_ratio",
                                "blood_urea",
                                "bun",
                                "hba1c",
                                "eag",
                                "cbc_hb",
                                "cbc_rbc",
                                "cbc_pcv",
                                "cbc_mcv",
                                "cbc_mch",
                                "cbc_mchc",
                                "cbc_tlc",
                                "cbc_neutro",
                                "cbc_lympho",
                                "cbc_eosino",
                                "cbc_mono",
                                "cbc_baso",
                                "cbc_anc",
                                "cbc_alc",
                                "cbc_aec",
                                "cbc_amc",
                                "cbc_abc"};
  QStringList keys;
  // Sums the exact names over all rules. The total checked at the end makes an added or dropped
  // synonym show up, which the per-name loop alone would not notice.
  size_t names = 0;
  for (const auto &rule : FindingsHelper::calcKeyRules()) {
    keys << QString::fromLatin1(rule.key);
    names += rule.exactNames.size();
    // Every exact name of a rule leads back to that rule's key, also typed
    // in another case with blanks around it.
    for (const char *n : rule.exactNames) {
      EXPECT_EQ(FindingsHelper::calcKeyForName(QString::fromLatin1(n)), rule.key) << n;
      EXPECT_EQ(FindingsHelper::calcKeyForName("  " + QString::fromLatin1(n).toUpper() + "\t"), rule.key) << n;
    }
  }
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(names, 70u);
}

TEST(FindingsCalcKeys, NamesAndContainmentRules) {
  // An empty key means that no rule claims the name. The hemoglobin rows show the limits of
  // containment: "Blood Hemoglobin Level" is taken as cbc_hb, while the urine and glycosylated
  // names also contain the word but must not be, or their values would feed the red cell indices.
  const struct {
    const char *name, *key;
  } cases[] = {
      {"  Hemoglobin (Hb) ", "cbc_hb"},
      {"Hemoglobin Estimation (Hb / Hgb)", "cbc_hb"},
      {"HB", "cbc_hb"},
      {"Blood Hemoglobin Level", "cbc_hb"}, // containment
      {"Glycated Hemoglobin (HbA1c)", "hba1c"},
      {"HbA1c with mean blood glucose", "hba1c"},
      {"HbA1c (Glycosylated Hemoglobin) with Estimated Average Glucose (eAG)", "hba1c"},
      {"Glycosylated Hemoglobin", ""},
      {"Urine Hemoglobin", ""},
      {"Mean Corpuscular Hemoglobin", "cbc_mch"},
      {"Mean Corpuscular Hemoglobin Concentration", "cbc_mchc"},
      {"Packed Cell Volume / Hematocrit (PCV / HCT)", "cbc_pcv"},
      {"Total Leukocyte Count (TLC / Total WBC Count)", "cbc_tlc"},
      {"Absolute Basophil Count", "cbc_abc"},
      {"A:G Ratio", "ag_ratio"},
      {"Serum Triglycerides", "triglycerides"},
      // Exact rules are whole-name matches.
      {"Total Protein (Serum)", ""},
      {"Neutrophils %", ""},
      {"Estimated Average Glucose", ""},
      {"", ""},
      {"   ", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(FindingsHelper::calcKeyForName(c.name), c.key) << c.name;
}

TEST(FindingsCalcKeys, AutoCalculatedNames) {
  const auto autoKeys = FindingsHelper::autoCalculatedKeys();
  // The size is checked on the raw list because the set built below would swallow a duplicate.
  // With 16 entries here and 16 distinct keys expected, each key must occur exactly once.
  ASSERT_EQ(autoKeys.size(), 16u);
  // Basophils are absent although computeDerivedResults can write them, so this list is not the
  // same as the set of lines that may be derived. Order is not checked, since both sides are
  // compared as sets.
  const std::set<std::string> expected = {"cbc_pcv",
                                          "cbc_mcv",
                                          "cbc_mch",
                                          "cbc_mchc",
                                          "cbc_anc",
                                          "cbc_alc",
                                          "cbc_aec",
                                          "cbc_amc",
                                          "cbc_abc",
                                          "bilirubin_indirect",
                                          "serum_globulin",
                                          "ag_ratio",
                                          "vldl",
                                          "chol_hdl_ratio",
                                          "bun",
                                          "eag"};
  EXPECT_EQ(std::set<std::string>(autoKeys.begin(), autoKeys.end()), expected);

  const struct {
    const char *name;
    bool isAuto;
  } cases[] = {
      {"Packed Cell Volume (PCV)", true},
      {"MCHC", true},
      {"Absolute Eosinophil Count (AEC)", true},
      {"Bilirubin Indirect (Unconjugated)", true},
      {"Serum Globulin", true},
      {"a:g ratio", true},
      {"VLDL Cholesterol", true},
      {"Cholesterol / HDL Ratio", true},
      {"Blood Urea Nitrogen (BUN)", true},
      {"Estimated Average Glucose (eAG)", true},
      // Derived but unmarked, inputs, and unknown names.
      {"Basophils", false},
      {"Hemoglobin (Hb)", false},
      {"Total Cholesterol", false},
      {"HbA1c", false},
      {"Serum Sodium", false},
      {"", false},
  };
  for (const auto &c : cases) EXPECT_EQ(FindingsHelper::isAutoCalculatedName(c.name), c.isAuto) << c.name;
}

TEST(FindingsCalcKeys, WidalLines) {
  // Name, code and category are each enough on their own: the second and third lines have names
  // without the word and are recognised by their code or category alone, whatever the case.
  EXPECT_TRUE(FindingsHelper::isWidalItem(line(1, "WIDAL Test (Slide)")));
  EXPECT_TRUE(FindingsHelper::isWidalItem(line(1, "S. Typhi O", QStringLiteral("WIDAL-TO"))));
  EXPECT_TRUE(FindingsHelper::isWidalItem(line(1, "S. Typhi H", std::nullopt, std::nullopt, QStringLiteral("Widal"))));
  // The editor's own rule does not look for salmonella.
  EXPECT_FALSE(FindingsHelper::isWidalItem(line(1, "Salmonella Typhi O")));
  EXPECT_FALSE(FindingsHelper::isWidalItem(line(1, "Hemoglobin")));
}

// ---- default normals ----

TEST(FindingsDefaults, TablesHoldTheirEntriesAsWritten) {
  const auto names = FindingsHelper::defaultsByName();
  const auto codes = FindingsHelper::defaultsByCode();
  const auto keywords = FindingsHelper::rangeKeywords();
  // The exact sizes make any added or removed entry a deliberate change: these counts have to be
  // updated along with the tables.
  EXPECT_EQ(names.size(), 135u);
  EXPECT_EQ(codes.size(), 74u);
  // Asserted rather than expected because the keyword loop at the end indexes a six-row array by
  // this size; a longer table would read past its end.
  ASSERT_EQ(keywords.size(), 6u);

  // Keys are unique and normalised as they are looked up.
  std::set<std::string> nameKeys, codeKeys;
  // A key with a capital or an outer blank could not be found once the searched name is trimmed
  // and lowered. Codes follow the same rule in upper case.
  for (const auto &e : names) {
    nameKeys.insert(e.key);
    EXPECT_EQ(QString::fromLatin1(e.key), QString::fromLatin1(e.key).trimmed().toLower());
  }
  for (const auto &e : codes) {
    codeKeys.insert(e.key);
    EXPECT_EQ(QString::fromLatin1(e.key), QString::fromLatin1(e.key).trimmed().toUpper());
  }
  // A set drops duplicates, so equal sizes prove that no key is repeated.
  EXPECT_EQ(nameKeys.size(), names.size());
  EXPECT_EQ(codeKeys.size(), codes.size());

  // Ends of each table and values whose written form matters.
  EXPECT_STREQ(names.front().key, "hemoglobin (hb)");
  EXPECT_STREQ(names.back().key, "liquefaction time");
  EXPECT_STREQ(names.back().value, "20");
  EXPECT_STREQ(codes.front().key, "FBS");
  EXPECT_STREQ(codes.back().key, "BLDGRP");
  EXPECT_STREQ(codes.back().value, "O Positive");
  // These are texts, not numbers: "03" keeps its leading zero and "2.60" its trailing one. Storing
  // them as numbers and formatting them again would lose both.
  const struct {
    const char *key, *value;
  } nameSamples[] = {
      {"eosinophils", "03"},
      {"monocytes", "05"},
      {"basophils", "01"},
      {"esr (westergren)", "08"},
      {"platelet count", "2.60"},
      {"specific gravity", "1.020"},
      {"serum globulin", "3.0"},
      {"serum uric acid", "5.0"},
      {"pus cells (leukocytes)", "1 - 2"},
      {"absolute eosinophils (aec)", "216"},
      {"thyroid stimulating hormone (tsh)", "2.10"},
      {"pap smear cytology", "Negative (NILM)"},
      {"histopathology small biopsy", "Benign / No malignancy seen"},
      {"hba1c (glycosylated hemoglobin) with estimated average glucose (eag)", "5.4"},
  };
  for (const auto &s : nameSamples) EXPECT_EQ(lookup(names, s.key), s.value) << s.key;
  // AEC stands at 180 here but at 216 under its full name in the name table. The precedence test
  // below relies on that difference to tell which table answered.
  const struct {
    const char *key, *value;
  } codeSamples[] = {
      {"ESR", "08"},
      {"CBC-AEC", "180"},
      {"AEC", "180"},
      {"CBC-ANC", "4200"},
      {"CBC-ALC", "2100"},
      {"CBC-AMC", "450"},
      {"CBC-PLT", "2.60"},
      {"TROP-I", "0.01"},
      {"S-MAG", "2.0"},
      {"HS-CRP", "0.8"},
      {"MP-SMEAR", "No Malarial Parasites Seen"},
      {"URINE-CS", "No significant bacterial growth"},
  };
  for (const auto &s : codeSamples) EXPECT_EQ(lookup(codes, s.key), s.value) << s.key;

  // Order matters because the first keyword found in a range wins. With "non-reactive" ahead of
  // "negative", a range holding both words gives "Non-Reactive".
  const char *expectedKeywords[][2] = {
      {"non-reactive", "Non-Reactive"}, {"negative", "Negative"}, {"sterile", "Sterile"},
      {"not seen", "Not Seen"},         {"nil", "Nil"},           {"normal", "Normal"}};
  for (size_t i = 0; i < keywords.size(); ++i) {
    EXPECT_STREQ(keywords[i].key, expectedKeywords[i][0]);
    EXPECT_STREQ(keywords[i].value, expectedKeywords[i][1]);
  }
}

// Checks the order in which sources are asked: name, then code, then a stop for Widal lines, then
// the reference range, and finally empty text. Each step uses a line on which a later source would
// give a different answer, so swapping two steps fails.
TEST(FindingsDefaults, NameTableThenCodeTableThenWidal) {
  // Every entry of both tables is reachable through a line.
  for (const auto &e : FindingsHelper::defaultsByName())
    EXPECT_EQ(FindingsHelper::resolveDefaultNormal(line(1, QString::fromLatin1(e.key).toUpper())), e.value) << e.key;
  // "Unlisted" is in no table, so the answer has to come from the code. Lower case and leading
  // blanks show that the code is normalised before the lookup.
  for (const auto &e : FindingsHelper::defaultsByCode())
    EXPECT_EQ(FindingsHelper::resolveDefaultNormal(line(1, "Unlisted", "  " + QString::fromLatin1(e.key).toLower())),
              e.value)
        << e.key;

  // The name table wins over the code table where they disagree.
  EXPECT_EQ(FindingsHelper::resolveDefaultNormal(line(1, " Absolute Eosinophils (AEC) ", QStringLiteral("CBC-AEC"))),
            "216");
  // A known name or code wins over the range; an unknown one falls to it.
  EXPECT_EQ(FindingsHelper::resolveDefaultNormal(line(1, "Eosinophils", std::nullopt, QStringLiteral("1 - 6"))), "03");
  // The range alone would suggest 4, so "4200" proves that the code was used, and that it matched
  // in lower case.
  EXPECT_EQ(
      FindingsHelper::resolveDefaultNormal(line(1, "Unlisted", QStringLiteral("cbc-anc"), QStringLiteral("1 - 6"))),
      "4200");
  // An unknown code does not end the search. The midpoint of 1 and 6 is 3.5, which is written as a
  // whole number and rounds away from zero to 4.
  EXPECT_EQ(FindingsHelper::resolveDefaultNormal(line(1, "Unlisted", QStringLiteral("XYZ"), QStringLiteral("1 - 6"))),
            "4");
  // A Widal line outside the tables gets nothing, even with a numeric range.
  EXPECT_EQ(FindingsHelper::resolveDefaultNormal(line(1, "Widal O Antigen", std::nullopt, QStringLiteral("< 80"))), "");
  // The category alone marks this line as Widal. Without that stop its range would suggest the
  // midpoint, 40.
  EXPECT_EQ(FindingsHelper::resolveDefaultNormal(
                line(1, "S. Typhi O", QStringLiteral("T-O"), QStringLiteral("0 - 80"), QStringLiteral("Widal"))),
            "");
  EXPECT_EQ(FindingsHelper::resolveDefaultNormal(line(1, "Unlisted")), "");
  // Blank code and blank range behave like absent ones and give an empty text.
  EXPECT_EQ(FindingsHelper::resolveDefaultNormal(line(1, "Unlisted", QStringLiteral("  "), QStringLiteral("   "))), "");
}

TEST(FindingsDefaults, FromTheReferenceRange) {
  // The number of decimals follows how the bound is written, not its value: "< 5" gives 4.25 as
  // "4", while "< 5.0" gives "4.3". Limits up to 1 are halved and keep their digits, so "<= 0.5"
  // gives "0.25". In ">10-20" the leading sign is ignored and the midpoint is taken. Units may
  // follow the numbers, but a label before them, as in "M: 13-17", stops the range from being
  // read.
  const struct {
    const char *range, *normal;
  } cases[] = {
      // Midpoint: one decimal when a bound has a point, else whole.
      {"13.5 - 17.5", "15.5"},
      {"4.0 - 6.0", "5.0"}, // the trailing zero stays
      {"0 - 5", "3"},       // 2.5, an exact tie, goes away from zero
      {"70 - 110", "90"},
      {"0.5 - 1.2", "0.8"}, // 0.85 is slightly below the tie in binary
      {"  13.5-17.5 g/dL (adult)", "15.5"},
      {">10-20", "15"},
      // Less than: 0.85 of the limit, or half of a limit up to 1.
      {"< 200", "170"}, // zeros before the point stay
      {"< 5", "4"},
      {"< 5.0", "4.3"}, // 4.25 exactly, away from zero
      {"< 1", "0.5"},
      {"<= 0.5", "0.25"},
      {"< 0", "0"},
      {"<1.0 mg/dL", "0.5"},
      // Greater than: 1.25 of the limit.
      {"> 40", "50"},
      {"> 10", "13"},
      {"> 1.5", "1.9"},
      {">= 8.0", "10"}, // "10.0" loses its bare point, not the zero of 10
      // Keywords, first one in table order.
      {"Non-Reactive", "Non-Reactive"},
      {"Negative for malaria", "Negative"},
      {"NEGATIVE / NON-REACTIVE", "Non-Reactive"},
      {"Sterile after 48 hrs", "Sterile"},
      {"Not seen", "Not Seen"},
      {"nil", "Nil"},
      {"Within normal limits", "Normal"},
      // Forms read here by none of the rules.
      {"M: 13-17, F: 12-15", ""},
      {"Up to 40", ""},
      {"-5 - 5", ""},
      {"10 \u2013 20", ""}, // only the plain hyphen separates bounds
      {"Reactive", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FindingsHelper::resolveDefaultNormal(line(1, "Unlisted", std::nullopt, QString::fromUtf8(c.range))),
              c.normal)
        << c.range;

  // A bound too long to read as a finite number suggests nothing.
  const QString huge = QString(400, QLatin1Char('9'));
  EXPECT_EQ(FindingsHelper::resolveDefaultNormal(line(1, "Unlisted", std::nullopt, huge + " - 1")), "");
  EXPECT_EQ(FindingsHelper::resolveDefaultNormal(line(1, "Unlisted", std::nullopt, "> " + huge)), "");
}

// ---- derived results ----

TEST(FindingsDerived, FullPanelFilledWithDefaults) {
  // Fills each line with its own suggested normal and then derives, so defaults and formulas are
  // tested together. The names must be unique here, because the results are later collected by
  // name.
  Panel p;
  const QStringList names = {"Hemoglobin (Hb)",
                             "Total RBC Count",
                             "Packed Cell Volume (PCV)",
                             "Mean Corpuscular Volume (MCV)",
                             "Mean Corpuscular Hemoglobin (MCH)",
                             "MCHC",
                             "Total WBC Count (TLC)",
                             "Neutrophils",
                             "Lymphocytes",
                             "Eosinophils",
                             "Monocytes",
                             "Basophils",
                             "Absolute Neutrophils (ANC)",
                             "Absolute Lymphocytes (ALC)",
                             "Absolute Eosinophils (AEC)",
                             "Absolute Monocytes (AMC)",
                             "Absolute Basophils (ABC)",
                             "Bilirubin Total",
                             "Bilirubin Direct (Conjugated)",
                             "Bilirubin Indirect (Unconjugated)",
                             "Total Protein",
                             "Serum Albumin",
                             "Serum Globulin",
                             "Albumin / Globulin Ratio (A:G)",
                             "Total Cholesterol",
                             "Triglycerides",
                             "HDL Cholesterol (Good)",
                             "VLDL Cholesterol",
                             "Total Cholesterol / HDL Ratio",
                             "Blood Urea",
                             "Blood Urea Nitrogen (BUN)",
                             "HbA1c (Glycated Hemoglobin)",
                             "Estimated Average Glucose (eAG)",
                             "Serum Sodium (Na+)"};
  // The throwaway line with id 0 serves only to look up the default; add() gives the stored line
  // its real id.
  for (const auto &n : names) p.add(n, FindingsHelper::resolveDefaultNormal(line(0, n)));

  // Holds 17 entries: the 16 auto-calculated keys plus basophils. Basophils change from the
  // default "01" to a derived "1", which then gives 1% of 7200 = 72 for the absolute count. Sodium
  // has no rule and must not appear.
  const QMap<QString, QString> expected = {{"Packed Cell Volume (PCV)", "43.5"},
                                           {"Mean Corpuscular Volume (MCV)", "89.7"},
                                           {"Mean Corpuscular Hemoglobin (MCH)", "29.9"},
                                           {"MCHC", "33.3"},
                                           {"Basophils", "1"},
                                           {"Absolute Neutrophils (ANC)", "4320"},
                                           {"Absolute Lymphocytes (ALC)", "2232"},
                                           {"Absolute Eosinophils (AEC)", "216"},
                                           {"Absolute Monocytes (AMC)", "360"},
                                           {"Absolute Basophils (ABC)", "72"},
                                           {"Bilirubin Indirect (Unconjugated)", "0.60"},
                                           {"Serum Globulin", "3.00"},
                                           {"Albumin / Globulin Ratio (A:G)", "1.40"},
                                           {"VLDL Cholesterol", "23"},
                                           {"Total Cholesterol / HDL Ratio", "3.6"},
                                           {"Blood Urea Nitrogen (BUN)", "12.1"},
                                           {"Estimated Average Glucose (eAG)", "108"}};
  QMap<QString, QString> got;
  const auto out = p.derive();
  for (auto it = out.begin(); it != out.end(); ++it)
    for (const auto &l : p.lines)
      if (l.id == it.key()) got.insert(l.testName, it.value());
  // Comparing whole maps catches an unexpected extra result as well as a missing or wrong one.
  EXPECT_EQ(got, expected);
}

TEST(FindingsDerived, ChemistryRulesAndTheirConditions) {
  // Each row checks one target line, and other results from the same panel are ignored. Several
  // rows give the target an old value, such as BUN "1", to show that it is overwritten. In the A:G
  // row the typed globulin 9 would give 0.44, but the computed 7 - 4 = 3 gives 4 / 3 = 1.33.
  const struct {
    const char *what;
    QList<std::pair<QString, QString>> typed; // name, value ("" adds a line left empty)
    const char *target, *text;
  } cases[] = {
      {"indirect never negative",
       {{"Bilirubin Total", "0.5"},
        {"Bilirubin Direct (Conjugated)", "0.9"},
        {"Bilirubin Indirect (Unconjugated)", ""}},
       "Bilirubin Indirect (Unconjugated)",
       "0.00"},
      {"indirect needs both inputs",
       {{"Bilirubin Total", "0.5"},
        {"Bilirubin Direct (Conjugated)", "n/a"},
        {"Bilirubin Indirect (Unconjugated)", ""}},
       "Bilirubin Indirect (Unconjugated)",
       "<none>"},
      {"no globulin line: no A:G",
       {{"Total Protein", "7.2"}, {"Serum Albumin", "4.2"}, {"A:G Ratio", ""}},
       "A:G Ratio",
       "<none>"},
      {"albumin above protein: globulin 0",
       {{"Total Protein", "4"}, {"Serum Albumin", "4.5"}, {"Serum Globulin", ""}, {"A:G Ratio", ""}},
       "Serum Globulin",
       "0.00"},
      {"zero globulin gives no A:G",
       {{"Total Protein", "4"}, {"Serum Albumin", "4.5"}, {"Serum Globulin", ""}, {"A:G Ratio", ""}},
       "A:G Ratio",
       "<none>"},
      {"A:G from the globulin just computed",
       {{"Total Protein", "7"}, {"Serum Albumin", "4"}, {"Serum Globulin", "9"}, {"A:G Ratio", ""}},
       "A:G Ratio",
       "1.33"},
      {"VLDL whole, away from zero", {{"Triglycerides", "117.5"}, {"VLDL Cholesterol", ""}}, "VLDL Cholesterol", "24"},
      {"VLDL never reads -0", {{"Serum Triglycerides", "-2"}, {"VLDL Cholesterol", ""}}, "VLDL Cholesterol", "0"},
      {"ratio with HDL 0: nothing",
       {{"Total Cholesterol", "180"}, {"HDL Cholesterol", "0"}, {"Cholesterol / HDL Ratio", ""}},
       "Cholesterol / HDL Ratio",
       "<none>"},
      {"ratio",
       {{"Total Cholesterol", "180"}, {"HDL Cholesterol", "40"}, {"Cholesterol / HDL Ratio", ""}},
       "Cholesterol / HDL Ratio",
       "4.5"},
      {"BUN", {{"Blood Urea", " 40 "}, {"Blood Urea Nitrogen (BUN)", "1"}}, "Blood Urea Nitrogen (BUN)", "18.7"},
      {"negative eAG",
       {{"HbA1c", "0"}, {"Estimated Average Glucose (eAG)", ""}},
       "Estimated Average Glucose (eAG)",
       "-47"},
      {"eAG rounding to zero",
       {{"HbA1c", "1.627"}, {"Estimated Average Glucose (eAG)", ""}},
       "Estimated Average Glucose (eAG)",
       "0"},
      {"eAG from a text that is no number",
       {{"HbA1c", "6 %"}, {"Estimated Average Glucose (eAG)", "120"}},
       "Estimated Average Glucose (eAG)",
       "<none>"},
      {"nan is no number",
       {{"Blood Urea", "nan"}, {"Blood Urea Nitrogen (BUN)", ""}},
       "Blood Urea Nitrogen (BUN)",
       "<none>"},
  };
  // A fresh panel for each row keeps ids and typed values from leaking into the next one.
  for (const auto &c : cases) {
    Panel p;
    for (const auto &[name, value] : c.typed) p.add(name, value);
    EXPECT_EQ(p.derived(c.target), c.text) << c.what;
  }
}

TEST(FindingsDerived, RedCellIndicesAndManualPcv) {
  // One panel is changed step by step from here on, so each block depends on the values and manual
  // ids left by the one before. The typed PCV of 42 stays in place throughout and shows up
  // whenever no PCV is derived.
  Panel p;
  p.add("Hemoglobin", "14.47");
  p.add("RBC Count", "4.85");
  p.add("PCV", "42");
  p.add("MCV");
  p.add("MCH");
  p.add("MCHC");
  // PCV written as 43.4 and used as such.
  EXPECT_EQ(p.derived("PCV"), "43.4");
  // PCV is 3 x 14.47 = 43.41, written as 43.4. MCV is then 434 / 4.85 = 89.48, MCH is 144.7 / 4.85
  // = 29.84 and MCHC is 1447 / 43.4 = 33.34, each rounded to one decimal.
  EXPECT_EQ(p.derived("MCV"), "89.5");
  EXPECT_EQ(p.derived("MCH"), "29.8");
  EXPECT_EQ(p.derived("MCHC"), "33.3");

  // The written PCV, not 3 x Hb: Hb 1.01 gives PCV 3.0 and MCHC 33.7, where
  // the unrounded 3.03 would give 33.3.
  p.values[p.idOf("Hemoglobin")] = "1.01";
  EXPECT_EQ(p.derived("PCV"), "3.0");
  EXPECT_EQ(p.derived("MCHC"), "33.7");

  // Typed by hand: PCV is kept and the indices use the typed value.
  p.values[p.idOf("Hemoglobin")] = "14.47";
  p.manual.insert(p.idOf("PCV"));
  EXPECT_EQ(p.derived("PCV"), "<none>");
  EXPECT_EQ(p.derived("MCV"), "86.6");  // 420 / 4.85
  EXPECT_EQ(p.derived("MCHC"), "34.5"); // 1447 / 42

  // No Hb: PCV is not derived, the typed PCV still feeds MCV.
  p.manual.clear();
  // Removes the entry altogether instead of setting it to "". The manual mark was cleared first,
  // so that the missing Hb is the sole reason for PCV not being written.
  p.values.remove(p.idOf("Hemoglobin"));
  EXPECT_EQ(p.derived("PCV"), "<none>");
  EXPECT_EQ(p.derived("MCV"), "86.6");
  EXPECT_EQ(p.derived("MCH"), "<none>");

  // Zero divisors and zero inputs give nothing.
  p.values[p.idOf("Hemoglobin")] = "14";
  p.values[p.idOf("RBC Count")] = "0";
  EXPECT_EQ(p.derived("MCV"), "<none>");
  EXPECT_EQ(p.derived("MCH"), "<none>");
  // MCHC does not use the red cell count, so it survives the zero: PCV is 42.0 and 1400 / 42 =
  // 33.3.
  EXPECT_EQ(p.derived("MCHC"), "33.3");
  // A zero Hb counts as no usable input. Otherwise PCV would be written as "0.0", and MCHC as 0
  // from the typed 42.
  p.values[p.idOf("Hemoglobin")] = "0";
  EXPECT_EQ(p.derived("PCV"), "<none>");
  EXPECT_EQ(p.derived("MCHC"), "<none>");
}

TEST(FindingsDerived, BasophilsAndAbsoluteCounts) {
  // Basophils are what the other four percentages leave of 100, written only if the rest is
  // plausible. In the fifth row 99.75 leaves 0.25, written as 0.3, and ABC uses that written
  // figure: 0.3% of 7200 is 21.6, so "22", where 0.25 would give 18. When nothing is written, the
  // typed "01" gives 72.
  const struct {
    const char *n, *l, *e, *m;
    const char *baso, *abc;
  } cases[] = {
      {"60", "31", "0.0005", "9", "0", "0"},  // sums to 100.0005: within the slack, taken as 0
      {"50", "30", "7.5", "5", "7.5", "540"}, // 7.5% of 7200
      {"50", "30", "0", "5", "<none>", "72"}, // 15 is past 10: the typed 01 stays and feeds ABC
      {"60", "31", "3", "5", "1", "72"},
      {"60", "30", "3", "6.75", "0.3", "22"}, // 0.25 brought to one decimal, away from zero
      {"60", "31", "3", "x", "<none>", "72"}, // an input missing
  };
  for (const auto &c : cases) {
    Panel p;
    p.add("Total WBC Count", "7200");
    p.add("Neutrophils", c.n);
    p.add("Lymphocytes", c.l);
    p.add("Eosinophils", c.e);
    p.add("Monocytes", c.m);
    p.add("Basophils", "01");
    // An implausible old value, so a correct result cannot be the typed text left in place.
    p.add("Absolute Basophils", "999");
    EXPECT_EQ(p.derived("Basophils"), c.baso) << c.n << " " << c.l << " " << c.e << " " << c.m;
    EXPECT_EQ(p.derived("Absolute Basophils"), c.abc) << c.n << " " << c.l << " " << c.e << " " << c.m;
  }

  Panel p;
  p.add("Total Leukocyte Count", "8000");
  p.add("Neutrophils", "60");
  p.add("Lymphocytes", "30");
  // A negative percentage gets no absolute count of its own, yet must not block the counts of the
  // other cells.
  p.add("Eosinophils", "-1");
  p.add("Monocytes", "5");
  p.add("Basophils", "2");
  p.add("Absolute Neutrophil Count (ANC)");
  p.add("Absolute Eosinophil Count");
  p.add("Absolute Monocytes (AMC)", "1");
  p.add("Absolute Basophil Count (ABC)");
  // A basophils line typed by hand is not rewritten; ABC uses what is typed.
  // Absolute lines are rewritten even when listed as manual.
  p.manual = {p.idOf("Basophils"), p.idOf("Absolute Monocytes (AMC)")};
  auto out = p.derive();
  EXPECT_FALSE(out.contains(p.idOf("Basophils")));
  EXPECT_EQ(out.value(p.idOf("Absolute Neutrophil Count (ANC)")), "4800");
  EXPECT_FALSE(out.contains(p.idOf("Absolute Eosinophil Count"))); // negative percentage
  EXPECT_EQ(out.value(p.idOf("Absolute Monocytes (AMC)")), "400");
  // The typed 2% of 8000 gives 160. Plain subtraction of the other percentages would leave 6 and
  // give 480, so this also shows that the manual mark holds.
  EXPECT_EQ(out.value(p.idOf("Absolute Basophil Count (ABC)")), "160");
  // Only derived lines of this report: no lymphocyte absolute line, no entry.
  EXPECT_EQ(out.size(), 3);

  // No usable TLC: no absolute counts at all.
  for (const char *tlc : {"0", "-5", "", "7,200"}) {
    // Overwrites the same entry on each pass, while the percentages stay valid throughout. "7,200"
    // fails because a text with a thousands separator does not count as a number.
    p.values[p.idOf("Total Leukocyte Count")] = tlc;
    out = p.derive();
    EXPECT_FALSE(out.contains(p.idOf("Absolute Neutrophil Count (ANC)"))) << tlc;
    EXPECT_FALSE(out.contains(p.idOf("Absolute Basophil Count (ABC)"))) << tlc;
  }
}

TEST(FindingsDerived, LaterLineOfAKeyIsTheOneReadAndWritten) {
  Panel p;
  p.add("Triglycerides", "100");
  p.add("VLDL Cholesterol");
  p.add("Serum Triglycerides", "150");
  const qint64 firstVldl = p.idOf("VLDL Cholesterol");
  // Differs from the first VLDL line in case and by a trailing blank, so both map to the same key.
  // idOf still tells them apart because it compares exactly.
  const qint64 secondVldl = p.add("vldl cholesterol ");
  const auto out = p.derive();
  EXPECT_EQ(out.size(), 1);
  // 150 / 5 = 30 comes from the second triglycerides line; the first would give 20.
  EXPECT_EQ(out.value(secondVldl), "30");
  EXPECT_FALSE(out.contains(firstVldl));
  // Values for ids that are not lines, and lines with no values, are harmless.
  p.values.insert(9999, "12");
  // Compares with the earlier result, so the stray id must neither add an entry nor disturb an
  // existing one.
  EXPECT_EQ(p.derive(), out);
  EXPECT_TRUE(FindingsHelper::computeDerivedResults({}, {}, {}).isEmpty());
}

TEST(FindingsDerived, ResultsBeyondTheNumberRangeAreNotWritten) {
  Panel p;
  // Each input is a valid finite double, but the results are not: 3 x 1e308 overflows for PCV,
  // dividing by 1e-300 does so for MCH, and 1e308 minus -1e308 does so for globulin. With no
  // globulin written or typed, A:G has no divisor either.
  p.add("Hemoglobin", "1e308");
  p.add("Total RBC Count", "1e-300");
  p.add("PCV");
  p.add("MCH");
  p.add("Total Protein", "1e308");
  p.add("Serum Albumin", "-1e308");
  p.add("Serum Globulin");
  p.add("A:G Ratio");
  const auto out = p.derive();
  EXPECT_TRUE(out.isEmpty()) << out.size();
}

// ---- abnormal flag ----

TEST(FindingsAbnormal, Verdicts) {
  // Three states: true for a value outside the range, false for one inside it, and no verdict when
  // value or range cannot be read. Despite its name, high also stands for values that are too low,
  // such as 13.4 against 13.5 - 17.5.
  const std::optional<bool> high = true, normal = false, none = std::nullopt;
  // Both ends of a range count as normal, and so does the limit itself: 5 passes "< 5" just as it
  // passes "<= 5". Units are accepted after the range but not after the value, so "12 mg/dL" gets
  // no verdict. "nan" and "inf" get none either, since comparing them would give a verdict with no
  // measurement behind it.
  const struct {
    const char *value, *range;
    std::optional<bool> verdict;
  } cases[] = {
      {"17.5", "13.5 - 17.5", normal},
      {"13.5", "13.5 - 17.5", normal},
      {"17.6", "13.5 - 17.5", high},
      {"13.4", "13.5 - 17.5", high},
      {"15", "13.5 - 17.5 g/dL", normal},
      {"18", "13.5-17.5 g/dL (Male)", high},
      {" 1.5e1 ", "13.5 - 17.5", normal},
      {"-1", "0 - 5", high},
      {"5", "< 5", normal},
      {"5.1", "< 5", high},
      {"5", "<= 5 mg/dL", normal},
      {"5.1", "<=5", high},
      {"40", "> 40", normal},
      {"39.9", "> 40", high},
      {"40", ">= 40 U/L", normal},
      {"30", ">=40", high},
      {"15", ">10-20", normal}, // read as a range, never as a limit
      {"25", ">10-20", high},
      {"Negative", "Negative", none},
      {"12 mg/dL", "10 - 20", none},
      {"1,200", "1000 - 2000", none},
      {"nan", "0 - 5", none},
      {"inf", "< 5", none},
      {"15", "M: 13-17, F: 12-15", none},
      {"15", "Up to 20", none},
      {"15", "10 \u2013 20", none},
      {"", "0 - 5", none},
      {"3", "   ", none},
  };
  for (const auto &c : cases)
    EXPECT_EQ(FindingsHelper::evaluateAbnormal(c.value, QString::fromUtf8(c.range)), c.verdict)
        << c.value << " against " << c.range;
  // An absent range behaves like the blank one in the table: no verdict, rather than normal.
  EXPECT_EQ(FindingsHelper::evaluateAbnormal("3", std::nullopt), none);
}
