#pragma once
// The Test Master view of the catalogue page: the page header, and a blue
// card with "Add New Category", the search box, the category table and the
// footer. Built once; setView() only sets values.
#include "config/windows_profile.h"
#include "pages/catalog/catalog_screen_state.h"
#include "ui/catalog/catalog_master_table.h"

#include <QWidget>
#include <functional>

class CatalogPaginationFooter;
class QLineEdit;

struct CatalogMasterPanelActions {
  std::function<void(const QString &text)> search;
  std::function<void()> previous;
  std::function<void()> next;
  std::function<void()> add;
  CatalogMasterTableActions rows;
};

class CatalogMasterPanel final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CatalogMasterPanel)
public:
  CatalogMasterPanel(const WindowsAppProfile &profile, CatalogMasterPanelActions actions, QWidget *parent = nullptr);

  void setView(const CatalogMasterView &view);
  void clearSearch();

  QLineEdit *searchBox() const { return m_search; }
  CatalogMasterTable *table() const { return m_table; }
  CatalogPaginationFooter *footer() const { return m_footer; }
  bool showsEmptyText() const;

private:
  CatalogMasterPanelActions m_actions;
  QLineEdit *m_search;
  QWidget *m_tablePage;
  CatalogMasterTable *m_table;
  CatalogPaginationFooter *m_footer;
  QWidget *m_empty;
};
