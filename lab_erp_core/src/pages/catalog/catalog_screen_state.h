#pragma once
// CatalogScreenState: what the catalogue page keeps while it is shown (the
// view, the search text, the category filter and the page asked for) and
// what each drawing works out from the store's lists: the filter options,
// the shown items, the page slice and the row values. The page holds no
// copy of the lists; every drawing recomputes from the store's current ones.
#include "models/catalog_records.h"
#include "pages/catalog/catalog_category_tone.h"
#include "pages/catalog/catalog_paging.h"
#include "pages/catalog/catalog_view_mode.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <iosfwd>
#include <optional>

struct CatalogTestRow {
  qint64 id = 0;
  QString number;
  QString code;
  QString name;
  QString category;
  CatalogCategoryTone tone = CatalogCategoryTone::other;
  QString sample;      // "Blood" when the test has none
  QString normalRange; // "—" when the test has none
  QString price;       // currency symbol and 2 decimals
  bool isActive = true;
  bool operator==(const CatalogTestRow &) const = default;
};

struct CatalogTestsView {
  QStringList filterOptions; // "All", then each category once, catalogue order
  CatalogPageSlice paging;
  QList<CatalogTestRow> rows;
  QString footerText; // empty when there is no footer
  bool operator==(const CatalogTestsView &) const = default;
};

struct CatalogMasterRow {
  qint64 id = 0;
  QString number;
  QString name;
  std::optional<QString> description; // none when absent or empty
  CatalogCategoryTone tone = CatalogCategoryTone::other;
  QString testsCount;
  bool isActive = true;
  bool isGlobal = false; // shared by all labs: shown, never changed here
  bool operator==(const CatalogMasterRow &) const = default;
};

struct CatalogMasterView {
  CatalogPageSlice paging;
  QList<CatalogMasterRow> rows;
  QString footerText;
  bool operator==(const CatalogMasterView &) const = default;
};

class CatalogScreenState {
public:
  static inline const QString kAll = QStringLiteral("All");

  explicit CatalogScreenState(CatalogViewMode mode) : m_mode(mode) {}

  CatalogViewMode mode() const { return m_mode; }
  const QString &search() const { return m_search; }
  const QString &categoryFilter() const { return m_categoryFilter; }
  int page() const { return m_page; }

  // A different mode clears the search, resets the filter and the page, and
  // returns true: the caller reloads. The same mode changes nothing.
  bool setMode(CatalogViewMode mode);
  // Typing and picking a filter go back to page 1.
  void setSearch(const QString &text);
  void setCategoryFilter(const QString &category);
  // "Previous" and "Next" step from the displayed page, not the asked one.
  void previousPage(const CatalogPageSlice &shown) { m_page = shown.page - 1; }
  void nextPage(const CatalogPageSlice &shown) { m_page = shown.page + 1; }

  bool showsMaster() const { return m_mode == CatalogViewMode::master; }
  // The Test Category view (true) or the Test List view (false).
  bool isTestCategoryView() const { return m_mode == CatalogViewMode::category; }
  // "categories" in the Test Master and Test Category views, "tests" in the Test List.
  QString noun() const;

  // One drawing of a test view. A filter whose category has left the
  // catalogue falls back to "All" here, at once.
  CatalogTestsView testsView(const QList<TestCatalogItem> &tests, const QString &currency);
  CatalogMasterView masterView(const QList<TestMasterCategoryModel> &categories) const;

  // "All", then the category of every test (active or not), each once.
  static QStringList filterOptions(const QList<TestCatalogItem> &tests);
  static CatalogTestRow testRow(int number, const TestCatalogItem &test, const QString &currency);
  static CatalogMasterRow masterRow(int number, const TestMasterCategoryModel &category);

private:
  CatalogViewMode m_mode;
  QString m_search;
  QString m_categoryFilter = kAll;
  int m_page = 1;
};

void PrintTo(const CatalogTestRow &row, std::ostream *os);
void PrintTo(const CatalogMasterRow &row, std::ostream *os);
