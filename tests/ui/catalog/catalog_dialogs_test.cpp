// The catalogue's two record dialogs as the server sees them: the test
// editor in its full and short layouts, and the Test Master category dialog
// with the Test Master view around it.
#include "catalog_fixture.h"

#include "theme/erp_card_frame.h"
#include "theme/erp_toggle_switch.h"
#include "theme/status_pill.h"
#include "ui/catalog/catalog_category_dialog.h"
#include "ui/catalog/catalog_dialog_parts.h"
#include "ui/catalog/catalog_master_panel.h"
#include "ui/catalog/catalog_pagination_footer.h"
#include "ui/catalog/catalog_test_dialog.h"

#include <QPlainTextEdit>

namespace {
// The record fills in the code, name, both kinds of category, price, sample, method, units, range
// and three descriptions, so a value lost between the list, the dialog and the PUT body shows up
// as a difference. It serves as the catalogue row and also as the answer to the PUT.
Json editedTest() {
  return {{"id", 12},
          {"code", "LFT"},
          {"name", "Liver Function"},
          {"category", "Biochemistry"},
          {"sub_category", "Liver Function Test (LFT)"},
          {"price", 450},
          {"sample_type", "Serum"},
          {"method", "Enzymatic Colorimetric"},
          {"units", "U/L"},
          {"normal_range", "7 - 56"},
          {"description", "Normal"},
          {"low_description", "Low"},
          {"high_description", "High"},
          {"is_active", true}};
}

// The three records differ on purpose. Hematology belongs to a lab and has a description but no
// is_active, Serology has a null lab_id and no description, and Thyroid Panel is switched off and
// counts no tests. The tests below address them by row index, so their order matters.
Json categories() {
  return Json::array({
      {{"id", 1}, {"lab_id", 7}, {"name", "Hematology"}, {"description", "Blood cells"}, {"tests_count", 12}},
      {{"id", 2}, {"lab_id", nullptr}, {"name", "Serology"}, {"tests_count", 4}},
      {{"id", 3}, {"lab_id", 7}, {"name", "Thyroid Panel"}, {"is_active", false}, {"tests_count", 0}},
  });
}
} // namespace

// Walks the full layout from its start values through its height limits to the POST body. The
// values typed carry stray blanks, small letters, an emptied field and a price that is no number,
// so the final comparison covers the clean-up done on saving.
TEST_F(CatalogFixture, FullEditorAddsATestWithTheChosenValues) {
  // The answer is registered before the dialog opens, so it is in place when Save sends the
  // request.
  server.on("POST", "/api/v1/tests", TestServer::json(201, {{"test", {{"id", 40}, {"code", "LFT2"}}}}));
  CatalogScreen &page = open(CatalogViewMode::testList);
  (void)page;
  clickShown("catalogAddTest");
  auto *dialog = find<CatalogTestDialog>("catalogTestDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), "Add Test to Catalog");
  // These are the start values before any input. The short editor sends the same sub-category,
  // sample type and price without being asked for them, as the next test shows.
  EXPECT_EQ(dropdown("catalogTestCategory")->shownText(), "Hematology");
  EXPECT_EQ(dropdown("catalogTestSubCategory")->shownText(), "Complete Blood Count (CBC)");
  EXPECT_EQ(dropdown("catalogTestSampleType")->shownText(), "EDTA Whole Blood");
  // The method starts on a placeholder entry, which stands for no choice.
  EXPECT_EQ(dropdown("catalogTestMethod")->shownText(), "— Select Method / Analyzer (Optional) —");
  EXPECT_EQ(find<QLineEdit>("catalogTestPrice")->text(), "300.00");
  // On a tall window the card still stops at 740 px and its form scrolls.
  resizeHost(QSize(1366, 1400));
  // The new size has to reach the dialog's layout before the card is measured.
  settle();
  // The card's contents margins hold its shadow, so they are taken off to get the box a user sees.
  // With margins of 20 px above and below, a card widget 780 px high would measure 740.
  const auto boxHeight = [&] {
    const QMargins shadow = dialog->card()->contentsMargins();
    return dialog->card()->height() - shadow.top() - shadow.bottom();
  };
  // The upper bound checks the cap on a 1400 px window. The lower one makes sure the card really
  // uses the space, since a collapsed card would also pass the first check.
  EXPECT_LE(boxHeight(), 740);
  EXPECT_GT(boxHeight(), 600);
  // On a window lower than the cap, the window has to set the limit instead, so the box must stay
  // below 700 px.
  resizeHost(QSize(1366, 700));
  settle();
  EXPECT_LT(boxHeight(), 700);

  // Capitals appear while typing, but the blanks stay in the field until saving: " lft2 " shows as
  // " LFT2 " and travels as "LFT2".
  type("catalogTestCode", " lft2 ");
  EXPECT_EQ(find<QLineEdit>("catalogTestCode")->text(), " LFT2 "); // shown in capitals
  type("catalogTestName", "  Liver Panel ");
  // The category comes first because choosing it moves the sub-category, here from Complete Blood
  // Count (CBC) to Liver Function Test (LFT). The Lipid Profile choice has to follow it to reach
  // the body.
  choose("catalogTestCategory", "Biochemistry");
  EXPECT_EQ(dropdown("catalogTestSubCategory")->shownText(), "Liver Function Test (LFT)");
  choose("catalogTestSubCategory", "Lipid Profile (LIPID)");
  choose("catalogTestSampleType", "Serum (12h Fasting)");
  choose("catalogTestMethod", "Enzymatic CHOD-PAP / GPO-PAP");
  type("catalogTestUnits", " mg/dL ");
  // An empty text makes type() select the content and press Backspace. The emptied range is then
  // missing from the body altogether, while the blank descriptions are sent as "".
  type("catalogTestRange", "");
  // Letters in the price do not stop the save; the body carries 0.0.
  type("catalogTestPrice", "abc");
  // type() looks for a QLineEdit, so this multi-line field gets its keys directly.
  QTest::keyClicks(find<QPlainTextEdit>("catalogTestHighDescription"), "Raised");
  click("catalogTestSave");

  // The click returns before the request has reached the server. Without this wait, front() below
  // could be called on an empty list.
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("POST", "/api/v1/tests").empty(); }));
  // The whole object is compared, so an extra key fails the test just as a missing one does. That
  // is how the absent normal_range is checked.
  EXPECT_EQ(bodies("POST", "/api/v1/tests").front(), (Json{{"code", "LFT2"},
                                                           {"name", "Liver Panel"},
                                                           {"category", "Biochemistry"},
                                                           {"sub_category", "Lipid Profile (LIPID)"},
                                                           {"price", 0.0},
                                                           {"sample_type", "Serum (12h Fasting)"},
                                                           {"method", "Enzymatic CHOD-PAP / GPO-PAP"},
                                                           {"units", "mg/dL"},
                                                           {"description", ""},
                                                           {"low_description", ""},
                                                           {"high_description", "Raised"},
                                                           {"is_active", true}}));
}

// The short layout is used twice, once to add and once to edit. Adding must send start values for
// fields it does not offer, and editing must hand back the values the test already had.
TEST_F(CatalogFixture, ShortEditorSendsItsHiddenStartValues) {
  server.on("POST", "/api/v1/tests", TestServer::json(201, {{"test", {{"id", 41}}}}));
  // One test is served from the start, so there is a row to edit after the add.
  serveTests(Json::array({editedTest()}));
  open(CatalogViewMode::category);
  clickShown("catalogAddTest");
  auto *dialog = find<CatalogTestDialog>("catalogTestDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), "Add Test to Category");
  // Neither field can be found in this layout, yet the body below still holds a sub-category. The
  // units have no start value and are left out.
  EXPECT_EQ(find<QWidget>("catalogTestSubCategory"), nullptr);
  EXPECT_EQ(find<QWidget>("catalogTestUnits"), nullptr);
  type("catalogTestCode", "wid");
  type("catalogTestName", "Widal");
  // In the full editor a new category also moves the sub-category. Here the hidden one stays at
  // Complete Blood Count (CBC), although Serology is chosen.
  choose("catalogTestCategory", "Serology");
  click("catalogTestSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("POST", "/api/v1/tests").empty(); }));
  EXPECT_EQ(bodies("POST", "/api/v1/tests").front(), (Json{{"code", "WID"},
                                                           {"name", "Widal"},
                                                           {"category", "Serology"},
                                                           {"sub_category", "Complete Blood Count (CBC)"},
                                                           {"price", 300.0},
                                                           {"sample_type", "EDTA Whole Blood"},
                                                           {"description", ""},
                                                           {"low_description", ""},
                                                           {"high_description", ""},
                                                           {"is_active", true}}));
  // The add ends, its answer taken into the list, before the edit: the
  // edited test is then found by its code, wherever the new one went (the
  // click used to land on whichever test was first at that moment).
  ASSERT_TRUE(testenv::waitUntil([&] {
    // settle() runs the deferred deletes, so a dialog that has closed is really gone when find()
    // looks for it. Otherwise the edit below could meet the old dialog under the same name.
    settle();
    return find<CatalogTestDialog>("catalogTestDialog") == nullptr;
  }));
  int lft = -1;
  // Two rows are enough: the served test and the one just added. If just one is shown,
  // inShownRow() gives null for the second and the loop passes over it.
  for (int row = 0; row < 2 && lft < 0; ++row)
    if (auto *code = inShownRow<QLabel>("catalogTestRow", row, "catalogTestCode"); code && code->text() == "LFT")
      lft = row;
  // This has to stop the test when no row matched. inShownRow() checks an index against the upper
  // end alone, so -1 would get through to the list access.
  ASSERT_GE(lft, 0);

  // Editing from the short editor: every hidden value of the test travels.
  server.on("PUT", "/api/v1/tests/12", TestServer::json(200, {{"test", editedTest()}}));
  inShownRow<QAbstractButton>("catalogTestRow", lft, "catalogTestEdit")->click();
  settle();
  ASSERT_NE(find<CatalogTestDialog>("catalogTestDialog"), nullptr);
  EXPECT_EQ(find<CatalogTestDialog>("catalogTestDialog")->title(), "Edit Test: LFT");
  // An emptied price falls back to the test's own 450 in the body, unlike the letters in the full
  // editor, which became 0.0.
  type("catalogTestPrice", "");
  // The served test is active, so one click turns it off. That makes is_active the one value that
  // differs from editedTest() in the PUT.
  find<ErpToggleSwitch>("catalogTestActive")->click();
  settle();
  EXPECT_EQ(shownText("catalogTestActiveText"), "Inactive");
  click("catalogTestSave");
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("PUT", "/api/v1/tests/12").empty(); }));
  EXPECT_EQ(bodies("PUT", "/api/v1/tests/12").front(), (Json{{"code", "LFT"},
                                                             {"name", "Liver Function"},
                                                             {"category", "Biochemistry"},
                                                             {"sub_category", "Liver Function Test (LFT)"},
                                                             {"price", 450.0},
                                                             {"sample_type", "Serum"},
                                                             {"method", "Enzymatic Colorimetric"},
                                                             {"units", "U/L"},
                                                             {"normal_range", "7 - 56"},
                                                             {"description", "Normal"},
                                                             {"low_description", "Low"},
                                                             {"high_description", "High"},
                                                             {"is_active", false}}));
}

// A save that fails the check must leave the dialog open with its input intact. After that, three
// ways of closing it are tried in turn, and the server must have seen no write at the end.
TEST_F(CatalogFixture, BlankCodeOrNameKeepsTheDialogOpenAndClosingOtherwiseSendsNothing) {
  serveTests(Json::array({editedTest()}));
  open(CatalogViewMode::testList);
  inShownRow<QAbstractButton>("catalogTestRow", 0, "catalogTestEdit")->click();
  settle();
  type("catalogTestName", "");
  type("catalogTestUnits", "g/L");
  click("catalogTestSave");
  auto *dialog = find<CatalogTestDialog>("catalogTestDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  // Just the name is blank here, but the message names both fields.
  EXPECT_EQ(CatalogDialogParts::bannerText(find<QWidget>("catalogTestError")),
            "Please fill in both Test Code and Test Name.");
  // The units typed before the failed save are still there, so the user need not enter them again.
  EXPECT_EQ(find<QLineEdit>("catalogTestUnits")->text(), "g/L");
  EXPECT_EQ(find<QLineEdit>("catalogTestCode")->text(), "LFT");

  // Cancel, the close button and Escape all send nothing.
  click("catalogTestCancel");
  settle();
  // The catalogue holds a single test, so the first visible edit button is the right one. The
  // settle() before it has removed the previous dialog.
  clickShown("catalogTestEdit");
  click("catalogDialogClose");
  settle();
  clickShown("catalogTestEdit");
  QTest::keyClick(find<CatalogTestDialog>("catalogTestDialog"), Qt::Key_Escape);
  settle();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // An edit would be sent as a PUT and an add as a POST, so both are checked.
  EXPECT_TRUE(server.requests("PUT", "/api/v1/tests/12").empty());
  EXPECT_TRUE(server.requests("POST", "/api/v1/tests").empty());
}

// Covers the view around the category dialog: what the rows show, how the search narrows them and
// how a delete reaches the store.
TEST_F(CatalogFixture, TestMasterViewListsCategoriesAndGlobalOnesOfferNoButtons) {
  serveCategories(categories());
  CatalogScreen &page = open(CatalogViewMode::master);
  EXPECT_EQ(shownCells("catalogMasterRow", "catalogMasterName"),
            (QStringList{"Hematology", "Serology", "Thyroid Panel"}));
  EXPECT_EQ(shownCells("catalogMasterRow", "catalogMasterTests"), (QStringList{"12", "4", "0"}));
  EXPECT_EQ(inShownRow<QLabel>("catalogMasterRow", 0, "catalogMasterDescription")->text(), "Blood cells");
  // The label is present in the row but hidden, because Serology came without a description.
  EXPECT_FALSE(inShownRow<QLabel>("catalogMasterRow", 1, "catalogMasterDescription")->isVisible());
  EXPECT_TRUE(inShownRow<QLabel>("catalogMasterRow", 1, "catalogMasterGlobal")->isVisible());
  // A null lab_id marks the category as global. Its buttons exist in the row but stay hidden, so
  // the test asks for visibility and not for null.
  EXPECT_FALSE(inShownRow<QAbstractButton>("catalogMasterRow", 1, "catalogMasterEdit")->isVisible());
  EXPECT_FALSE(inShownRow<QAbstractButton>("catalogMasterRow", 1, "catalogMasterDelete")->isVisible());
  EXPECT_TRUE(inShownRow<QAbstractButton>("catalogMasterRow", 0, "catalogMasterEdit")->isVisible());
  EXPECT_EQ(inShownRow<StatusPill>("catalogMasterRow", 2, "catalogMasterStatus")->text(), "INACTIVE");
  EXPECT_EQ(page.masterPanel()->footer()->text(), "Showing 1 to 3 of 3 categories");

  // The search ignores case: "HEM" finds Hematology.
  type("catalogMasterSearch", "HEM");
  EXPECT_EQ(shownCells("catalogMasterRow", "catalogMasterName"), (QStringList{"Hematology"}));
  type("catalogMasterSearch", "cells"); // descriptions are not searched
  EXPECT_TRUE(page.masterPanel()->showsEmptyText());
  EXPECT_EQ(shownText("catalogMasterEmptyText"), "No Test Master categories found.");
  EXPECT_FALSE(page.masterPanel()->footer()->isVisible());

  server.on("DELETE", "/api/v1/test-master/3", TestServer::json(200, {{"message", "Category deleted."}}));
  // Row indexes count visible rows, so the search is cleared first to bring Thyroid Panel back to
  // index 2.
  type("catalogMasterSearch", "");
  inShownRow<QAbstractButton>("catalogMasterRow", 2, "catalogMasterDelete")->click();
  // The shrinking store shows that the answer was taken in. No dialog is answered in between, so
  // the delete acts on the click itself.
  ASSERT_TRUE(testenv::waitUntil([&] { return store->testMasterCategories().size() == 2; }));
  EXPECT_EQ(requestLines().filter("test-master/3"), (QStringList{"DELETE /test-master/3"}));
}

// Goes through a refused save, an add and an edit with the same dialog type.
TEST_F(CatalogFixture, CategoryDialogSendsItsBodyAndChecksTheName) {
  serveCategories(categories());
  open(CatalogViewMode::master);
  server.on("POST", "/api/v1/test-master", TestServer::json(201, {{"message", "Category saved."}}));
  server.on("PUT", "/api/v1/test-master/1", TestServer::json(200, {{"message", "Category saved."}}));

  clickShown("catalogAddCategory");
  auto *dialog = find<CatalogCategoryDialog>("catalogCategoryDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->title(), "Add Test Master");
  // The name is still blank, so this save must send nothing. The body check below covers that too:
  // front() is the first POST, and a request from this click would stand there.
  click("catalogCategorySave");
  EXPECT_EQ(CatalogDialogParts::bannerText(find<QWidget>("catalogCategoryError")),
            "Please enter a Category Title / Name.");
  type("catalogCategoryName", "  Molecular Biology ");
  QTest::keyClicks(find<QPlainTextEdit>("catalogCategoryDescription"), " PCR based ");
  click("catalogCategorySave");
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("POST", "/api/v1/test-master").empty(); }));
  EXPECT_EQ(bodies("POST", "/api/v1/test-master").front(),
            (Json{{"name", "Molecular Biology"}, {"description", "PCR based"}, {"is_active", true}}));

  // The add dialog must be gone before the edit opens, since both carry the same object name.
  ASSERT_TRUE(testenv::waitUntil([&] { return find<CatalogCategoryDialog>("catalogCategoryDialog") == nullptr; }));
  settle();
  inShownRow<QAbstractButton>("catalogMasterRow", 0, "catalogMasterEdit")->click();
  settle();
  ASSERT_NE(find<CatalogCategoryDialog>("catalogCategoryDialog"), nullptr);
  EXPECT_EQ(find<CatalogCategoryDialog>("catalogCategoryDialog")->title(), "Edit Test Master");
  // The cleared description is sent as "" and not left out, so the old "Blood cells" is replaced.
  find<QPlainTextEdit>("catalogCategoryDescription")->clear();
  click("catalogCategorySave");
  ASSERT_TRUE(testenv::waitUntil([&] { return !server.requests("PUT", "/api/v1/test-master/1").empty(); }));
  // Hematology was served without is_active, and the dialog treats that as active.
  EXPECT_EQ(bodies("PUT", "/api/v1/test-master/1").front(),
            (Json{{"name", "Hematology"}, {"description", ""}, {"is_active", true}}));
}

// With 15 rows to a page, 31 categories split into 15, 15 and 1, so the last page holds a single
// row.
TEST_F(CatalogFixture, ThirtyOneCategoriesMakeThreePages) {
  Json many = Json::array();
  for (int i = 1; i <= 31; ++i) many.push_back({{"id", i}, {"lab_id", 7}, {"name", "Dept " + std::to_string(i)}});
  serveCategories(many);
  CatalogScreen &page = open(CatalogViewMode::master);
  // clickShown() also requires the button to be enabled, so the second click proves that page 2
  // still offers a next page.
  clickShown("catalogNext");
  clickShown("catalogNext");
  EXPECT_EQ(shownCells("catalogMasterRow", "catalogMasterName"), (QStringList{"Dept 31"}));
  EXPECT_EQ(page.masterPanel()->footer()->text(), "Showing 31 to 31 of 31 categories");
  EXPECT_EQ(page.masterPanel()->footer()->pageLabel(), "Page 3 / 3");
}
