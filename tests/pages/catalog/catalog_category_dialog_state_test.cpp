// The Test Master category dialog: start values, the blank-name check and
// the body it hands to the store.
#include "pages/catalog/catalog_category_dialog_state.h"

#include <gtest/gtest.h>

TEST(CatalogCategoryDialogState, StartValuesChecksAndBodies) {
  CatalogCategoryDialogState adding = CatalogCategoryDialogState::forCategory(std::nullopt);
  EXPECT_EQ(adding.title(), "Add Test Master");
  EXPECT_EQ(adding.saveText(), "Save Test Master");
  EXPECT_TRUE(adding.isActive);
  // Blanks alone count as an empty name, so confirm() refuses and sets the error text.
  adding.name = "   ";
  EXPECT_FALSE(adding.confirm());
  EXPECT_EQ(adding.error, "Please enter a Category Title / Name.");
  adding.name = "  Hematology ";
  adding.description = " Blood studies  ";
  EXPECT_TRUE(adding.confirm());
  // The body trims both texts, while the blanks inside "Blood studies" stay.
  EXPECT_EQ(adding.body(), (Json{{"name", "Hematology"}, {"description", "Blood studies"}, {"is_active", true}}));

  CatalogCategoryDialogState editing = CatalogCategoryDialogState::forCategory(TestMasterCategoryModel::fromJson(
      {{"id", 4}, {"lab_id", 7}, {"name", "Serology"}, {"description", "Antibodies"}, {"is_active", false}}));
  // The id is kept in the state and decides between the edit and add wording; body() does not send
  // it.
  EXPECT_EQ(editing.categoryId, 4);
  EXPECT_EQ(editing.title(), "Edit Test Master");
  EXPECT_EQ(editing.saveText(), "Update Test Master");
  EXPECT_EQ(editing.description, "Antibodies");
  editing.description = "";
  // A cleared description is sent as an empty text and not left out. The inactive flag of the
  // edited category also travels on, although nothing here touched it.
  EXPECT_EQ(editing.body(), (Json{{"name", "Serology"}, {"description", ""}, {"is_active", false}}));
}
