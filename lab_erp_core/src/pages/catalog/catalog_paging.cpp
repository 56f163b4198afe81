/*
 * Turns an item count and an asked page into a valid page, its index range and the footer texts.
 */
#include "pages/catalog/catalog_paging.h"

#include <algorithm>

CatalogPageSlice CatalogPageSlice::of(int total, int requestedPage) {
  CatalogPageSlice s;
  s.total = std::max(0, total);
  // Rounds up: 16 items give (16 + 14) / 15 = 2 pages. An empty list still counts one page, which
  // keeps the clamp's bounds in order.
  s.pageCount = s.total == 0 ? 1 : (s.total + kPageSize - 1) / kPageSize;
  s.page = std::clamp(requestedPage, 1, s.pageCount);
  s.begin = std::min((s.page - 1) * kPageSize, s.total);
  s.end = std::min(s.page * kPageSize, s.total);
  if (s.end > s.begin) {
    s.first = s.begin + 1;
    s.last = s.end;
  }
  return s;
}

QString CatalogPageSlice::footerText(const QString &noun) const {
  return QStringLiteral("Showing %1 to %2 of %3 ").arg(first).arg(last).arg(total) + noun;
}

QString CatalogPageSlice::pageLabel() const { return QStringLiteral("Page %1 / %2").arg(page).arg(pageCount); }
