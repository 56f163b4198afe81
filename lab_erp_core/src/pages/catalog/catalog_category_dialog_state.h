#pragma once
// CatalogCategoryDialogState: what the add-or-edit Test Master category
// dialog holds while it is open, and the body it hands to
// ErpStore::saveTestMaster.
#include "models/catalog_records.h"
#include "models/json.h"

#include <QString>
#include <optional>

struct CatalogCategoryDialogState {
  std::optional<qint64> categoryId; // none while adding
  QString name;
  QString description;
  bool isActive = true;
  std::optional<QString> error;

  static CatalogCategoryDialogState forCategory(const std::optional<TestMasterCategoryModel> &category);

  bool isEditing() const { return categoryId.has_value(); }
  QString title() const;
  QString saveText() const;
  // The save button: true (close with yes) when the trimmed name is filled;
  // otherwise sets the error text and stays.
  bool confirm();
  bool canSend() const { return !name.trimmed().isEmpty(); }
  // {"name", "description", "is_active"}, always all three.
  Json body() const;
};
