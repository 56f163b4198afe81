#pragma once
// The colours the catalogue draws a category with (test pills, the Test
// Master squares), and its two status pills.
#include "pages/catalog/catalog_category_tone.h"

#include <QColor>
#include <QString>

namespace CatalogColors {
QColor forTone(CatalogCategoryTone tone);
// The colour of a category text, by its keywords.
QColor forCategory(const QString &category);
// "ACTIVE" green or "INACTIVE" slate.
QColor status(bool active);
QString statusText(bool active);
} // namespace CatalogColors
