/*
 * Maps each view mode to a fixed text; a value outside the three enumerators falls through to a
 * null QString.
 */
#include "pages/catalog/catalog_view_mode.h"

QString catalogViewModeText(CatalogViewMode mode) {
  switch (mode) {
  case CatalogViewMode::master: return QStringLiteral("CatalogViewMode.master");
  case CatalogViewMode::category: return QStringLiteral("CatalogViewMode.category");
  case CatalogViewMode::testList: return QStringLiteral("CatalogViewMode.testList");
  }
  return QString();
}
