#pragma once
// The doctors directory's table: a heading band over rows bound from row
// values as they come into view (a lab with hundreds of referrers costs the
// widgets of the rows on screen). New values rebind the rows in view in
// place; each row redraws only when its values changed.
#include "pages/doctors/doctors_directory_state.h"
#include "ui/doctors/doctor_row_widget.h"

#include <QList>
#include <QWidget>

class ErpVirtualRows;

class DoctorsTable final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(DoctorsTable)
public:
  explicit DoctorsTable(DoctorsTableActions actions, QWidget *parent = nullptr);

  // True when the values differed from those shown.
  bool setRows(const QList<DoctorRow> &rows);
  const QList<DoctorRow> &rows() const { return m_rows; }
  int rebuildCount() const { return m_rebuilds; }
  // While not active (its tab is not shown) the table holds no rows.
  void setActive(bool active);
  ErpVirtualRows *body() const { return m_body; }

private:
  void showCount();

  QList<DoctorRow> m_rows;
  ErpVirtualRows *m_body;
  bool m_active = true;
  int m_rebuilds = 0;
};
