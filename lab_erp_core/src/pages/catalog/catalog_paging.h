#pragma once
// The catalogue's paging, shared by its three views: 15 rows a page, the page
// the user asked for clamped to the pages there are (the clamped value is
// only shown, never kept), and the footer's figures and texts.
#include <QString>

struct CatalogPageSlice {
  static constexpr int kPageSize = 15;

  int total = 0;
  int pageCount = 1;
  int page = 1;  // the displayed page
  int begin = 0; // index of the first drawn item
  int end = 0;   // one past the last drawn item
  int first = 0; // footer figures, 0 when no row is drawn
  int last = 0;

  // `requestedPage` may lie outside 1 .. page count.
  static CatalogPageSlice of(int total, int requestedPage);

  int drawnCount() const { return end - begin; }
  // The 1-based row number of the i-th drawn item: its place in the filtered list.
  int rowNumber(int i) const { return begin + i + 1; }
  bool hasFooter() const { return total > 0; }
  bool hasControls() const { return pageCount >= 2; }
  bool canGoPrevious() const { return page >= 2; }
  bool canGoNext() const { return page < pageCount; }
  // "Showing 1 to 15 of 16 tests"
  QString footerText(const QString &noun) const;
  // "Page 1 / 2"
  QString pageLabel() const;

  bool operator==(const CatalogPageSlice &) const = default;
};
