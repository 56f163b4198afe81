// The add-test dialog's candidates, filters and the ticked ids.
#include "pages/reports/add_test_dialog_state.h"

#include <gtest/gtest.h>

namespace {

// Builds a small catalogue and a report in memory and checks the add-test dialog's state against
// them, with no window or service involved. The state is made from a report and the catalogue; the
// chip and search text are then set as plain fields, and the visible tests are read back from
// them. Ticked ids are held apart from those filters, so the second test changes filters between
// ticks and expects the earlier ids to stay.
TestCatalogItem test(qint64 id, const char *name, const char *code, const char *category, bool active = true) {
  TestCatalogItem t;
  t.id = id;
  t.name = QString::fromUtf8(name);
  t.code = QString::fromUtf8(code);
  t.category = QString::fromUtf8(category);
  t.price = 350.5;
  t.isActive = active;
  return t;
}

DiagnosticReportModel reportWith(QStringList lineNames) {
  DiagnosticReportModel r;
  r.reportNumber = QStringLiteral("REP-9");
  qint64 id = 1;
  for (const auto &name : lineNames) {
    DiagnosticReportItemModel line;
    line.id = id++;
    line.testName = name;
    r.items.push_back(line);
  }
  return r;
}

// Entry 2 differs from entry 1 by one letter, entry 4 is inactive, and entry 6 has a category
// spelled like the "All" chip.
const QList<TestCatalogItem> kCatalogue{test(1, "cbc", "CBC", "Haematology"),
                                        test(2, "CBD", "CBD", "Haematology"),
                                        test(3, "Lipid Profile", "LIPID", "Biochemistry"),
                                        test(4, "Old Test", "OLD", "Biochemistry", false),
                                        test(5, "Urine Routine", "URINE", "Clinical Pathology"),
                                        test(6, "Widal", "WIDAL", "All"),
                                        test(7, "Serum Sodium", "NA", "Biochemistry")};

TEST(AddTestDialogState, CandidatesAreActiveAndReportTestsAreMatchedTrimmedAndLowerCased) {
  const AddTestDialogState s(reportWith({QStringLiteral("  CBC ")}), kCatalogue);
  QList<qint64> ids;
  for (const auto &t : s.candidates()) ids << t.id;
  // Only the inactive 4 is left out; 1 stays a candidate although the report already has it.
  EXPECT_EQ(ids, (QList<qint64>{1, 2, 3, 5, 6, 7}));
  EXPECT_TRUE(s.isInReport(kCatalogue[0]));
  EXPECT_FALSE(s.isInReport(kCatalogue[1])); // one letter apart
  // "All" leads, then each category once in catalogue order; Widal's own "All" adds no second
  // entry.
  EXPECT_EQ(s.categories(), (QStringList{"All", "Haematology", "Biochemistry", "Clinical Pathology"}));
  EXPECT_EQ(s.titleText(), "Add Investigation / Profile — Report #REP-9");
  EXPECT_EQ(AddTestDialogState::priceText(kCatalogue[0]), "₹350.50");
  auto sample = kCatalogue[0];
  sample.sampleType = QStringLiteral("Blood EDTA");
  EXPECT_EQ(AddTestDialogState::detailText(sample), "CBC • Haematology • Blood EDTA");
  // An empty part takes its separator with it, so only the category is left.
  sample.code.clear();
  sample.sampleType = QString();
  EXPECT_EQ(AddTestDialogState::detailText(sample), "Haematology");
}

TEST(AddTestDialogState, FiltersNarrowTheListButNotTheTickedIds) {
  AddTestDialogState s(reportWith({QStringLiteral("cbc")}), kCatalogue);
  // Chip and search must both match: "lipid" under Clinical Pathology finds nothing. The search is
  // trimmed, ignores case and also reads the category ("haema") and the code ("na" finds only NA).
  struct Case {
    const char *chip, *search;
    QList<qint64> visible;
  } cases[] = {
      {"All", "", {1, 2, 3, 5, 6, 7}}, {"Biochemistry", "", {3, 7}},        {"Biochemistry", " LIP ", {3}},
      {"All", "haema", {1, 2}},        {"Clinical Pathology", "lipid", {}}, {"All", "na", {7}},
  };
  for (const auto &c : cases) {
    s.categoryChip = QString::fromUtf8(c.chip);
    s.search = QString::fromUtf8(c.search);
    QList<qint64> ids;
    for (const auto &t : s.visibleTests()) ids << t.id;
    EXPECT_EQ(ids, c.visible) << c.chip << " / " << c.search;
  }

  s.categoryChip = QStringLiteral("Biochemistry");
  s.search.clear();
  s.toggle(7);
  s.setTicked(3, true);
  s.categoryChip = QStringLiteral("All");
  s.search = QStringLiteral("urine");
  s.toggle(5);
  s.setTicked(1, true); // already on the report: cannot be ticked
  // Ids keep the order they were ticked in, not catalogue order, and 7 and 3 stay though the
  // "urine" search hides them.
  EXPECT_EQ(s.chosenTestIds, (QList<qint64>{7, 3, 5}));
  EXPECT_EQ(s.addButtonText(), "Add to Report (3)");
  s.toggle(7);
  s.setTicked(3, true); // ticking twice keeps one entry
  EXPECT_EQ(s.chosenTestIds, (QList<qint64>{3, 5}));
  s.setTicked(3, false);
  s.setTicked(5, false);
  EXPECT_FALSE(s.canAdd());
  EXPECT_EQ(s.addButtonText(), "Add to Report (0)");
}

} // namespace
