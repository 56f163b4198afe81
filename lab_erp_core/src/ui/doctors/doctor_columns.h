#pragma once
// DoctorColumns: the column geometry of the doctors page's tables, shared by
// a table's heading band and its rows so every cell stands under its
// heading. Each column has a width it never goes below and a share of the
// width left over, so a table fills its card from its minimum width up and
// only a window narrower than that scrolls it sideways. Where two fields
// share a column (one above the other in the cells), the heading gives both
// names on two lines.
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

struct DoctorColumn {
  QStringList headings; // one, or two stacked
  int minWidth = 80;
  int grow = 0; // share of the spare width
  Qt::Alignment align = Qt::AlignLeft;
};

class DoctorColumns {
public:
  DoctorColumns(QList<DoctorColumn> columns, int sidePad, int gap);

  const QList<DoctorColumn> &columns() const { return m_columns; }
  int minimumWidth() const;
  // Left edge and width of each column in a row `width` wide.
  QList<std::pair<int, int>> spans(int width) const;
  // Sets the geometry of `cells` (one per column, null to skip) in a row of
  // `size`, `vpad` from its top and bottom.
  void place(const QList<QWidget *> &cells, QSize size, int vpad) const;
  // The heading band, `height` high: the headings at their columns' place,
  // wrapping onto a second line where a column is narrower than its title.
  QWidget *headingBand(int height, const QString &objectName) const;

private:
  QList<DoctorColumn> m_columns;
  int m_sidePad;
  int m_gap;
};
