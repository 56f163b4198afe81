// Result classification, badge words, interpretation text and the Widal table.
#include "models/catalog_records.h"
#include "models/patient_records.h"
#include "services/print/print_service.h"
#include "support/print_test_access.h"
#include "support/qt_printers.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using Access = DesktopPrintServiceTestAccess;
using OptStr = std::optional<QString>;
using std::nullopt;

namespace {

// Feeds hand-made report lines to the print service's helpers and compares the classification,
// badge word, cleaned notes, interpretation text or Widal HTML they return. The tests are mostly
// tables of inputs and expected results run through one loop, with a label in the failure message
// where a row would be hard to find. Lines come from a small builder whose range is absent and
// whose abnormal flag is off unless a test says otherwise. Widal output is read back from the HTML
// into compact row strings, so expectations show cells and not markup. Some Widal helpers are
// reached through the test access class.
DiagnosticReportItemModel line(const QString &name, OptStr result, OptStr range = nullopt, bool abnormal = false) {
  DiagnosticReportItemModel i;
  i.testName = name;
  i.resultValue = std::move(result);
  i.referenceRange = std::move(range);
  i.isAbnormal = abnormal;
  return i;
}

// The rows of the Widal table as "label|+ + + - -|titre|status" strings.
QStringList widalRows(const QString &html) {
  // A row matches when its first cell directly follows the row tag and holds plain text, which
  // becomes the label. The dot does not match a line feed here, so the remaining cells must stand
  // on one line of HTML.
  QStringList rows;
  static const QRegularExpression tr(QStringLiteral("<tr><td[^>]*>([^<]*)</td>(.*?)</tr>"));
  static const QRegularExpression td(QStringLiteral("<td[^>]*>(.*?)</td>"));
  // Tags are stripped before the entities are decoded. In the other order a decoded "<" from "<
  // 1:20" could be taken for the start of a tag.
  static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
  auto it = tr.globalMatch(html);
  while (it.hasNext()) {
    const auto m = it.next();
    QStringList cells;
    auto c = td.globalMatch(m.captured(2));
    while (c.hasNext()) cells << c.next().captured(1).remove(tags).replace("&ndash;", "-").replace("&lt;", "<");
    // After the label a result row has five sign cells, the titre and the status. Rows of another
    // shape are left out, which also keeps the indexes 5 and 6 within the list.
    if (cells.size() != 7) continue;
    rows << m.captured(1) + "|" + cells.mid(0, 5).join(' ') + "|" + cells[5] + "|" + cells[6];
  }
  return rows;
}

} // namespace

// A direction word in the result decides before the numbers do, and both ends of a range count as
// inside it: 10 and 20 are normal in "10 - 20". The abnormal flag turns an otherwise normal
// outcome into high, as for 20 in that range or 5 against "< 6". A leading sign belongs to the
// number, so -3 is low in "0 - 5" and " +9 " is low in "10 to 20".
TEST(ResultRules, ClassificationTable) {
  const struct {
    OptStr result, range;
    bool abnormal;
    const char *expected;
  } cases[] = {
      {"Low", "10 - 20", false, "low"},
      {"HIGH", "10 - 20", false, "high"},
      {"Below 5", nullopt, false, "low"},
      {"8.5", "10 - 20", false, "low"},
      {"25", "10 - 20", false, "high"},
      {"10", "10 - 20", false, "normal"},
      {"20", "10 - 20", false, "normal"},
      {"20", "10 - 20", true, "high"},
      {" +9 ", "10 to 20", false, "low"},
      {"21", "10\u201320", false, "high"},
      {"5", "3 \u2014 4.5", false, "high"},
      {"5", "Ref: 10 TO 20 mg/dl", false, "low"},
      {"5", "up to 4", false, "high"},
      {"5", "Upto 4", false, "high"},
      {"5", "<= 4", false, "high"},
      {"5", "< 6", false, "normal"},
      {"5", "< 6", true, "high"},
      {"5", ">= 6", false, "low"},
      {"7", "> 6", false, "normal"},
      {"5", "normal", false, "normal"},
      {"5", "normal", true, "high"},
      {"5", nullopt, false, "normal"},
      {"Positive", "Negative", true, "high"},
      {"Positive", "Negative", false, "normal"},
      {"-3", "0 - 5", false, "low"},
      {nullopt, "10 - 20", false, "normal"},
  };
  // A missing range or a missing result without the flag ends as normal, so neither needs a
  // special case in the loop.
  for (const auto &c : cases) {
    EXPECT_EQ(DesktopPrintService::classifyResultStatus(c.result, c.range, c.abnormal), c.expected)
        << c.result.value_or("<none>").toStdString() << " in " << c.range.value_or("<none>").toStdString();
  }
}

// The flag is set in these four lines, so what varies is how the badge word is found. "Borderline"
// wins over "high" in the same text, and 8 is below 10 and gives Low. Where neither text nor
// numbers show a direction, as with "Positive" or 15 within 10 - 20, the word is High.
TEST(ResultRules, BadgeWords) {
  EXPECT_EQ(DesktopPrintService::abnormalBadgeLabel(line("Hb", "Borderline high", "10 - 20", true)), "Borderline");
  EXPECT_EQ(DesktopPrintService::abnormalBadgeLabel(line("Hb", "Positive", nullopt, true)), "High");
  EXPECT_EQ(DesktopPrintService::abnormalBadgeLabel(line("Hb", "8", "10 - 20", true)), "Low");
  EXPECT_EQ(DesktopPrintService::abnormalBadgeLabel(line("Hb", "15", "10 - 20", true)), "High");
}

// The discount remark is cut when it ends the text, in any of the letter cases shown and with or
// without a blank after the bar. If another line follows, the text is kept whole, because the
// remark is then in the middle of the notes. A text that is nothing but the remark becomes empty.
TEST(ResultRules, CleanClinicalNotes) {
  const struct {
    OptStr in;
    const char *out;
  } cases[] = {
      {"Fever 3 days | Discount Allowed: 50", "Fever 3 days"},
      {"Fever 3 days |discount allowed: 50 by admin", "Fever 3 days"},
      {"Discount Allowed: 50", ""},
      {"  discount allowed: 50  ", ""},
      {"Line one | Discount Allowed: 10\nLine two", "Line one | Discount Allowed: 10\nLine two"},
      {"Line one\nLine two | Discount Allowed: 10", "Line one\nLine two"},
      {"Discount Allowed: 5\nFollow up", "Discount Allowed: 5\nFollow up"},
      {"Plain notes", "Plain notes"},
      {"   ", ""},
      {nullopt, ""},
  };
  for (const auto &c : cases) EXPECT_EQ(DesktopPrintService::cleanClinicalNotes(c.in), c.out);
}

TEST(ResultRules, InterpretationFromNotesOrDescriptions) {
  TestCatalogItem sugar;
  sugar.id = 7;
  // The outer blanks must be gone in the result, where the texts are joined with one blank between
  // them.
  sugar.description = " Glucose reflects recent intake. ";
  sugar.lowDescription = "Hypoglycaemia.";
  sugar.normalRange = "70 - 110";
  TestCatalogItem lipid;
  lipid.id = 8;
  lipid.description = "Lipid text.";

  DiagnosticReportModel report;
  // 50 lies below the catalogue's 70, so this line brings in the low text.
  auto low = line("Glucose", "50"); // no range of its own: the catalogue's range decides
  low.testCatalogId = 7;
  auto high = line("Glucose PP", "180");
  high.testCatalogId = 7; // high text missing: the general text
  auto high2 = line("Glucose R", "200", "70 - 140");
  high2.testCatalogId = 7; // the same text again is not repeated
  auto own = line("Lipid", "150");
  own.testCatalogId = 8;
  own.catalogDescription = "Own line text."; // the line's copy wins over the catalogue
  auto bare = line("Misc", "1");             // nothing to contribute
  report.items = {low, high, high2, own, bare};
  const QList<TestCatalogItem> catalog{sugar, lipid};

  // The texts follow the order of the lines: 50 gives the low text, 180 is above 110 and gives the
  // general text, 200 is above its own limit of 140 but adds nothing new, and the lipid line
  // brings its own copy.
  EXPECT_EQ(DesktopPrintService::resolveEffectiveInterpretation(report, catalog),
            "Hypoglycaemia. Glucose reflects recent intake. Own line text.");
  // Without a catalogue the ids lead nowhere, and just the text stored on the line is left.
  EXPECT_EQ(DesktopPrintService::resolveEffectiveInterpretation(report, {}), "Own line text.");

  // These notes are empty once the discount remark is removed, so they count as absent and the
  // descriptions are used.
  report.clinicalNotes = "Discount Allowed: 50";
  EXPECT_EQ(DesktopPrintService::resolveEffectiveInterpretation(report, catalog),
            "Hypoglycaemia. Glucose reflects recent intake. Own line text.");
  // Notes with real text replace the descriptions completely; the two are not joined.
  report.clinicalNotes = "Fever 3 days | Discount Allowed: 50";
  EXPECT_EQ(DesktopPrintService::resolveEffectiveInterpretation(report, catalog), "Fever 3 days");
  // The catalogue alone adds nothing: with no lines and no notes the result is an empty string.
  report.items.clear();
  report.clinicalNotes = nullopt;
  EXPECT_EQ(DesktopPrintService::resolveEffectiveInterpretation(report, catalog), "");
}

TEST(WidalTable, RecognisesWidalLinesAndTitres) {
  // Test code, category and test name are separate ways to be recognised; these two lines carry
  // the word "Widal" outside the name.
  auto byCode = line("Typhoid panel", "x");
  byCode.testCode = "WIDAL-01";
  auto byCategory = line("Panel", "x");
  byCategory.category = "Widal Serology";
  EXPECT_TRUE(Access::isWidalItem(byCode));
  EXPECT_TRUE(Access::isWidalItem(byCategory));
  EXPECT_TRUE(Access::isWidalItem(line("Salmonella Typhi O", "x")));
  EXPECT_TRUE(Access::isWidalItem(line("WIDAL test", "x")));
  // "Typhi" by itself is not enough, although "Salmonella Typhi O" is.
  EXPECT_FALSE(Access::isWidalItem(line("Typhi dot", "x")));

  // The number is the part after "1:", found anywhere in the text. A "less than" titre counts as 0
  // and not as 20, and so does a number without "1:" or a "1:" without digits.
  EXPECT_EQ(Access::widalDilutionNum("1:160"), 160);
  EXPECT_EQ(Access::widalDilutionNum("< 1:20"), 0);
  EXPECT_EQ(Access::widalDilutionNum("160"), 0);
  EXPECT_EQ(Access::widalDilutionNum("titre 1:80 seen"), 80);
  EXPECT_EQ(Access::widalDilutionNum("1:"), 0);
  // With no lines there is no section at all, not an empty table.
  EXPECT_EQ(Access::buildWidalSectionHtml({}), "");
}

TEST(WidalTable, TitreSourcesAndVerdicts) {
  // The result text holds no titre, so the values in the table must come from the JSON in the
  // remarks.
  const auto json = [](const char *remarks) {
    auto l = line("Widal", "see remarks");
    l.remarks = remarks;
    return l;
  };
  // Signs grow with the titre: 1:40 gives two plus signs, 1:80 three, 1:160 four and 1:320 five. A
  // titre without an antigen, or an abnormal flag without a titre, fills the O and H rows with
  // 1:160 in these cases and leaves AH and BH negative. One reactive row is enough for a positive
  // verdict: in the last case O and H are borderline, and AH at 1:80 decides.
  const struct {
    const char *name;
    QList<DiagnosticReportItemModel> lines;
    QStringList rows;
    const char *verdict;
  } cases[] = {
      {"structured remarks",
       {json(R"({"widal":{"O":"1:160","H":" 1:80 ","AH":null}})")},
       {"S. Typhi 'O' (Somatic)|+ + + + -|1:160|Reactive", "S. Typhi 'H' (Flagellar)|+ + + - -|1:80|Borderline",
        "S. Paratyphi 'AH'|- - - - -|< 1:20|Non-Reactive", "S. Paratyphi 'BH'|- - - - -|< 1:20|Non-Reactive"},
       "Reactive (Positive)"},
      {"bare titre",
       {line("Widal", "1:160")},
       {"S. Typhi 'O' (Somatic)|+ + + + -|1:160|Reactive", "S. Typhi 'H' (Flagellar)|+ + + + -|1:160|Reactive",
        "S. Paratyphi 'AH'|- - - - -|< 1:20|Non-Reactive", "S. Paratyphi 'BH'|- - - - -|< 1:20|Non-Reactive"},
       "Reactive (Positive)"},
      {"abnormal without titre",
       {line("Widal", "Positive", nullopt, true)},
       {"S. Typhi 'O' (Somatic)|+ + + + -|1:160|Reactive", "S. Typhi 'H' (Flagellar)|+ + + + -|1:160|Reactive",
        "S. Paratyphi 'AH'|- - - - -|< 1:20|Non-Reactive", "S. Paratyphi 'BH'|- - - - -|< 1:20|Non-Reactive"},
       "Reactive (Positive)"},
      {"titre without 1:",
       {line("Widal", "160")},
       {"S. Typhi 'O' (Somatic)|- - - - -|< 1:20|Non-Reactive",
        "S. Typhi 'H' (Flagellar)|- - - - -|< 1:20|Non-Reactive", "S. Paratyphi 'AH'|- - - - -|< 1:20|Non-Reactive",
        "S. Paratyphi 'BH'|- - - - -|< 1:20|Non-Reactive"},
       "Non-Reactive (Negative)"},
      {"antigens in the result text",
       {line("Widal", "AH: 1:40, BH - 1 : 20, 'O' 1:320 H <1:20")},
       // The bare letter counts anywhere: the "H" of "AH" comes first.
       {"S. Typhi 'O' (Somatic)|+ + + + +|1:320|Reactive", "S. Typhi 'H' (Flagellar)|+ + - - -|1:40|Borderline",
        "S. Paratyphi 'AH'|+ + - - -|1:40|Borderline", "S. Paratyphi 'BH'|- - - - -|< 1:20|Non-Reactive"},
       "Reactive (Positive)"},
      {"one line per antigen",
       {line("Salmonella Typhi O", "1:80"), line("Salmonella Typhi 'H'", "1:40"),
        line("Salmonella Paratyphi AH", "1:80"), line("Salmonella Paratyphi BH", " ")},
       {"S. Typhi 'O' (Somatic)|+ + + - -|1:80|Borderline", "S. Typhi 'H' (Flagellar)|+ + - - -|1:40|Borderline",
        "S. Paratyphi 'AH'|+ + + - -|1:80|Reactive", "S. Paratyphi 'BH'|- - - - -|< 1:20|Non-Reactive"},
       "Reactive (Positive)"},
  };
  for (const auto &c : cases) {
    const QString html = Access::buildWidalSectionHtml(c.lines);
    EXPECT_EQ(widalRows(html).join("\n"), c.rows.join("\n")) << c.name;
    // The angle brackets pin the whole text of an element, so a longer phrase that merely contains
    // the verdict does not pass.
    EXPECT_TRUE(html.contains(QString(">") + c.verdict + "<")) << c.name;
    EXPECT_TRUE(html.contains("WIDAL TEST (ENTERIC FEVER)")) << c.name;
    EXPECT_TRUE(html.contains("Method: Slide &amp; Tube Agglutination")) << c.name;
    // The printed cut-offs agree with the rows above: 1:80 is Borderline for O and H but Reactive
    // for AH.
    EXPECT_TRUE(html.contains("<strong>Cut-off Reference:</strong> S. Typhi 'O' / 'H' &ge; 1:160 and S. Paratyphi "
                              "'AH' / 'BH' &ge; 1:80 are considered significant. Please correlate clinically."))
        << c.name;
  }
}

TEST(WidalTable, TitresFromPeopleAreEscaped) {
  auto l = line("Widal", "x");
  // The value is no titre, yet it is printed in the table, so markup in it has to come out as
  // text.
  l.remarks = R"({"widal":{"O":"<img src=x onerror=alert(1)>"}})";
  const QString html = Access::buildWidalSectionHtml({l});
  EXPECT_FALSE(html.contains("<img"));
  // The text must still be there in escaped form; dropping it would satisfy the check above but
  // fail here.
  EXPECT_TRUE(html.contains("&lt;img src=x onerror=alert(1)&gt;"));
}
