// The catalogue test editor: its vocabularies, start values, sub-category
// suggestions and the body it hands to the store, in both layouts.
#include "pages/catalog/catalog_test_editor_state.h"
#include "pages/catalog/catalog_vocabulary.h"

#include <gtest/gtest.h>

namespace {
TestCatalogItem item(const Json &j) { return TestCatalogItem::fromJson(j); }

TestMasterCategoryModel master(const char *name) {
  return TestMasterCategoryModel::fromJson({{"id", 1}, {"lab_id", 7}, {"name", name}});
}

// No test to edit means a new one. The stored category list stays empty here, so the options come
// from the defaults and the given catalogue.
CatalogTestEditorState adding(bool shortLayout, const QList<TestCatalogItem> &catalog = {}) {
  return CatalogTestEditorState::open(std::nullopt, shortLayout, {}, catalog);
}
} // namespace

TEST(CatalogVocabulary, SizesAndExactEntries) {
  using namespace CatalogVocabulary;
  // The sizes catch an entry that was lost or added by accident while the long lists are edited.
  EXPECT_EQ(defaultCategories().size(), 8);
  EXPECT_EQ(specimenTypes().size(), 28);
  EXPECT_EQ(methods().size(), 39);
  qsizetype suggestions = 0;
  // Looks up each default category by its own name. A spelling that differs between the two tables
  // would yield an empty list and pull the sum below 57.
  for (const QString &c : defaultCategories()) suggestions += suggestionsFor(c).size();
  EXPECT_EQ(suggestions, 57);

  EXPECT_EQ(defaultCategories().first(), "Hematology");
  EXPECT_EQ(defaultCategories().last(), "Immunology");
  // Checking by index fixes the order of the list along with the exact spelling and punctuation.
  EXPECT_EQ(specimenTypes()[23], "10% Formalin-Fixed Tissue");
  EXPECT_EQ(specimenTypes()[26], "Semen Sample (3-5 Days Abstinence)");
  // These two differ in word order only and are separate entries; merging them would leave stored
  // tests with a value outside the list.
  EXPECT_TRUE(specimenTypes().contains("Clean-Catch Midstream Urine"));
  EXPECT_TRUE(specimenTypes().contains("Midstream Clean-Catch Urine"));
  EXPECT_EQ(methodPlaceholder(), "— Select Method / Analyzer (Optional) —");
  EXPECT_EQ(methods().first(), "5-Part Automated Hematology Analyzer");
  EXPECT_EQ(methods()[33], "Ziehl-Neelsen (ZN) Acid Fast Stain Microscopy");
  EXPECT_EQ(methods()[34], "10-20% KOH Mount Digestion Microscopy");
  EXPECT_EQ(methods().last(), "BACTEC Automated Continuous Culture");
  EXPECT_EQ(suggestionsFor("Biochemistry")[6], "Serum Electrolytes (Na+, K+, Cl-)");
  EXPECT_EQ(suggestionsFor("Endocrinology").first(), "Thyroid Profile (TFT - T3, T4, TSH)");
  EXPECT_EQ(suggestionsFor("Cytology")[2], "Body Fluid Cytology (Pleural, Ascitic, Synovial)");
  EXPECT_EQ(suggestionsFor("Hematology").last(), "Bleeding Time & Clotting Time (BT/CT)");
  EXPECT_TRUE(suggestionsFor("hematology").isEmpty()); // the table is case-sensitive
}

TEST(CatalogTestEditorState, ANewTestStartsOnTheDefaults) {
  const CatalogTestEditorState s = adding(false);
  EXPECT_FALSE(s.isEditing());
  EXPECT_EQ(s.category, "Hematology");
  EXPECT_EQ(s.subCategory, "Complete Blood Count (CBC)");
  EXPECT_EQ(s.sampleType, "EDTA Whole Blood");
  // The stored method is empty while the selector shows the placeholder, so the placeholder text
  // is for display and never counts as a method.
  EXPECT_EQ(s.method, "");
  EXPECT_EQ(s.shownMethod(), CatalogVocabulary::methodPlaceholder());
  // The price is kept as typed text and becomes a number later, in priceValue().
  EXPECT_EQ(s.price, "300.00");
  EXPECT_TRUE(s.isActive);
  // The 39 methods plus the placeholder. Sample types have no such extra entry, because one is
  // chosen from the start.
  EXPECT_EQ(s.methodOptions.size(), 40);
  EXPECT_EQ(s.sampleTypeOptions, CatalogVocabulary::specimenTypes());
  EXPECT_EQ(s.title(), "Add Test to Catalog");
  EXPECT_EQ(s.saveText(), "Save Test");
  // The title is the visible difference between the two layouts for a new test.
  EXPECT_EQ(adding(true).title(), "Add Test to Category");
}

TEST(CatalogTestEditorState, CategoryOptionsJoinDefaultsStoreCategoriesAndCatalogueOnce) {
  // One new category, one that is only blanks and one that repeats a default.
  const QList<TestCatalogItem> catalog{item({{"id", 1}, {"category", "Molecular"}}),
                                       item({{"id", 2}, {"category", "  "}}),
                                       item({{"id", 3}, {"category", "Serology"}})};
  const CatalogTestEditorState s = CatalogTestEditorState::open(
      std::nullopt, false, {master("Genetics"), master("Hematology"), master("")}, catalog);
  // The eight defaults come first, then new names from the stored categories, then those from the
  // catalogue. "Hematology", "Serology", the empty and the blank name add nothing.
  EXPECT_EQ(s.categoryOptions, (QStringList{"Hematology", "Biochemistry", "Endocrinology", "Serology", "Microbiology",
                                            "Histopathology", "Cytology", "Immunology", "Genetics", "Molecular"}));

  // An edited test of a category found nowhere gets it appended and chosen.
  const CatalogTestEditorState general =
      CatalogTestEditorState::open(item({{"id", 9}, {"code", "X"}, {"name", "Misc"}}), false, {}, catalog);
  // The item names no category, so it arrives as "General". The editor has to offer that value, or
  // the selector would hold a choice missing from its own list.
  EXPECT_EQ(general.category, "General");
  EXPECT_EQ(general.categoryOptions.last(), "General");
  EXPECT_EQ(general.categoryOptions.count("General"), 1);
}

TEST(CatalogTestEditorState, SubCategorySuggestions) {
  // The same category is written in three ways, to separate the exact lookup of built-in
  // suggestions from the scan of the catalogue, which ignores case.
  const QList<TestCatalogItem> catalog{
      item({{"id", 1}, {"category", "hematology"}, {"sub_category", "Iron Studies"}}),
      item({{"id", 2}, {"category", "HEMATOLOGY"}, {"sub_category", "Complete Blood Count (CBC)"}}), // repeat
      item({{"id", 3}, {"category", "Hematology"}, {"sub_category", ""}}),
      item({{"id", 4}, {"category", "Serology"}, {"sub_category", "Febrile Panel"}}),
      item({{"id", 5}, {"category", "Genetics"}}),
  };
  const CatalogTestEditorState s = adding(false, catalog);
  const QStringList &builtIn = CatalogVocabulary::suggestionsFor("Hematology");

  // Built-in suggestions stay in front and the catalogue adds just what is new: the repeated blood
  // count and the empty text are skipped.
  QStringList hematology = builtIn;
  hematology << "Iron Studies";
  EXPECT_EQ(s.subCategoriesFor("Hematology"), hematology);
  // Lower-case text: no built-ins (exact lookup), the catalogue scan ignores case.
  EXPECT_EQ(s.subCategoriesFor("hematology"), (QStringList{"Iron Studies", "Complete Blood Count (CBC)"}));
  EXPECT_EQ(s.subCategoriesFor("Serology").last(), "Febrile Panel");
  EXPECT_TRUE(s.subCategoriesFor("Genetics").isEmpty());

  // The edited test's own sub-category comes first, once.
  const CatalogTestEditorState edit = CatalogTestEditorState::open(
      item({{"id", 9}, {"category", "Hematology"}, {"sub_category", "Special Coagulation"}}), false, {}, catalog);
  EXPECT_EQ(edit.subCategoriesFor("Hematology").first(), "Special Coagulation");
  // The edited test's own value is offered under every category tried here, also one it does not
  // belong to, so changing the category does not lose it.
  EXPECT_EQ(edit.subCategoriesFor("Serology").first(), "Special Coagulation");
  const CatalogTestEditorState known = CatalogTestEditorState::open(
      item({{"id", 9}, {"category", "Hematology"}, {"sub_category", "Reticulocyte Count"}}), false, {}, catalog);
  // A value that is already a suggestion keeps its place and is not moved to the front, so the
  // list equals that of a new test.
  EXPECT_EQ(known.subCategoriesFor("Hematology"), hematology);
}

TEST(CatalogTestEditorState, ChoosingATestMasterMovesTheSubCategoryOnlyInTheFullEditor) {
  CatalogTestEditorState full = adding(false);
  // In the full layout a new category selects its first suggestion, replacing the Hematology start
  // value.
  full.chooseCategory("Biochemistry");
  EXPECT_EQ(full.subCategory, "Liver Function Test (LFT)");
  EXPECT_EQ(full.shownSubCategory(), "Liver Function Test (LFT)");

  full.chooseCategory("Genetics"); // no suggestions at all: the old text stays, nothing is shown as chosen
  EXPECT_EQ(full.subCategory, "Liver Function Test (LFT)");
  // Stored and shown value part here: the old text is no option of "Genetics", so the selector
  // gets nullopt and not a value it cannot display.
  EXPECT_EQ(full.shownSubCategory(), std::nullopt);
  // The body goes by the stored text and not by what is shown. value() falls back to an empty
  // text, so a missing key would fail the comparison as well.
  EXPECT_EQ(full.body().value("sub_category", ""), "Liver Function Test (LFT)");

  CatalogTestEditorState brief = adding(true);
  brief.chooseCategory("Serology");
  EXPECT_EQ(brief.category, "Serology");
  // Serology has suggestions, yet the short layout leaves the sub-category at its start value.
  EXPECT_EQ(brief.subCategory, "Complete Blood Count (CBC)");
}

TEST(CatalogTestEditorState, EditedTestValuesOutsideTheListsAreOffered) {
  // Method and sample type are in neither built-in list, and the sub-category is missing
  // altogether.
  CatalogTestEditorState s = CatalogTestEditorState::open(item({{"id", 4},
                                                                {"code", "HBA"},
                                                                {"name", "HbA1c"},
                                                                {"category", "Biochemistry"},
                                                                {"method", "Boronate Affinity"},
                                                                {"sample_type", "Capillary Blood"},
                                                                {"price", 450},
                                                                {"is_active", false}}),
                                                          false, {}, {});
  EXPECT_EQ(s.methodOptions[0], CatalogVocabulary::methodPlaceholder());
  // An unknown method goes in right behind the placeholder, which has to stay at index 0. The
  // sample types have no placeholder, so there the unknown value comes first.
  EXPECT_EQ(s.methodOptions[1], "Boronate Affinity");
  EXPECT_EQ(s.shownMethod(), "Boronate Affinity");
  EXPECT_EQ(s.sampleTypeOptions.first(), "Capillary Blood");
  EXPECT_EQ(s.sampleType, "Capillary Blood");
  EXPECT_EQ(s.subCategory, "Liver Function Test (LFT)"); // none of its own: the first suggestion
  // The number 450 becomes text with two decimals, the form in which the field is edited.
  EXPECT_EQ(s.price, "450.00");
  EXPECT_FALSE(s.isActive);
  EXPECT_EQ(s.title(), "Edit Test: HBA");
  EXPECT_EQ(s.saveText(), "Update Test");

  // Choosing the placeholder clears the method, and the body then leaves the key out instead of
  // sending the placeholder text.
  s.chooseMethod(CatalogVocabulary::methodPlaceholder());
  EXPECT_EQ(s.method, "");
  EXPECT_FALSE(s.body().contains("method"));

  TestCatalogItem blankSub = item({{"id", 4}, {"method", "ECLIA / CLIA"}});
  // Set after reading, so the field is present but empty. That differs from the absent one above,
  // which was filled with the first suggestion.
  blankSub.subCategory = QString();
  const CatalogTestEditorState known = CatalogTestEditorState::open(blankSub, false, {}, {});
  // "ECLIA / CLIA" is a known method, so nothing is added to the 39 entries and the placeholder.
  EXPECT_EQ(known.methodOptions.size(), 40);
  EXPECT_EQ(known.subCategory, ""); // an empty sub-category stays empty
  EXPECT_EQ(known.sampleType, "EDTA Whole Blood");
}

TEST(CatalogTestEditorState, BlankCodeOrNameShowsTheErrorAndKeepsTheValues) {
  CatalogTestEditorState s = adding(false);
  s.code = "CBC";
  // Both fields are required, and blanks alone do not fill the name. A refused confirm() may set
  // the error but must not touch what was typed.
  s.name = "   ";
  s.units = "g/dL";
  EXPECT_FALSE(s.confirm());
  EXPECT_EQ(s.error, "Please fill in both Test Code and Test Name.");
  EXPECT_EQ(s.code, "CBC");
  EXPECT_EQ(s.units, "g/dL");
  s.name = "Complete Blood Count";
  EXPECT_TRUE(s.confirm());
}

TEST(CatalogTestEditorState, RequestBodies) {
  // Fills every optional field, so a value dropped on the way to the body is noticed. There is no
  // is_active key, and the cases below expect true for it.
  const TestCatalogItem edited = item({{"id", 12},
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
                                       {"high_description", "High"}});
  // Opens a new state for each case, applies the change and returns it by value, so no case sees
  // the edits of another. The generic parameter accepts a different lambda each time.
  auto make = [&](bool editing, bool shortLayout, auto change) {
    CatalogTestEditorState s =
        CatalogTestEditorState::open(editing ? std::optional(edited) : std::nullopt, shortLayout, {}, {});
    change(s);
    return s;
  };
  struct Case {
    const char *what;
    CatalogTestEditorState state;
    Json expected;
  };
  // The whole body is compared, so a key missing from the expected value must also be missing from
  // the request, as method and normal_range are in the first case.
  const Case cases[] = {
      {"new, full editor, code lower case with blanks",
       make(false, false,
            [](auto &s) {
              // The code is trimmed and put in upper case; name, units and description are only
              // trimmed.
              s.code = "  cbc ";
              s.name = "  Complete Blood Count ";
              s.units = " g/dL ";
              s.description = "  Within limits ";
            }),
       {{"code", "CBC"},
        {"name", "Complete Blood Count"},
        {"category", "Hematology"},
        {"sub_category", "Complete Blood Count (CBC)"},
        {"price", 300.0},
        {"sample_type", "EDTA Whole Blood"},
        {"units", "g/dL"},
        {"description", "Within limits"},
        {"low_description", ""},
        {"high_description", ""},
        {"is_active", true}}},
      {"new, short editor, Serology keeps the hidden start values",
       make(false, true,
            [](auto &s) {
              s.code = "WID";
              s.name = "Widal";
              // Changes the category alone in this layout, so the Hematology sub-category and
              // sample type still go out.
              s.chooseCategory("Serology");
              s.price = "250";
            }),
       {{"code", "WID"},
        {"name", "Widal"},
        {"category", "Serology"},
        {"sub_category", "Complete Blood Count (CBC)"},
        {"price", 250.0},
        {"sample_type", "EDTA Whole Blood"},
        {"description", ""},
        {"low_description", ""},
        {"high_description", ""},
        {"is_active", true}}},
      {"new with a price that is not a number",
       make(false, false,
            [](auto &s) {
              s.code = "X";
              s.name = "Y";
              // A new test has no earlier price to return to, so unreadable text gives 0.0 and not
              // the start value of 300.
              s.price = "abc";
              s.isActive = false;
            }),
       {{"code", "X"},
        {"name", "Y"},
        {"category", "Hematology"},
        {"sub_category", "Complete Blood Count (CBC)"},
        {"price", 0.0},
        {"sample_type", "EDTA Whole Blood"},
        {"description", ""},
        {"low_description", ""},
        {"high_description", ""},
        {"is_active", false}}},
      {"edit, short editor, untouched: every hidden value travels",
       make(true, true, [](auto &) {}),
       {{"code", "LFT"},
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
        {"is_active", true}}},
      {"edit with price, units, range and a description cleared",
       make(true, false,
            [](auto &s) {
              // With an edited test, an empty price falls back to the stored 450.
              s.price = "";
              // Blank units, range and sub-category are left out of the body, whereas a cleared
              // description is sent as an empty text.
              s.units = "  ";
              s.normalRange = "";
              s.lowDescription = "";
              s.subCategory = " ";
            }),
       {{"code", "LFT"},
        {"name", "Liver Function"},
        {"category", "Biochemistry"},
        {"price", 450.0},
        {"sample_type", "Serum"},
        {"method", "Enzymatic Colorimetric"},
        {"description", "Normal"},
        {"low_description", ""},
        {"high_description", "High"},
        {"is_active", true}}},
  };
  // Prints the actual body next to the case name, since the cases share this one line.
  for (const Case &c : cases) EXPECT_EQ(c.state.body(), c.expected) << c.what << "\n" << c.state.body().dump();

  // Prices that are not finite numbers keep the edited test's price.
  for (const char *typed : {"nan", "inf", "1,200", "12 rs"}) {
    const CatalogTestEditorState s = make(true, false, [&](auto &st) { st.price = typed; });
    EXPECT_EQ(s.priceValue(), 450.0) << typed;
  }
  // Blanks around a valid number do no harm, and the typed price replaces the stored one.
  EXPECT_EQ(make(true, false, [](auto &st) { st.price = " 99.5 "; }).priceValue(), 99.5);
}
