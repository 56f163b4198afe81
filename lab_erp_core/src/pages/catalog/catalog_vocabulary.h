#pragma once
// The catalogue's own words, offered by the test editor: the default Test
// Master categories, the specimen types, the methods (and the placeholder
// that stands for no method) and the built-in sub-category suggestions of
// each default category.
#include <QString>
#include <QStringList>

namespace CatalogVocabulary {
const QStringList &defaultCategories(); // 8
const QStringList &specimenTypes();     // 28
const QStringList &methods();           // 39
// "— Select Method / Analyzer (Optional) —"
const QString &methodPlaceholder();
// The built-in suggestions of exactly this category text (case-sensitive);
// empty for any other text.
const QStringList &suggestionsFor(const QString &category);
} // namespace CatalogVocabulary
