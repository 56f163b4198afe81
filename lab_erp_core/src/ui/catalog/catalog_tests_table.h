#pragma once
// The catalogue's test table (Test List and Test Category views): a heading
// row and up to a page of row widgets. The row widgets are made once and
// then only take new values, so a keystroke in the search box re-fills 15
// rows instead of rebuilding them.
#include "pages/catalog/catalog_screen_state.h"

#include <QList>
#include <QWidget>
#include <functional>

class QVBoxLayout;
class CatalogTestRowWidget;

struct CatalogTestsTableActions {
  std::function<void(qint64 id)> toggleActive;
  std::function<void(qint64 id)> edit;
  std::function<void(qint64 id)> remove;
};

class CatalogTestsTable final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CatalogTestsTable)
public:
  // `testCategoryView`: no "Sample" and "Normal Range" columns, and the
  // category column is headed "Test Master".
  CatalogTestsTable(bool testCategoryView, CatalogTestsTableActions actions, QWidget *parent = nullptr);

  void setRows(const QList<CatalogTestRow> &rows);
  const QList<CatalogTestRow> &rows() const { return m_rows; }
  QStringList headings() const;
  QSize sizeHint() const override;
  // Row widgets made so far (they are reused, never more than a page).
  int rowWidgetCount() const { return int(m_rowWidgets.size()); }

private:
  bool m_testCategoryView;
  CatalogTestsTableActions m_actions;
  QList<CatalogTestRow> m_rows;
  QList<CatalogTestRowWidget *> m_rowWidgets;
  QWidget *m_heading;
  QVBoxLayout *m_rowsColumn;
};
