#pragma once
// Tables of row widgets in fixed columns (staff, inventory): a heading row
// with the column titles, rows with a hairline under them, and cells of
// their column's width. The table is as wide as its columns, so
// ErpDataTableScroll scrolls it sideways on a narrow window.
#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;

struct ErpFixedColumn {
  QString title;
  int width = 120;
  Qt::Alignment align = Qt::AlignLeft;
};

namespace ErpFixedColumns {
inline constexpr int kGap = 16;
inline constexpr int kSidePad = 16;

// The heading row: the titles upper-cased in the table's heading look.
QWidget *headingRow(const QList<ErpFixedColumn> &columns, const QString &objectName);
// A row `minHeight` high with a hairline under it. Add its cells to `*line`
// in column order, then a stretch, so spare width goes after the last column.
QWidget *row(const QString &objectName, int minHeight, QHBoxLayout **line);
// `content` in a box of the column's width at the column's alignment.
QWidget *cell(const ErpFixedColumn &column, QWidget *content);
// The full width of a row of these columns.
int tableWidth(const QList<ErpFixedColumn> &columns);
} // namespace ErpFixedColumns
