// The catalogue page's test views: rows and their cells, paging, the
// filter, the row actions as the server sees them, and mode changes.
#include "catalog_fixture.h"

#include "theme/status_pill.h"
#include "ui/catalog/catalog_colors.h"
#include "ui/catalog/catalog_pagination_footer.h"
#include "ui/catalog/catalog_pill_button.h"
#include "ui/catalog/catalog_tests_panel.h"

namespace {
// The records vary in form as well as content. Prices come as a whole number, a fraction and a
// string, sample type and range are missing from two of them, the second name contains markup, and
// just the second states is_active.
Json sampleCatalogue() {
  return Json::array({
      {{"id", 1},
       {"code", "CBC"},
       {"name", "Complete Blood Count"},
       {"category", "Hematology"},
       {"price", 300},
       {"sample_type", "EDTA Whole Blood"},
       {"normal_range", "4.5 - 11.0"}},
      {{"id", 2},
       {"code", "WID"},
       {"name", "Widal <b>Test</b>"},
       {"category", "Serology"},
       {"price", 250.5},
       {"is_active", false}},
      {{"id", 3},
       {"code", "TSH"},
       {"name", "Thyroid Stimulating Hormone"},
       {"category", "Thyroid Panel"},
       {"price", "410"}},
  });
}
} // namespace

TEST_F(CatalogFixture, TestListRowsShowTheirCellsAndTheLabCurrencyUnderTheRupeeHeading) {
  // The session is copied, changed and put back before the page is built, so the rows are made
  // with the new currency from the start.
  LabSession session = *store->session();
  session.lab.settings["currency"] = "$";
  ErpStoreTestAccess::setSession(*store, session);
  serveTests(sampleCatalogue());
  CatalogScreen &page = open(CatalogViewMode::testList);

  EXPECT_EQ(shownCodes(), (QStringList{"CBC", "WID", "TSH"}));
  EXPECT_EQ(shownCells("catalogTestRow", "catalogTestNumber"), (QStringList{"1", "2", "3"}));
  EXPECT_EQ(shownCells("catalogTestRow", "catalogTestName")[1], "Widal <b>Test</b>");
  // A missing sample type is shown as "Blood" and a missing range as a dash.
  EXPECT_EQ(shownCells("catalogTestRow", "catalogTestSample"), (QStringList{"EDTA Whole Blood", "Blood", "Blood"}));
  EXPECT_EQ(shownCells("catalogTestRow", "catalogTestRange"), (QStringList{"4.5 - 11.0", "—", "—"}));
  // Prices get two decimals whatever their JSON type: 300 becomes $300.00, 250.5 becomes $250.50
  // and the string "410" becomes $410.00.
  EXPECT_EQ(shownCells("catalogTestRow", "catalogTestPrice"), (QStringList{"$300.00", "$250.50", "$410.00"}));
  // The argument picks the panel: false gives the test list's, true the category view's. The rupee
  // sign is a fixed part of the heading and does not follow the lab's currency.
  EXPECT_EQ(page.testsPanel(false)->table()->headings(),
            (QStringList{"#", "Test Code", "Test Name", "Category", "Sample", "Normal Range", "Price (₹)", "Status",
                         "Actions"}));

  // The name is plain text: markup from the server is shown, not read.
  auto *name = inShownRow<QLabel>("catalogTestRow", 1, "catalogTestName");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->textFormat(), Qt::PlainText);

  struct Pill {
    int row;
    const char *status;
    // A QRgb is laid out as 0xAARRGGBB, so the leading FF in the values below means fully opaque.
    QRgb statusColor;
    QRgb categoryColor;
  };
  const Pill pills[] = {{0, "ACTIVE", 0xFF059669, 0xFFDC2626},
                        {1, "INACTIVE", 0xFF64748B, 0xFF7C3AED},
                        {2, "ACTIVE", 0xFF059669, 0xFFDB2777}};
  for (const Pill &p : pills) {
    auto *status = inShownRow<CatalogPillButton>("catalogTestRow", p.row, "catalogTestStatus");
    auto *category = inShownRow<StatusPill>("catalogTestRow", p.row, "catalogTestCategory");
    // Both pointers are used right after this, so a missing pill has to end the test here.
    ASSERT_TRUE(status && category) << p.row;
    EXPECT_EQ(status->pill()->text(), p.status) << p.row;
    EXPECT_EQ(status->pill()->pillColor().rgba(), p.statusColor) << p.row;
    EXPECT_EQ(category->pillColor().rgba(), p.categoryColor) << p.row;
  }
}

TEST_F(CatalogFixture, CategoryColoursFollowTheKeywordsInOrder) {
  struct Case {
    const char *category;
    QRgb color;
  };
  // The order of the checks shows in Microbiology, which gets the blue of Biochemistry, while
  // Micro Lab gets green: the blue rule is met first. Lower-case "thyroid" still matches, and
  // Immunology shares the colour of General.
  const Case cases[] = {
      {"Hematology", 0xFFDC2626},    {"Biochemistry", 0xFF0284C7}, {"Clinical Chem", 0xFF0284C7},
      {"Microbiology", 0xFF0284C7},  {"Micro Lab", 0xFF16A34A},    {"Serology", 0xFF7C3AED},
      {"Endocrinology", 0xFFDB2777}, {"thyroid", 0xFFDB2777},      {"Histopathology", 0xFFEA580C},
      {"Immunology", 0xFF0066FF},    {"General", 0xFF0066FF},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CatalogColors::forCategory(QString::fromUtf8(c.category)).rgba(), c.color) << c.category;
}

// Sixteen tests are the smallest number that needs a second page. The catalogue is then cut to
// exactly 15 to check the other side of that limit.
TEST_F(CatalogFixture, PagingShowsFifteenRowsAndStepsWithPreviousAndNext) {
  serveTests(numberedTests(16));
  CatalogScreen &page = open(CatalogViewMode::testList);
  // This pointer is read again after paging and after a new fetch, so the panel has to keep the
  // same footer throughout.
  CatalogPaginationFooter *footer = page.testsPanel(false)->footer();
  EXPECT_EQ(shownCodes().size(), 15);
  EXPECT_EQ(footer->text(), "Showing 1 to 15 of 16 tests");
  EXPECT_EQ(footer->pageLabel(), "Page 1 / 2");
  EXPECT_FALSE(find<QPushButton>("catalogPrevious")->isEnabled());
  EXPECT_TRUE(footer->isSingleLine());

  clickShown("catalogNext");
  EXPECT_EQ(shownCodes(), (QStringList{"T16"}));
  // Row numbers run on across pages, so the single row on page 2 is 16 and not 1.
  EXPECT_EQ(shownCells("catalogTestRow", "catalogTestNumber"), (QStringList{"16"}));
  EXPECT_EQ(footer->text(), "Showing 16 to 16 of 16 tests");
  EXPECT_FALSE(find<QPushButton>("catalogNext")->isEnabled());
  clickShown("catalogPrevious");
  EXPECT_EQ(shownCodes().first(), "T1");

  // Exactly 15 tests: the text without the controls.
  serveTests(numberedTests(15));
  // The fetch goes straight through the store, and the open page has to follow the change by
  // itself.
  testenv::run(store->fetchTests());
  settle();
  EXPECT_EQ(footer->text(), "Showing 1 to 15 of 15 tests");
  EXPECT_FALSE(find<QPushButton>("catalogNext")->isVisible());
  EXPECT_FALSE(find<QWidget>("catalogPageLabel")->isVisible());

  // Typing searches at once and goes back to page 1.
  type("catalogSearch", "t1");
  // "t1" matches the codes T1 and T10 to T15 regardless of case. The names do not add more,
  // because "Test 2" and the like hold no "t1".
  EXPECT_EQ(shownCodes(), (QStringList{"T1", "T10", "T11", "T12", "T13", "T14", "T15"}));
  EXPECT_EQ(page.pageNumber(), 1);
}

// The fixture serves an empty catalogue by default, so nothing needs to be set up here.
TEST_F(CatalogFixture, EmptyCatalogueShowsTheEmptyTextAndNoFooter) {
  CatalogScreen &page = open(CatalogViewMode::category);
  EXPECT_TRUE(page.testsPanel(true)->showsEmptyText());
  EXPECT_EQ(shownText("catalogEmptyText"), "No diagnostic tests match this filter.");
  EXPECT_FALSE(page.testsPanel(true)->footer()->isVisible());
}

// The footer counts "categories" in this view, although its rows are the same three tests.
TEST_F(CatalogFixture, TestCategoryViewHasItsOwnColumnsAndCountsCategories) {
  serveTests(sampleCatalogue());
  CatalogScreen &page = open(CatalogViewMode::category);
  EXPECT_EQ(page.testsPanel(true)->table()->headings(),
            (QStringList{"#", "Test Code", "Test Name", "Test Master", "Price (₹)", "Status", "Actions"}));
  // shownCells() passes over rows without such a label, so an empty list means the column is
  // absent.
  EXPECT_EQ(shownCells("catalogTestRow", "catalogTestSample"), QStringList());
  EXPECT_EQ(page.testsPanel(true)->footer()->text(), "Showing 1 to 3 of 3 categories");
  EXPECT_EQ(dropdown("catalogFilter")->label(), "Filter Test Master");
  EXPECT_EQ(dropdown("catalogFilter")->shownText(), "All Categories");
}

// Deleting the last test of the chosen category would leave a filter that matches nothing, so the
// page must return to showing everything.
TEST_F(CatalogFixture, AFilterWhoseCategoryLeftTheCatalogueFallsBackToAll) {
  serveTests(sampleCatalogue());
  CatalogScreen &page = open(CatalogViewMode::testList);
  choose("catalogFilter", "Serology");
  EXPECT_EQ(shownCodes(), (QStringList{"WID"}));

  server.on("DELETE", "/api/v1/tests/2", TestServer::json(200, {{"message", "Test deleted."}}));
  // Index 0 is WID here, because the filter hides the other rows and hidden rows are not counted.
  inShownRow<QAbstractButton>("catalogTestRow", 0, "catalogTestDelete")->click();
  ASSERT_TRUE(testenv::waitUntil([&] { return store->tests().size() == 2; }));
  settle();
  EXPECT_EQ(page.categoryFilter(), "All");
  EXPECT_EQ(shownCodes(), (QStringList{"CBC", "TSH"}));
  EXPECT_EQ(dropdown("catalogFilter")->shownText(), "All Categories");
}

TEST_F(CatalogFixture, TheStatusPillAsksTheServerToToggleAndDeleteActsWithoutAsking) {
  serveTests(sampleCatalogue());
  open(CatalogViewMode::testList);
  // The server's answer is the second record with is_active turned on. The store is expected to
  // take the new state from it.
  Json toggled = sampleCatalogue()[1];
  toggled["is_active"] = true;
  server.on("PUT", "/api/v1/tests/2", TestServer::json(200, {{"test", toggled}}));
  inShownRow<QAbstractButton>("catalogTestRow", 1, "catalogTestStatus")->click();
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("PUT", "/api/v1/tests/2").empty(); }));
  // The click sends just the request to toggle, not the record or the state wanted.
  EXPECT_EQ(bodies("PUT", "/api/v1/tests/2").front(), (Json{{"toggle_active", true}}));
  // The request reaches the server before its answer reaches the store, so the two need separate
  // waits.
  ASSERT_TRUE(testenv::waitUntil([&] { return store->tests()[1].isActive; }));
  settle();
  // The button is looked up again instead of being kept from before the click, so this holds even
  // if the rows were rebuilt.
  EXPECT_EQ(inShownRow<CatalogPillButton>("catalogTestRow", 1, "catalogTestStatus")->pill()->text(), "ACTIVE");

  server.on("DELETE", "/api/v1/tests/3", TestServer::json(200, {{"message", "Test deleted."}}));
  inShownRow<QAbstractButton>("catalogTestRow", 2, "catalogTestDelete")->click();
  ASSERT_TRUE(testenv::waitUntil([&] { return store->tests().size() == 2; }));
  settle();
  EXPECT_EQ(find<QDialog>("recordDialog"), nullptr); // no confirmation was asked
  EXPECT_EQ(shownCodes(), (QStringList{"CBC", "WID"}));
}

// Setting the current mode again must keep the search and load nothing. A real change must clear
// search, filter and page and load once more.
TEST_F(CatalogFixture, ANewModeClearsTheViewAndReloadsTheSameModeDoesNothing) {
  serveTests(sampleCatalogue());
  CatalogScreen &page = open(CatalogViewMode::testList);
  type("catalogSearch", "cbc");
  choose("catalogFilter", "Hematology");
  ASSERT_EQ(shownCodes(), (QStringList{"CBC"}));

  // Opening the page has already fetched the tests, so the later check counts from here.
  const size_t before = server.requests("GET", "/api/v1/tests").size();
  page.setMode(CatalogViewMode::testList);
  settle();
  EXPECT_EQ(page.searchText(), "cbc");
  // The one load is the one made on opening.
  EXPECT_EQ(page.loadCount(), 1);

  page.setMode(CatalogViewMode::category);
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("GET", "/api/v1/tests").size() == before + 1; }));
  settle();
  EXPECT_EQ(page.searchText(), "");
  EXPECT_EQ(page.categoryFilter(), "All");
  EXPECT_EQ(page.pageNumber(), 1);
  EXPECT_EQ(page.testsPanel(true)->searchBox()->text(), "");
  EXPECT_EQ(shownCodes(), (QStringList{"CBC", "WID", "TSH"}));

  page.setMode(CatalogViewMode::master);
  // This is the first request for categories, as neither test view asks for them.
  ASSERT_TRUE(testenv::waitUntil([&] { return server.requests("GET", "/api/v1/test-master").size() == 1; }));
  // The loads so far are the list on opening, the category view and the master view.
  EXPECT_EQ(page.loadCount(), 3);
  // Back to the list: its old search text is gone too.
  page.setMode(CatalogViewMode::testList);
  settle();
  EXPECT_EQ(page.testsPanel(false)->searchBox()->text(), "");
}
