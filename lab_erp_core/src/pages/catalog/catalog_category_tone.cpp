/*
 * Picks a colour tone for a category name by looking for keywords anywhere inside it.
 */
#include "pages/catalog/catalog_category_tone.h"

#include <utility>

CatalogCategoryTone catalogCategoryTone(const QString &category) {
  static const std::pair<QString, CatalogCategoryTone> kKeywords[] = {
      {QStringLiteral("hemat"), CatalogCategoryTone::hematology},
      {QStringLiteral("bio"), CatalogCategoryTone::chemistry},
      {QStringLiteral("chem"), CatalogCategoryTone::chemistry},
      {QStringLiteral("sero"), CatalogCategoryTone::serology},
      {QStringLiteral("micro"), CatalogCategoryTone::microbiology},
      {QStringLiteral("endo"), CatalogCategoryTone::endocrinology},
      {QStringLiteral("thyroid"), CatalogCategoryTone::endocrinology},
      {QStringLiteral("histo"), CatalogCategoryTone::histopathology},
  };
  // The keywords are lower case and contains() is case-sensitive, so "Thyroid Profile" must become
  // "thyroid profile" to match.
  const QString lower = category.toLower();
  for (const auto &[keyword, tone] : kKeywords)
    if (lower.contains(keyword)) return tone;
  // An empty name or one without a keyword ends here.
  return CatalogCategoryTone::other;
}
