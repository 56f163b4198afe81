#pragma once
// The commission ledger's two tables: the commissions (13 columns, with the
// settlement badge and the pay, voucher and history actions) and, when the
// period holds no commission, the referred cases.
//
// A year of commissions is ten thousand rows, so the commission table keeps
// the store's list as it is and builds row widgets only for the rows in view
// (ErpVirtualRows): a row's values are worked out when it comes into view,
// and a row widget is rebuilt only when its values changed. Nothing is built
// while the ledger tab is hidden.
#include "pages/doctors/doctors_ledger_state.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class ErpVirtualRows;
class QVBoxLayout;

struct CommissionTableActions {
  std::function<void(qint64 commissionId)> pay;
  std::function<void(qint64 commissionId)> voucher;
  std::function<void(qint64 commissionId)> history;
};

// One commission's row: its cells are built from its values, and built again
// only when they change.
class CommissionRowWidget : public QWidget {
  Q_OBJECT
public:
  explicit CommissionRowWidget(const CommissionTableActions &actions, QWidget *parent = nullptr);
  void setRow(const CommissionRow &row);
  const CommissionRow &row() const { return m_row; }

private:
  QWidget *buildCells(const CommissionRow &row);

  const CommissionTableActions &m_actions;
  CommissionRow m_row;
  QWidget *m_cells = nullptr;
};

class CommissionLedgerTable : public QWidget {
  Q_OBJECT
public:
  static constexpr int kRowHeight = 64;

  explicit CommissionLedgerTable(CommissionTableActions actions, QWidget *parent = nullptr);

  // Shows these commissions (the store's list, shared, not copied). True
  // when the list or the currency changed; the rows in view are bound again
  // and only those whose values changed are rebuilt.
  bool setCommissions(const QList<DoctorCommissionModel> &commissions, const QString &currency);
  // Every row's values, worked out on first use after a change.
  const QList<CommissionRow> &rows() const;
  // The row widget of a commission in view, or null.
  QWidget *rowOf(qint64 commissionId) const;
  ErpVirtualRows *body() const { return m_body; }

  static const QList<int> &columnWidths();

private:
  CommissionTableActions m_actions;
  QList<DoctorCommissionModel> m_source;
  QString m_currency;
  bool m_built = false;
  mutable std::optional<QList<CommissionRow>> m_rows;
  ErpVirtualRows *m_body = nullptr;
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
