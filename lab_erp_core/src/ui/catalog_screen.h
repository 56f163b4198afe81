#pragma once
// The test catalogue: one screen for the Test Master, Test Category and Test
// List pages, kept while the user moves among them.
#include <QWidget>

class ErpStore;
class ErpTextLabel;
class QLineEdit;

enum class CatalogViewMode { testList, category, master };

class CatalogScreen : public QWidget {
  Q_OBJECT
public:
  CatalogScreen(ErpStore &store, CatalogViewMode mode, QWidget *parent = nullptr);

  // A different mode clears the search, resets the category filter and the
  // page number, and loads the data for the new view.
  void setMode(CatalogViewMode mode);
  CatalogViewMode mode() const { return m_mode; }
  QString searchText() const;
  void setSearchText(const QString &text);
  QString categoryFilter() const { return m_category; }
  int pageNumber() const { return m_page; }
  int loadCount() const { return m_loads; }

private:
  void load();

  ErpStore &m_store;
  CatalogViewMode m_mode;
  QLineEdit *m_search;
  ErpTextLabel *m_title;
  QString m_category = QStringLiteral("All");
  int m_page = 1;
  int m_loads = 0;
};
