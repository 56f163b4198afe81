#pragma once
// The doctors directory's table: a heading row and one row widget per
// doctor, laid out in fixed columns inside ErpDataTableScroll. Rows are
// rebuilt only when their values change.
#include "pages/doctors/doctors_directory_state.h"

#include <QList>
#include <QWidget>
#include <functional>

class QVBoxLayout;

struct DoctorsTableActions {
  std::function<void(qint64 id, bool active)> toggleActive;
  std::function<void(qint64 id)> pay;
  std::function<void(qint64 id)> ledger;
  std::function<void(qint64 id)> edit;
  std::function<void(qint64 id)> remove;
  std::function<void(qint64 id)> paidHistory;
};

class DoctorsTable : public QWidget {
  Q_OBJECT
public:
  explicit DoctorsTable(DoctorsTableActions actions, QWidget *parent = nullptr);

  // True when the rows were rebuilt (they differed from those shown).
  bool setRows(const QList<DoctorRow> &rows);
  const QList<DoctorRow> &rows() const { return m_rows; }
  int rebuildCount() const { return m_rebuilds; }

  // Column widths in order; the table is as wide as their sum and the gaps.
  static const QList<int> &columnWidths();

private:
  QWidget *buildRow(const DoctorRow &row);

  DoctorsTableActions m_actions;
  QList<DoctorRow> m_rows;
  QVBoxLayout *m_rowsColumn;
  int m_rebuilds = 0;
};
