/*
 * Fills the category dialog from a record or with defaults, checks the name and builds the JSON to
 * save. Whether categoryId is set selects the title and button text. The body neither carries that
 * id nor repeats the name check, so confirm() has to come first.
 */
#include "pages/catalog/catalog_category_dialog_state.h"

CatalogCategoryDialogState
CatalogCategoryDialogState::forCategory(const std::optional<TestMasterCategoryModel> &category) {
  CatalogCategoryDialogState s;
  if (!category) return s;
  s.categoryId = category->id;
  s.name = category->name;
  s.description = category->description.value_or(QString());
  s.isActive = category->isActive;
  return s;
}

QString CatalogCategoryDialogState::title() const {
  return isEditing() ? QStringLiteral("Edit Test Master") : QStringLiteral("Add Test Master");
}

QString CatalogCategoryDialogState::saveText() const {
  return isEditing() ? QStringLiteral("Update Test Master") : QStringLiteral("Save Test Master");
}

bool CatalogCategoryDialogState::confirm() {
  if (canSend()) return true;
  error = QStringLiteral("Please enter a Category Title / Name.");
  return false;
}

Json CatalogCategoryDialogState::body() const {
  Json j = Json::object();
  // Trimming happens only here; the field keeps the text as typed.
  j["name"] = name.trimmed().toStdString();
  j["description"] = description.trimmed().toStdString();
  j["is_active"] = isActive;
  return j;
}
