/*
 * Holds the fields of the add-or-edit test dialog, from opening to the JSON that is saved. open()
 * builds the option lists and fills the fields from the test or from defaults, the choose methods
 * update them, and confirm() decides whether the dialog may close. The catalogue copy and the
 * edited test are kept because sub-category suggestions are worked out from them again on each
 * call. Some values shown differ from those stored: shownMethod() and shownSubCategory() supply a
 * display value without changing the field.
 */
#include "pages/catalog/catalog_test_editor_state.h"

#include "models/number_text.h"
#include "pages/catalog/catalog_vocabulary.h"

#include <QSet>

namespace {
const QString kFallbackSubCategory = QStringLiteral("Complete Blood Count (CBC)");
const QString kDefaultSampleType = QStringLiteral("EDTA Whole Blood");

// Appends `text` unless it is blank or already there (first position kept).
void addOnce(QStringList &out, QSet<QString> &seen, const QString &text) {
  // Blankness is judged on trimmed text, but the text is compared and stored untrimmed, so "Blood"
  // and "Blood " are two entries.
  if (text.trimmed().isEmpty() || seen.contains(text)) return;
  seen.insert(text);
  out << text;
}

bool filled(const std::optional<QString> &text) { return text && !text->isEmpty(); }
} // namespace

CatalogTestEditorState CatalogTestEditorState::open(const std::optional<TestCatalogItem> &test, bool shortLayout,
                                                    const QList<TestMasterCategoryModel> &categories,
                                                    const QList<TestCatalogItem> &catalog) {
  CatalogTestEditorState s;
  s.shortLayout = shortLayout;
  // The edited test and the catalogue must be set before subCategoriesFor() is called further
  // down, as it reads both.
  s.editing = test;
  s.catalog = catalog;

  QSet<QString> seen;
  for (const QString &c : CatalogVocabulary::defaultCategories()) addOnce(s.categoryOptions, seen, c);
  for (const TestMasterCategoryModel &c : categories) addOnce(s.categoryOptions, seen, c.name);
  for (const TestCatalogItem &t : catalog) addOnce(s.categoryOptions, seen, t.category);
  s.category = test ? test->category : s.categoryOptions.first();
  // Guarantees that the selected category is among the options, even a blank one that addOnce
  // skipped.
  if (!s.categoryOptions.contains(s.category)) s.categoryOptions << s.category;

  s.sampleTypeOptions = CatalogVocabulary::specimenTypes();
  s.methodOptions = QStringList{CatalogVocabulary::methodPlaceholder()} + CatalogVocabulary::methods();
  if (test) {
    if (filled(test->sampleType) && !s.sampleTypeOptions.contains(*test->sampleType))
      s.sampleTypeOptions.prepend(*test->sampleType);
    // Index 1 puts a method missing from the vocabulary right after the placeholder, which stays
    // first.
    if (filled(test->method) && !CatalogVocabulary::methods().contains(*test->method))
      s.methodOptions.insert(1, *test->method);
    s.sampleType = filled(test->sampleType) ? *test->sampleType : kDefaultSampleType;
    s.method = test->method.value_or(QString());
    s.code = test->code;
    s.name = test->name;
    if (test->subCategory) {
      s.subCategory = *test->subCategory; // an empty one stays empty
    } else {
      // Only a missing sub-category gets a suggestion.
      const QStringList suggestions = s.subCategoriesFor(test->category);
      s.subCategory = suggestions.isEmpty() ? kFallbackSubCategory : suggestions.first();
    }
    s.price = NumberText::fixed(test->price, 2);
    s.description = test->description.value_or(QString());
    s.lowDescription = test->lowDescription.value_or(QString());
    s.highDescription = test->highDescription.value_or(QString());
    s.units = test->units.value_or(QString());
    s.normalRange = test->normalRange.value_or(QString());
    s.isActive = test->isActive;
  } else {
    s.sampleType = kDefaultSampleType;
    const QStringList suggestions = s.subCategoriesFor(s.category);
    s.subCategory = suggestions.isEmpty() ? kFallbackSubCategory : suggestions.first();
    s.price = QStringLiteral("300.00");
  }
  return s;
}

std::optional<qint64> CatalogTestEditorState::testId() const {
  if (!editing) return std::nullopt;
  return editing->id;
}

QString CatalogTestEditorState::title() const {
  if (editing) return QStringLiteral("Edit Test: ") + editing->code;
  return shortLayout ? QStringLiteral("Add Test to Category") : QStringLiteral("Add Test to Catalog");
}

QString CatalogTestEditorState::saveText() const {
  return editing ? QStringLiteral("Update Test") : QStringLiteral("Save Test");
}

// Collects suggestions in order: vocabulary, then those of catalogue tests in the same category,
// ignoring case. Duplicates are dropped at the end, keeping the first position.
QStringList CatalogTestEditorState::subCategoriesFor(const QString &forCategory) const {
  QStringList list = CatalogVocabulary::suggestionsFor(forCategory);
  for (const TestCatalogItem &t : catalog)
    if (filled(t.subCategory) && t.category.compare(forCategory, Qt::CaseInsensitive) == 0) list << *t.subCategory;
  // The edited test's own sub-category is offered whichever category is asked for, and goes first
  // when the list lacks it.
  if (editing && filled(editing->subCategory) && !list.contains(*editing->subCategory))
    list.prepend(*editing->subCategory);
  QStringList out;
  QSet<QString> seen;
  for (const QString &text : list) {
    if (seen.contains(text)) continue;
    seen.insert(text);
    out << text;
  }
  return out;
}

std::optional<QString> CatalogTestEditorState::shownSubCategory() const {
  const QStringList items = subCategoriesFor(category);
  // The stored value wins while it is offered; otherwise the first item is shown, and none when
  // there are no items.
  if (items.contains(subCategory)) return subCategory;
  if (!items.isEmpty()) return items.first();
  return std::nullopt;
}

QString CatalogTestEditorState::shownMethod() const {
  return method.isEmpty() ? CatalogVocabulary::methodPlaceholder() : method;
}

void CatalogTestEditorState::chooseCategory(const QString &value) {
  category = value;
  // The short layout keeps the sub-category as it was when the category changes.
  if (shortLayout) return;
  const QStringList items = subCategoriesFor(value);
  if (!items.isEmpty()) subCategory = items.first();
}

void CatalogTestEditorState::chooseMethod(const QString &value) {
  // The placeholder is stored as an empty method, which shownMethod() turns back into the
  // placeholder and body() leaves out.
  method = value == CatalogVocabulary::methodPlaceholder() ? QString() : value;
}

bool CatalogTestEditorState::confirm() {
  if (canSend()) return true;
  error = QStringLiteral("Please fill in both Test Code and Test Name.");
  return false;
}

double CatalogTestEditorState::priceValue() const {
  // Text that does not parse falls back to the edited test's price, so a test priced 250 stays at
  // 250; a new test gets 0.
  if (const std::optional<double> typed = NumberText::parseFinite(price.trimmed())) return *typed;
  return editing ? editing->price : 0.0;
}

Json CatalogTestEditorState::body() const {
  Json j = Json::object();
  // The code is normalised on sending: " cbc " goes out as "CBC".
  j["code"] = code.trimmed().toUpper().toStdString();
  j["name"] = name.trimmed().toStdString();
  j["category"] = category.toStdString();
  // Blank optional fields are left out of the body altogether, here and for sample type, method,
  // units and normal range.
  if (const QString sub = subCategory.trimmed(); !sub.isEmpty()) j["sub_category"] = sub.toStdString();
  j["price"] = priceValue();
  if (!sampleType.isEmpty()) j["sample_type"] = sampleType.toStdString();
  if (!method.isEmpty()) j["method"] = method.toStdString();
  if (const QString u = units.trimmed(); !u.isEmpty()) j["units"] = u.toStdString();
  if (const QString r = normalRange.trimmed(); !r.isEmpty()) j["normal_range"] = r.toStdString();
  // The three descriptions are sent even when blank, so a cleared text goes out as an empty string
  // instead of a missing key.
  j["description"] = description.trimmed().toStdString();
  j["low_description"] = lowDescription.trimmed().toStdString();
  j["high_description"] = highDescription.trimmed().toStdString();
  j["is_active"] = isActive;
  return j;
}
