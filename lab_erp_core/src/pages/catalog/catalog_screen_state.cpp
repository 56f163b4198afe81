/*
 * Keeps the catalogue page's view, search, filter and page, and turns the store's lists into rows
 * ready to draw. Both views work the same way: filter the list into indexes, let CatalogPageSlice
 * cut out one page, then format only that page's items. Changing the search or the filter resets
 * the page, since the filtered list it referred to is gone. The page slice returned by a drawing
 * is what the previous and next steps start from.
 */
#include "pages/catalog/catalog_screen_state.h"

#include "models/number_text.h"
#include "pages/entry/entry_catalog_view.h"

#include <QSet>
#include <ostream>

bool CatalogScreenState::setMode(CatalogViewMode mode) {
  // Returning early keeps the search, filter and page when the current view is picked again.
  if (mode == m_mode) return false;
  m_mode = mode;
  m_search.clear();
  m_categoryFilter = kAll;
  m_page = 1;
  return true;
}

void CatalogScreenState::setSearch(const QString &text) {
  m_search = text;
  m_page = 1;
}

void CatalogScreenState::setCategoryFilter(const QString &category) {
  m_categoryFilter = category;
  m_page = 1;
}

QString CatalogScreenState::noun() const {
  return m_mode == CatalogViewMode::testList ? QStringLiteral("tests") : QStringLiteral("categories");
}

QStringList CatalogScreenState::filterOptions(const QList<TestCatalogItem> &tests) {
  QStringList out{kAll};
  // Seeding the set with "All" keeps a category of that very name from adding a second "All"
  // entry.
  QSet<QString> seen{kAll};
  for (const TestCatalogItem &t : tests) {
    // Comparison is exact, so names that differ only in case are separate options.
    if (seen.contains(t.category)) continue;
    seen.insert(t.category);
    out << t.category;
  }
  return out;
}

CatalogTestRow CatalogScreenState::testRow(int number, const TestCatalogItem &test, const QString &currency) {
  CatalogTestRow r;
  r.id = test.id;
  r.number = QString::number(number);
  r.code = test.code;
  r.name = test.name;
  r.category = test.category;
  r.tone = catalogCategoryTone(test.category);
  // A blank text counts as none, like a missing one.
  r.sample = test.sampleType && !test.sampleType->isEmpty() ? *test.sampleType : QStringLiteral("Blood");
  r.normalRange = test.normalRange && !test.normalRange->isEmpty() ? *test.normalRange : QStringLiteral("—");
  r.price = NumberText::currency(currency, test.price, 2);
  r.isActive = test.isActive;
  return r;
}

CatalogTestsView CatalogScreenState::testsView(const QList<TestCatalogItem> &tests, const QString &currency) {
  CatalogTestsView view;
  view.filterOptions = filterOptions(tests);
  // Must run before the loop below, or a vanished category would match no test and leave the list
  // empty. This write is also why testsView, unlike masterView, is not const.
  if (m_categoryFilter != kAll && !view.filterOptions.contains(m_categoryFilter)) m_categoryFilter = kAll;
  const bool all = m_categoryFilter == kAll;
  const QString needle = m_search.trimmed();

  // Holds positions in the full list rather than copies of the tests, so paging can count the
  // matches before any row is formatted.
  QList<int> shown;
  shown.reserve(tests.size());
  for (int i = 0; i < tests.size(); ++i) {
    const TestCatalogItem &t = tests[i];
    if (!all && t.category != m_categoryFilter) continue;
    if (!TestCatalogView::matchesSearch(t, needle)) continue;
    shown << i;
  }
  view.paging = CatalogPageSlice::of(int(shown.size()), m_page);
  // Here i is a position in the filtered list. With 16 matches on page 2, begin is 15 and end is
  // 16: the single row gets number 15 + 0 + 1 = 16 and shows tests[shown[15]].
  for (int i = view.paging.begin; i < view.paging.end; ++i)
    view.rows << testRow(view.paging.rowNumber(i - view.paging.begin), tests[shown[i]], currency);
  if (view.paging.hasFooter()) view.footerText = view.paging.footerText(noun());
  return view;
}

CatalogMasterRow CatalogScreenState::masterRow(int number, const TestMasterCategoryModel &category) {
  CatalogMasterRow r;
  r.id = category.id;
  r.number = QString::number(number);
  r.name = category.name;
  // An empty description stays unset, so the row has one form for "none".
  if (category.description && !category.description->isEmpty()) r.description = category.description;
  r.tone = catalogCategoryTone(category.name);
  r.testsCount = QString::number(category.testsCount);
  r.isActive = category.isActive;
  // A category without a lab id belongs to no single lab and is marked as shared.
  r.isGlobal = !category.labId.has_value();
  return r;
}

CatalogMasterView CatalogScreenState::masterView(const QList<TestMasterCategoryModel> &categories) const {
  CatalogMasterView view;
  // Needle and names are both lowered, making the match case-insensitive; a blank search keeps
  // every category.
  const QString needle = m_search.trimmed().toLower();
  QList<int> shown;
  shown.reserve(categories.size());
  for (int i = 0; i < categories.size(); ++i)
    if (needle.isEmpty() || categories[i].name.toLower().contains(needle)) shown << i;
  view.paging = CatalogPageSlice::of(int(shown.size()), m_page);
  for (int i = view.paging.begin; i < view.paging.end; ++i)
    view.rows << masterRow(view.paging.rowNumber(i - view.paging.begin), categories[shown[i]]);
  if (view.paging.hasFooter()) view.footerText = view.paging.footerText(QStringLiteral("categories"));
  return view;
}

void PrintTo(const CatalogTestRow &r, std::ostream *os) {
  *os << "CatalogTestRow{" << r.id << ", #" << r.number.toStdString() << ", " << r.code.toStdString() << ", "
      << r.name.toStdString() << ", " << r.category.toStdString() << ", tone=" << int(r.tone) << ", "
      << r.sample.toStdString() << ", " << r.normalRange.toStdString() << ", " << r.price.toStdString()
      << ", active=" << r.isActive << "}";
}

void PrintTo(const CatalogMasterRow &r, std::ostream *os) {
  *os << "CatalogMasterRow{" << r.id << ", #" << r.number.toStdString() << ", " << r.name.toStdString() << ", "
      << r.description.value_or(QStringLiteral("-")).toStdString() << ", tone=" << int(r.tone)
      << ", tests=" << r.testsCount.toStdString() << ", active=" << r.isActive << ", global=" << r.isGlobal << "}";
}
