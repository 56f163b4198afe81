#include "ui/catalog/catalog_colors.h"

#include "theme/erp_colors.h"

namespace CatalogColors {

QColor forTone(CatalogCategoryTone tone) {
  switch (tone) {
  case CatalogCategoryTone::hematology: return erpColor(ErpColor::errorRed);
  case CatalogCategoryTone::chemistry: return erpColor(ErpColor::secondary);
  case CatalogCategoryTone::serology: return erpColor(ErpColor::violetBright);
  case CatalogCategoryTone::microbiology: return erpColor(ErpColor::successGreen);
  case CatalogCategoryTone::endocrinology: return erpColor(ErpColor::categoryPink);
  case CatalogCategoryTone::histopathology: return erpColor(ErpColor::orangeDark);
  case CatalogCategoryTone::other: break;
  }
  return erpColor(ErpColor::brandBlue);
}

QColor forCategory(const QString &category) { return forTone(catalogCategoryTone(category)); }

QColor status(bool active) { return erpColor(active ? ErpColor::greenDark : ErpColor::mutedText); }

QString statusText(bool active) { return active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE"); }

} // namespace CatalogColors
