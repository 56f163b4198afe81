#pragma once
// The Test Master table: "#", "Category Name", "Tests", "Status", "Action".
// Like the test table, its row widgets are made once and re-filled.
#include "pages/catalog/catalog_screen_state.h"

#include <QList>
#include <QWidget>
#include <functional>

class QVBoxLayout;
class CatalogMasterRowWidget;

struct CatalogMasterTableActions {
  std::function<void(qint64 id)> edit;
  std::function<void(qint64 id)> remove;
};

class CatalogMasterTable final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CatalogMasterTable)
public:
  explicit CatalogMasterTable(CatalogMasterTableActions actions, QWidget *parent = nullptr);

  void setRows(const QList<CatalogMasterRow> &rows);
  const QList<CatalogMasterRow> &rows() const { return m_rows; }
  static QStringList headings();

private:
  CatalogMasterTableActions m_actions;
  QList<CatalogMasterRow> m_rows;
  QList<CatalogMasterRowWidget *> m_rowWidgets;
  QVBoxLayout *m_rowsColumn;
};
