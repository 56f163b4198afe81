// The catalogue page's state: mode changes, paging, the filter, the search
// and the row values its three views draw.
#include "pages/catalog/catalog_screen_state.h"

#include <gtest/gtest.h>

namespace {
// The extra keys are merged last, so a test can add fields or override one of the four basic ones.
// Text goes through toStdString() because Json holds std::string.
TestCatalogItem test(qint64 id, const QString &code, const QString &name, const QString &category,
                     Json extra = Json::object()) {
  Json j = {
      {"id", id}, {"code", code.toStdString()}, {"name", name.toStdString()}, {"category", category.toStdString()}};
  j.update(extra);
  return TestCatalogItem::fromJson(j);
}

// Ids, codes and names count from 1, so a row's number in an unfiltered list equals its id and is
// easy to predict across pages.
QList<TestCatalogItem> numbered(int n, const QString &category = QStringLiteral("Hematology")) {
  QList<TestCatalogItem> out;
  for (int i = 1; i <= n; ++i) out << test(i, QStringLiteral("T%1").arg(i), QStringLiteral("Test %1").arg(i), category);
  return out;
}

// Belongs to lab 7 and has 2 tests unless the extra keys say otherwise. Passing a null lab_id
// turns it into a global category.
TestMasterCategoryModel category(qint64 id, const QString &name, Json extra = Json::object()) {
  Json j = {{"id", id}, {"lab_id", 7}, {"name", name.toStdString()}, {"tests_count", 2}};
  j.update(extra);
  return TestMasterCategoryModel::fromJson(j);
}

QStringList codes(const CatalogTestsView &view) {
  QStringList out;
  for (const CatalogTestRow &r : view.rows) out << r.code;
  return out;
}
} // namespace

TEST(CatalogScreenState, ANewModeResetsTheViewAndAsksForAReloadTheSameModeDoesNothing) {
  CatalogScreenState s(CatalogViewMode::testList);
  s.setSearch(QStringLiteral("cbc"));
  s.setCategoryFilter(QStringLiteral("Serology"));
  // The page is moved last, because setting the search or the filter goes back to page 1. With 40
  // rows there are 3 pages, so a step from page 1 is allowed.
  s.nextPage(CatalogPageSlice::of(40, 1));
  ASSERT_EQ(s.page(), 2);

  // The result tells the caller whether to reload. For the mode already shown it is false, and
  // search, filter and page must stay as they were.
  EXPECT_FALSE(s.setMode(CatalogViewMode::testList));
  EXPECT_EQ(s.search(), "cbc");
  EXPECT_EQ(s.categoryFilter(), "Serology");
  EXPECT_EQ(s.page(), 2);

  // A real change drops the search, the filter and the page together, so nothing from the old view
  // narrows the new one.
  EXPECT_TRUE(s.setMode(CatalogViewMode::category));
  EXPECT_EQ(s.mode(), CatalogViewMode::category);
  EXPECT_EQ(s.search(), "");
  EXPECT_EQ(s.categoryFilter(), "All");
  EXPECT_EQ(s.page(), 1);
  EXPECT_TRUE(s.isTestCategoryView());
  // The category view still lists tests; the master table appears in master mode alone.
  EXPECT_FALSE(s.showsMaster());
  EXPECT_TRUE(s.setMode(CatalogViewMode::master));
  EXPECT_TRUE(s.showsMaster());

  EXPECT_EQ(catalogViewModeText(CatalogViewMode::master), "CatalogViewMode.master");
  EXPECT_EQ(catalogViewModeText(CatalogViewMode::testList), "CatalogViewMode.testList");
}

TEST(CatalogScreenState, PagingFiguresAndTexts) {
  struct Case {
    int total, asked;
    const char *footer;
    const char *label;
    bool controls, previous, next;
    int begin, end;
  };
  // A page holds 15 rows. begin and end are zero-based with end excluded, while the footer counts
  // from 1: page 2 of 31 rows covers 15 up to 30 and reads "16 to 30". An empty list still counts
  // as one page, and a page asked for outside the range moves to the nearest valid one, 0 to 1 and
  // 3 of 2 to 2.
  const Case cases[] = {
      {0, 1, "Showing 0 to 0 of 0 tests", "Page 1 / 1", false, false, false, 0, 0},
      {15, 1, "Showing 1 to 15 of 15 tests", "Page 1 / 1", false, false, false, 0, 15},
      {16, 1, "Showing 1 to 15 of 16 tests", "Page 1 / 2", true, false, true, 0, 15},
      {16, 2, "Showing 16 to 16 of 16 tests", "Page 2 / 2", true, true, false, 15, 16},
      {31, 3, "Showing 31 to 31 of 31 tests", "Page 3 / 3", true, true, false, 30, 31},
      {31, 2, "Showing 16 to 30 of 31 tests", "Page 2 / 3", true, true, true, 15, 30},
      {20, 3, "Showing 16 to 20 of 20 tests", "Page 2 / 2", true, true, false, 15, 20}, // asked beyond the end
      {20, 0, "Showing 1 to 15 of 20 tests", "Page 1 / 2", true, false, true, 0, 15},
  };
  for (const Case &c : cases) {
    const CatalogPageSlice s = CatalogPageSlice::of(c.total, c.asked);
    const std::string at = std::to_string(c.total) + " rows, page " + std::to_string(c.asked);
    EXPECT_EQ(s.footerText(QStringLiteral("tests")), c.footer) << at;
    EXPECT_EQ(s.pageLabel(), c.label) << at;
    // The footer needs at least one row, but the controls need a second page: 15 rows show the
    // first without the second.
    EXPECT_EQ(s.hasFooter(), c.total > 0) << at;
    EXPECT_EQ(s.hasControls(), c.controls) << at;
    EXPECT_EQ(s.canGoPrevious(), c.previous) << at;
    EXPECT_EQ(s.canGoNext(), c.next) << at;
    EXPECT_EQ(s.begin, c.begin) << at;
    EXPECT_EQ(s.end, c.end) << at;
  }
}

TEST(CatalogScreenState, TheClampedPageIsShownButNotKept) {
  CatalogScreenState s(CatalogViewMode::testList);
  QList<TestCatalogItem> tests = numbered(40);
  // Each step takes the paging of a freshly built view, as the page would after a redraw. Two
  // steps over 40 rows reach page 3.
  s.nextPage(s.testsView(tests, "₹").paging);
  s.nextPage(s.testsView(tests, "₹").paging);
  ASSERT_EQ(s.testsView(tests, "₹").paging.page, 3);

  tests = numbered(20); // deletions
  CatalogTestsView view = s.testsView(tests, "₹");
  // 20 rows fill 2 pages, so page 3 is shown as page 2, starting at row 16. The state itself still
  // remembers 3.
  EXPECT_EQ(view.paging.page, 2);
  EXPECT_EQ(view.rows.first().number, "16");
  EXPECT_EQ(s.page(), 3);

  tests = numbered(31); // back past 30 before anything reset the page
  // 31 rows have a third page again, and the remembered 3 takes effect without another click.
  EXPECT_EQ(s.testsView(tests, "₹").paging.page, 3);

  // "Previous" steps from what is displayed.
  s.previousPage(CatalogPageSlice::of(20, s.page()));
  // The slice clamps the remembered 3 to 2, and one step back from there is 1. Stepping from the
  // stored value would give 2 and appear to do nothing.
  EXPECT_EQ(s.page(), 1);
  s.nextPage(CatalogPageSlice::of(40, 1));
  // The page was moved to 2 first, so that the reset to 1 can be seen; the filter check below does
  // the same.
  s.setSearch(QStringLiteral("t"));
  EXPECT_EQ(s.page(), 1);
  s.nextPage(CatalogPageSlice::of(40, 1));
  s.setCategoryFilter(QStringLiteral("Hematology"));
  EXPECT_EQ(s.page(), 1);
}

TEST(CatalogScreenState, FilterOptionsListEveryCategoryOnceAndAVanishedFilterFallsBackToAll) {
  const QList<TestCatalogItem> tests{
      test(1, "CBC", "Complete Blood Count", "Hematology"),
      test(2, "WID", "Widal", "Serology", {{"is_active", false}}),
      test(3, "ESR", "ESR", "Hematology"),
      test(4, "CRP", "CRP", "serology"),
  };
  // Names are compared exactly: the second "Hematology" is dropped, but "Serology" and "serology"
  // remain two options. The inactive test contributes its category too.
  EXPECT_EQ(CatalogScreenState::filterOptions(tests), (QStringList{"All", "Hematology", "Serology", "serology"}));

  CatalogScreenState s(CatalogViewMode::testList);
  s.setCategoryFilter(QStringLiteral("Serology"));
  EXPECT_EQ(codes(s.testsView(tests, "₹")), (QStringList{"WID"})); // exact category, inactive included
  EXPECT_EQ(s.categoryFilter(), "Serology");

  // Removes WID, the one test whose category is exactly "Serology". The lower-case CRP entry does
  // not keep the filter alive.
  const QList<TestCatalogItem> afterDelete{tests[0], tests[2], tests[3]};
  EXPECT_EQ(codes(s.testsView(afterDelete, "₹")), (QStringList{"CBC", "ESR", "CRP"}));
  // Building the view writes "All" back into the state. Unlike the clamped page, a vanished filter
  // is really forgotten, so it does not return if the category does.
  EXPECT_EQ(s.categoryFilter(), "All");
}

TEST(CatalogScreenState, SearchLooksInNameCodeAndCategoryInAnyCase) {
  // One match each in the code, the name (in mixed case) and the category. The last test has the
  // word in its description alone and must not be found.
  const QList<TestCatalogItem> tests{
      test(1, "CBC", "Complete Blood Count", "Hematology"),
      test(2, "H1", "Hemogram with cBc", "Hematology"),
      test(3, "X9", "Panel", "CBC Profiles"),
      test(4, "LFT", "Liver Function", "Biochemistry", {{"description", "cbc"}}),
  };
  CatalogScreenState s(CatalogViewMode::testList);
  // Blanks around the typed text are ignored.
  s.setSearch(QStringLiteral("  cbc "));
  EXPECT_EQ(codes(s.testsView(tests, "₹")), (QStringList{"CBC", "H1", "X9"}));
  s.setSearch(QStringLiteral("zzz"));
  const CatalogTestsView none = s.testsView(tests, "₹");
  EXPECT_TRUE(none.rows.isEmpty());
  EXPECT_FALSE(none.paging.hasFooter());
  // An empty view has no footer text at all, although a bare slice of 0 rows would answer "Showing
  // 0 to 0 of 0".
  EXPECT_EQ(none.footerText, "");
}

TEST(CatalogScreenState, TestRowsShowDefaultsThePriceInTheLabCurrencyAndTheViewNoun) {
  // Prices come as a whole number, a fraction and text. The second and third tests leave out the
  // sample type and the range, so the defaults show.
  const QList<TestCatalogItem> tests{
      test(5, "TSH", "Thyroid Stimulating Hormone", "Endocrinology",
           {{"price", 300}, {"sample_type", "Serum"}, {"normal_range", "0.4 - 4.0"}, {"is_active", false}}),
      test(6, "GLU", "Glucose", "Biochemistry", {{"price", 80.5}}),
      test(7, "UA", "Uric Acid", "Biochemistry", {{"price", "120.125"}}),
  };
  CatalogScreenState list(CatalogViewMode::testList);
  const CatalogTestsView view = list.testsView(tests, "$");
  ASSERT_EQ(view.rows.size(), 3);
  // Id and row number are different things: the test with id 5 is row "1". The false at the end
  // carries the inactive flag to the row.
  EXPECT_EQ(view.rows[0], (CatalogTestRow{5, "1", "TSH", "Thyroid Stimulating Hormone", "Endocrinology",
                                          CatalogCategoryTone::endocrinology, "Serum", "0.4 - 4.0", "$300.00", false}));
  // Missing values are drawn as "Blood" and a dash, and a test without the flag counts as active.
  EXPECT_EQ(view.rows[1], (CatalogTestRow{6, "2", "GLU", "Glucose", "Biochemistry", CatalogCategoryTone::chemistry,
                                          "Blood", "—", "$80.50", true}));
  // 120.125 has an exact binary form, so this is a true tie, and it must round up to .13.
  // Formatting that rounds ties to even would give .12.
  EXPECT_EQ(view.rows[2].price, "$120.13");
  EXPECT_EQ(view.footerText, "Showing 1 to 3 of 3 tests");

  CatalogScreenState byCategory(CatalogViewMode::category);
  // The noun follows the view mode and not the rows, which are tests here too.
  EXPECT_EQ(byCategory.testsView(tests, "₹").footerText, "Showing 1 to 3 of 3 categories");

  // Row numbers count in the filtered list across pages.
  CatalogScreenState paged(CatalogViewMode::testList);
  paged.nextPage(CatalogPageSlice::of(16, 1));
  const CatalogTestsView second = paged.testsView(numbered(16), "₹");
  ASSERT_EQ(second.rows.size(), 1);
  // The number is the start of the slice plus the position in the page plus one, here 15 + 0 + 1.
  EXPECT_EQ(second.rows[0].number, "16");
  EXPECT_EQ(second.footerText, "Showing 16 to 16 of 16 tests");
}

TEST(CatalogScreenState, CategoryTonesFollowTheFirstKeywordFound) {
  struct Case {
    const char *category;
    CatalogCategoryTone tone;
  };
  // Matching looks for parts of the name in any case, and the order of the keywords decides when
  // several fit. "Immunology" has no tone of its own, while "Immuno-HEMATOLOGY" is caught by its
  // second half.
  const Case cases[] = {
      {"Hematology", CatalogCategoryTone::hematology},
      {"Immuno-HEMATOLOGY", CatalogCategoryTone::hematology},
      {"Biochemistry", CatalogCategoryTone::chemistry},
      {"Clinical Chemistry", CatalogCategoryTone::chemistry},
      {"Microbiology", CatalogCategoryTone::chemistry}, // "bio" comes before "micro"
      {"Micro Lab", CatalogCategoryTone::microbiology},
      {"Serology", CatalogCategoryTone::serology},
      {"Endocrinology", CatalogCategoryTone::endocrinology},
      {"THYROID panel", CatalogCategoryTone::endocrinology},
      {"Histopathology", CatalogCategoryTone::histopathology},
      {"Immunology", CatalogCategoryTone::other},
      {"", CatalogCategoryTone::other},
  };
  for (const Case &c : cases) EXPECT_EQ(catalogCategoryTone(QString::fromUtf8(c.category)), c.tone) << c.category;
}

TEST(CatalogScreenState, MasterViewSearchesNamesOnlyAndMarksGlobalCategories) {
  // The second category has "hem" in its description and not in its name, which tells a name
  // search from a wider one. The third has no lab, an empty description and is inactive.
  const QList<TestMasterCategoryModel> categories{
      category(1, "Hematology", {{"description", "Blood cells"}, {"tests_count", 12}}),
      category(2, "Serology", {{"description", "Antibodies incl. hem panels"}}),
      category(3, "Thyroid Panel", {{"lab_id", nullptr}, {"description", ""}, {"is_active", false}}),
  };
  CatalogScreenState s(CatalogViewMode::master);
  CatalogMasterView all = s.masterView(categories);
  ASSERT_EQ(all.rows.size(), 3);
  EXPECT_EQ(all.rows[0], (CatalogMasterRow{1, "1", "Hematology", QStringLiteral("Blood cells"),
                                           CatalogCategoryTone::hematology, "12", true, false}));
  // An empty description becomes nullopt, so the view can tell that there is nothing to draw. The
  // null lab_id sets the last field, the global mark, and "2" is the helper's own test count.
  EXPECT_EQ(all.rows[2], (CatalogMasterRow{3, "3", "Thyroid Panel", std::nullopt, CatalogCategoryTone::endocrinology,
                                           "2", false, true}));
  EXPECT_EQ(all.footerText, "Showing 1 to 3 of 3 categories");

  // Trimmed and compared without case, this finds "Hematology" but not the Serology description.
  s.setSearch(QStringLiteral(" HEM "));
  const CatalogMasterView found = s.masterView(categories);
  ASSERT_EQ(found.rows.size(), 1);
  EXPECT_EQ(found.rows[0].name, "Hematology");

  s.setSearch(QStringLiteral("nothing"));
  EXPECT_TRUE(s.masterView(categories).rows.isEmpty());
  EXPECT_FALSE(s.masterView(categories).paging.hasFooter());

  QList<TestMasterCategoryModel> many;
  for (int i = 1; i <= 31; ++i) many << category(i, QStringLiteral("Dept %1").arg(i));
  CatalogScreenState paged(CatalogViewMode::master);
  // 31 rows make 3 pages, so two steps lead to the last one, which holds a single row.
  paged.nextPage(CatalogPageSlice::of(31, 1));
  paged.nextPage(CatalogPageSlice::of(31, 2));
  const CatalogMasterView third = paged.masterView(many);
  ASSERT_EQ(third.rows.size(), 1);
  // Row 31 sits at index 30, the begin of page 3.
  EXPECT_EQ(third.rows[0].name, "Dept 31");
  EXPECT_EQ(third.footerText, "Showing 31 to 31 of 31 categories");
}
