#pragma once
// CatalogTestEditorState: what the add-or-edit catalogue test dialog holds
// while it is open, its drop-down items, and the request body it hands to
// ErpStore::saveTest. The short layout (Test Category page) hides the
// sub-category, specimen, method, units and range, but their start values
// still travel in the body.
#include "models/catalog_records.h"
#include "models/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct CatalogTestEditorState {
  bool shortLayout = false;
  std::optional<TestCatalogItem> editing; // none while adding
  // The catalogue when the dialog opened, for the sub-category suggestions.
  QList<TestCatalogItem> catalog;

  QStringList categoryOptions;
  QStringList sampleTypeOptions;
  QStringList methodOptions; // the placeholder first

  QString category;
  QString subCategory;
  QString sampleType;
  QString method; // empty: no method
  QString code;
  QString name;
  QString price;
  QString description;
  QString lowDescription;
  QString highDescription;
  QString units;
  QString normalRange;
  bool isActive = true;
  std::optional<QString> error;

  static CatalogTestEditorState open(const std::optional<TestCatalogItem> &test, bool shortLayout,
                                     const QList<TestMasterCategoryModel> &categories,
                                     const QList<TestCatalogItem> &catalog);

  bool isEditing() const { return editing.has_value(); }
  std::optional<qint64> testId() const;
  QString title() const;
  QString saveText() const;

  // The built-in suggestions of exactly this category, then the
  // sub-categories of catalogue tests of this category in any case, the
  // edited test's own sub-category first; each text once.
  QStringList subCategoriesFor(const QString &category) const;
  // The "Test Category" choice shown: the sub-category when among the
  // items, else the first item, else none.
  std::optional<QString> shownSubCategory() const;
  // The "Method / Analyzer" choice shown: the placeholder while no method.
  QString shownMethod() const;

  // The full editor moves the sub-category to the new category's first
  // suggestion (when it has any); the short editor keeps it.
  void chooseCategory(const QString &value);
  void chooseSubCategory(const QString &value) { subCategory = value; }
  void chooseMethod(const QString &value);

  // The save button: true (close with yes) when the trimmed code and name
  // are both filled; otherwise sets the error text and stays.
  bool confirm();
  // Whether a confirmed dialog still has what a save needs.
  bool canSend() const { return !code.trimmed().isEmpty() && !name.trimmed().isEmpty(); }
  Json body() const;
  // A typed price as sent: finite numbers only; otherwise the edited test's
  // price, or 0 for a new test.
  double priceValue() const;
};
