#pragma once
// One test view of the catalogue page (Test List, or Test Category when
// `testCategoryView`): the page header, and a blue card with "Add New
// Test", the search box, the category filter, the table and the footer.
// Built once; setView() only sets values.
#include "config/windows_profile.h"
#include "pages/catalog/catalog_screen_state.h"
#include "ui/catalog/catalog_tests_table.h"

#include <QWidget>
#include <functional>

template <typename T> class ErpDropdown;
class CatalogPaginationFooter;
class QLineEdit;

struct CatalogTestsPanelActions {
  std::function<void(const QString &text)> search;
  std::function<void(const QString &category)> filter;
  std::function<void()> previous;
  std::function<void()> next;
  std::function<void()> add;
  CatalogTestsTableActions rows;
};

class CatalogTestsPanel final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CatalogTestsPanel)
public:
  CatalogTestsPanel(const WindowsAppProfile &profile, bool testCategoryView, CatalogTestsPanelActions actions,
                    QWidget *parent = nullptr);

  void setView(const CatalogTestsView &view, const QString &filter);
  // Empties the search box (a new mode starts with an empty search).
  void clearSearch();

  QLineEdit *searchBox() const { return m_search; }
  ErpDropdown<QString> *filterBox() const { return m_filter; }
  CatalogTestsTable *table() const { return m_table; }
  CatalogPaginationFooter *footer() const { return m_footer; }
  bool showsEmptyText() const;

private:
  CatalogTestsPanelActions m_actions;
  QLineEdit *m_search;
  ErpDropdown<QString> *m_filter;
  QStringList m_filterOptions;
  QWidget *m_tablePage;
  CatalogTestsTable *m_table;
  CatalogPaginationFooter *m_footer;
  QWidget *m_empty;
};
