#pragma once
// ErpFixedColumnsTable: a table of row widgets in fixed columns (see
// erp_fixed_columns.h) under its heading row. The rows are built again only
// when the values they show differ from those shown:
//
//   bool StaffTable::setRows(const QList<StaffRow> &rows) {
//     return showRows(m_rows, rows, [this](const StaffRow &r) { return buildRow(r); });
//   }
#include "theme/erp_fixed_columns.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

class ErpFixedColumnsTable : public QWidget {
  Q_OBJECT
public:
  ErpFixedColumnsTable(const QList<ErpFixedColumn> &columns, const QString &headingName, QWidget *parent = nullptr);

  // How many times the rows were built.
  int rebuildCount() const { return m_rebuilds; }

protected:
  // Shows `rows` (kept in `held`) unless they equal those shown; true when
  // the rows were built again.
  template <typename Row, typename Build> bool showRows(QList<Row> &held, const QList<Row> &rows, Build build) {
    if (rows == held && m_rebuilds > 0) return false;
    held = rows;
    clearRows();
    for (const Row &row : std::as_const(held)) addRow(build(row));
    return true;
  }

private:
  void clearRows();
  void addRow(QWidget *row);

  QVBoxLayout *m_rowsColumn;
  int m_rebuilds = 0;
};
