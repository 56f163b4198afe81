#pragma once
// The staff directory's table: a heading row and one row widget per member
// in fixed columns. The own account shows "Self" where the others have their
// suspend/activate and delete buttons. Rows are rebuilt only when their
// values change.
#include "pages/staff/staff_screen_state.h"
#include "theme/erp_fixed_columns_table.h"

#include <QList>
#include <functional>

struct StaffTableActions {
  std::function<void(qint64 id)> toggleStatus;
  std::function<void(qint64 id)> remove;
};

class StaffTable final : public ErpFixedColumnsTable {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(StaffTable)
public:
  explicit StaffTable(StaffTableActions actions, QWidget *parent = nullptr);

  // True when the rows were rebuilt (they differed from those shown).
  bool setRows(const QList<StaffRow> &rows);
  const QList<StaffRow> &rows() const { return m_rows; }

private:
  QWidget *buildRow(const StaffRow &row);

  StaffTableActions m_actions;
  QList<StaffRow> m_rows;
};
