/*
 * Maps category tones and the active flag to theme colours and pill text. forCategory first turns
 * the text into a tone and then shares forTone's mapping, so a text and its tone get the same
 * colour.
 */
#include "ui/catalog/catalog_colors.h"

#include "theme/erp_colors.h"

namespace CatalogColors {

QColor forTone(CatalogCategoryTone tone) {
  switch (tone) {
  case CatalogCategoryTone::hematology: return erpColor(ErpColor::error);
  case CatalogCategoryTone::chemistry: return erpColor(ErpColor::secondary);
  case CatalogCategoryTone::serology: return erpColor(ErpHue::violet600);
  case CatalogCategoryTone::microbiology: return erpColor(ErpColor::verified);
  case CatalogCategoryTone::endocrinology: return erpColor(ErpHue::pink600);
  case CatalogCategoryTone::histopathology: return erpColor(ErpHue::orange600);
  // Leaves the switch for the primary colour, which also catches a value outside the enumerators.
  case CatalogCategoryTone::other: break;
  }
  return erpColor(ErpColor::primary);
}

QColor forCategory(const QString &category) { return forTone(catalogCategoryTone(category)); }

QColor status(bool active) { return erpColor(active ? ErpColor::success : ErpColor::textMuted); }

QString statusText(bool active) { return active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE"); }

} // namespace CatalogColors
