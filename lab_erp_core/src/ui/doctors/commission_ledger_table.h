#pragma once
// The commission ledger's two tables: the commissions (13 columns, with the
// settlement badge and the pay, voucher and history actions) and, when the
// period holds no commission, the referred cases. Rows are widgets built
// from row values and rebuilt only when those values change.
#include "pages/doctors/doctors_ledger_state.h"

#include <QList>
#include <QWidget>
#include <functional>

class QVBoxLayout;

struct CommissionTableActions {
  std::function<void(qint64 commissionId)> pay;
  std::function<void(qint64 commissionId)> voucher;
  std::function<void(qint64 commissionId)> history;
};

class CommissionLedgerTable : public QWidget {
  Q_OBJECT
public:
  explicit CommissionLedgerTable(CommissionTableActions actions, QWidget *parent = nullptr);

  // True when the rows were rebuilt.
  bool setRows(const QList<CommissionRow> &rows);
  const QList<CommissionRow> &rows() const { return m_rows; }
  // The row widget of a commission, or null.
  QWidget *rowOf(qint64 commissionId) const;

  static const QList<int> &columnWidths();

private:
  QWidget *buildRow(const CommissionRow &row);

  CommissionTableActions m_actions;
  QList<CommissionRow> m_rows;
  QVBoxLayout *m_rowsColumn;
  bool m_built = false;
};

class ReferredCasesTable : public QWidget {
  Q_OBJECT
public:
  explicit ReferredCasesTable(QWidget *parent = nullptr);

  bool setRows(const QList<ReferredCaseRow> &rows);
  const QList<ReferredCaseRow> &rows() const { return m_rows; }

  static const QList<int> &columnWidths();

private:
  QWidget *buildRow(const ReferredCaseRow &row);

  QList<ReferredCaseRow> m_rows;
  QVBoxLayout *m_rowsColumn;
  bool m_built = false;
};
