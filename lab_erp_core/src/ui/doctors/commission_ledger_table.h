#pragma once
// The commission ledger's two tables: the commissions (13 fields, with the
// settlement badge and the pay, voucher and history actions) and, when the
// period holds no commission, the referred cases.
#include "pages/doctors/doctors_ledger_state.h"
#include "ui/doctors/commission_row_widget.h"

#include <QList>
#include <QWidget>
#include <functional>

class QVBoxLayout;

class ErpVirtualRows;

// The commissions: a heading band over rows bound from the store's list as
// they come into view. A year of a busy lab's commissions (10,000 and more)
// costs the widgets of the rows on screen, and a reload after a payout
// binds those few rows again in place.
class CommissionLedgerTable final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CommissionLedgerTable)
public:
  explicit CommissionLedgerTable(CommissionTableActions actions, QWidget *parent = nullptr);

  // Shows `commissions` (the store's list, shared, not copied). While the
  // table is not active (its tab is not shown) it holds no rows at all.
  void setCommissions(const QList<DoctorCommissionModel> &commissions, const QString &currency);
  void setActive(bool active);
  bool isActive() const { return m_active; }
  qsizetype count() const { return m_commissions.size(); }
  // The values of the row at `index`, worked out when asked.
  CommissionRow rowAt(qsizetype index) const;
  // The row widget showing a commission, or null when it is not in view.
  QWidget *rowOf(qint64 commissionId) const;
  ErpVirtualRows *body() const { return m_body; }

private:
  void showCount();

  QList<DoctorCommissionModel> m_commissions;
  QString m_currency;
  ErpVirtualRows *m_body;
  bool m_active = false;
};

class ReferredCasesTable final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReferredCasesTable)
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
